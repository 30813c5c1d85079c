// The regions table docked beside the graph: one row per region of the file
// (offset, length, kind, entropy, closest table), with a line above it that
// says what the table holds. Clicking a row (or Enter on it) reports the
// region; the window then shows that region's counts.
#pragma once

#include <QDockWidget>
#include <span>
#include <vector>

#include "GraphPicture.h"

class QLabel;
class QTableWidget;

class RegionsPanel : public QDockWidget {
  Q_OBJECT
 public:
  explicit RegionsPanel(QWidget* parent = nullptr);

  // Shows regions, in file order, under the line note; no regions and a
  // note for a message alone ("Finding the regions...").
  void Show(const std::vector<BandRegion>& regions, const QString& note);

  // The height that shows the note and every row without scrolling.
  int PreferredHeight() const;
  // The width that shows every column whole, without scrolling sideways.
  int ContentsWidth() const;

  QTableWidget* Table() const { return table_; }
  QString Note() const;

 signals:
  // The row of region index (0-based, in file order) was clicked.
  void RegionChosen(int index);


 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Columns as wide as their texts where the table has room; where it has
  // not, the wordy columns (Kind, Closest, Confidence, Type) share what the
  // others leave, elided (each cell's tooltip has it in full).
  void FitColumns();
  // Cuts the given columns to one common width so that the table's columns,
  // `total` wide now, fit `room`. Returns false and cuts nothing when that
  // would leave them under a readable least width, unless `at_least`, when
  // they are cut to that least width.
  bool CutToFit(std::span<const int> wordy_columns, int room, int total, bool at_least);

  QLabel* note_;
  QTableWidget* table_;
};
