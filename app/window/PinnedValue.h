// One value along the file: clicking a bar, or a row of the statistics
// table, pins that value; the entropy strip then shows how often it occurs
// in each block (from the count's per-block counts, no new read). F3 and
// Shift+F3 find its next and previous occurrence from the current offset
// (the pointer's on the strip, or the last found) on a worker with cancel;
// the offset found is shown in the bytes pane and marked on the strip.
// Clicking the pinned bar again, or Escape, unpins it.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BlockCounts.h"
#include "FindByte.h"

class BytesPane;
class GraphView;
class QAction;
class StatisticsPanel;
class TFindJob;
struct TMainMenus;

class TPinnedValue : public QObject {
  Q_OBJECT
 public:
  TPinnedValue(QObject* parent, const TMainMenus& menus, GraphView* graph, StatisticsPanel* statistics,
               BytesPane* bytes);

  // The window shows offsets [begin, end) of the file at path (empty for a
  // table); blocks: the per-block counts of the whole file's count, when
  // this count took them (a range's count keeps the whole file's).
  void Shown(const std::string& path, std::uint64_t begin, std::uint64_t end, const BlockCounts* blocks);

  // Pins v (0..255); pinning the pinned value again, or -1, unpins.
  void Pin(int v);
  int Pinned() const { return pinned_; }

  // Escape: stops a running search, or else unpins; false when there was
  // neither to do.
  bool Escape();

  // Searches from the current offset, as F3 and Shift+F3 do.
  void Find(FindDirection direction);
  bool Finding() const;
  // The offset found last, when the last search found one.
  std::optional<std::uint64_t> Found() const { return found_; }

 signals:
  // A search ended: found, not found, cancelled or failed.
  void SearchEnded();
  // A search could not read the file (deleted since it was shown, say):
  // why, for the user. A value not found only beeps.
  void Failed(const QString& message);

 private:
  void ShowOnStrip();
  void Finished(FindStatus status, quint64 offset, const QString& error);

  GraphView* graph_;
  BytesPane* bytes_;
  QAction* next_;
  QAction* previous_;
  TFindJob* job_;
  std::string path_;
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  BlockCounts blocks_;
  int pinned_ = -1;
  std::uint64_t pointer_ = 0;             // the offset last pointed at on the strip
  std::optional<std::uint64_t> found_;    // the last occurrence found
};
