// Options > "Compare With": the shipped tables, "File..." and "None". The
// menu keeps the reference chosen, which the window draws over the bars as
// an outline and the statistics panel measures the shown counts against. A
// stored table is read at once; any other file is counted on a worker, with
// its own progress bar and Cancel Counting enabled, and the reference
// changes when that count ends.
#pragma once

#include <QMenu>
#include <optional>
#include <string>
#include <vector>

#include "ByteHistogram.h"
#include "ReferenceTables.h"

class QActionGroup;
class TCountJob;
class TCountProgressBar;
class TStatusPanels;
struct TCountOutcome;

struct TReference {
  std::string Path;  // the table or file the counts came from
  QString Name;      // a table's title, a file's name
  ByteHistogram Histogram;
};

class TCompareMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TCompareMenu(QWidget* window);

  // Lists tables, then "File..." and "None". Choosing a table compares with
  // the counts given here; its file is not read again.
  void Fill(const std::vector<ReferenceTable>& tables);

  // Compares with the table or file at path: one of the listed tables, a
  // stored table (a name ending in ".vtb") or any file, counted. An empty
  // path ends comparing. A reference that cannot be read leaves the one
  // before in place and says why through Failed.
  void Choose(const std::string& path);

  // The reference compared with; nothing when none (or until the first
  // file chosen is counted).
  const std::optional<TReference>& Reference() const { return reference_; }
  // What config.ini keeps: the path of the file being counted, from the
  // moment it was chosen, else the reference's; empty when none.
  std::string ReferencePath() const;

  // Shows the progress of a reference's count over status's panel 0, beside
  // the file's, and enables cancel while it runs. Call once, before Choose.
  void ShowProgressIn(TStatusPanels* status, QAction* cancel);
  void PlaceProgress();
  // True while a file chosen is being counted.
  bool Counting() const;
  // Stops that count; the reference before stays, CountEnded follows.
  void CancelCount();

 signals:
  // The reference came, changed or went.
  void Changed();
  // A reference could not be read; message says which and why.
  void Failed(const QString& message);
  // The count of a file chosen ended, however.
  void CountEnded();

 private:
  void ChooseFile();
  void Counted(const TCountOutcome& outcome);
  void SetReference(std::optional<TReference> reference);
  // Checks the item of the reference: its table, "File..." or "None".
  void MarkChosen();

  QWidget* window_;
  std::vector<ReferenceTable> tables_;
  std::optional<TReference> reference_;
  TCountJob* job_;
  std::string counting_;  // the file being counted, empty when none
  TCountProgressBar* bar_ = nullptr;
  QAction* cancel_ = nullptr;
  QActionGroup* items_;
  QAction* file_ = nullptr;
  QAction* none_ = nullptr;
  QString folder_;  // where File... opens: the last file compared with
};
