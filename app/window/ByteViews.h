// The views of the bytes themselves beside the histogram: the Bytes pane
// (B), the Byte Pairs view (D) and ent's serial figures in the statistics
// panel, with the on-demand count (TExtraFigures) that feeds the last two.
// The window tells it what is shown; it wires the rest.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "SerialFigures.h"
#include "Settings.h"

class BytesPane;
class GraphView;
class PairMapView;
class QAction;
class QMainWindow;
class StatisticsPanel;
class TExtraFigures;
struct TMainMenus;

class TByteViews : public QObject {
  Q_OBJECT
 public:
  // Docks the views in window, shown as settings say, and wires the menu's
  // Bytes and Byte Pairs items. settings must outlive this object.
  TByteViews(QMainWindow* window, const TMainMenus& menus, TSettings& settings, StatisticsPanel* statistics,
             GraphView* graph);

  // The window shows offsets [offset, offset + length) of the file at path
  // (to its end without a length), or a table (an empty path). serial: what
  // the count took of ent's figures, if anything.
  void Shown(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length,
             std::optional<SerialFigures> serial);

  // The statistics panel came or went: its figures are taken when wanted.
  void StatisticsToggled();

  // ent's serial figures of what is shown, when taken.
  const std::optional<SerialFigures>& Serial() const;

  BytesPane* Bytes() const { return bytes_; }
  PairMapView* Pairs() const { return pairs_; }
  TExtraFigures* Extras() const { return extras_; }

 signals:
  // A count of what the views show failed: why, for the user.
  void Failed(const QString& message);

 private:
  void Bytes_Click();
  void BytePairs_Click();
  // Starts the counts the shown views want, and shows what is at hand.
  void Refresh();
  // Gives the shown panes under the graph the least room they need.
  void FitUnderGraph();

  QMainWindow* window_;
  TSettings& settings_;
  StatisticsPanel* statistics_;
  QAction* bytesAction_;
  QAction* pairsAction_;
  TExtraFigures* extras_;
  BytesPane* bytes_;
  PairMapView* pairs_;
  bool shown_ = false;  // something (a file, a range or a table) was shown
};
