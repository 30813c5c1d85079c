// The statistics panel docked beside the graph: the figures of the shown
// histogram and a sortable table of its 256 values. Choosing a row reports
// its value; the window marks that bar.
#pragma once

#include <QDockWidget>
#include <optional>
#include <vector>

#include "ByteHistogram.h"
#include "ReferenceTables.h"
#include "SerialFigures.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;
class ByteTableModel;

class StatisticsPanel : public QDockWidget {
  Q_OBJECT
 public:
  explicit StatisticsPanel(QWidget* parent = nullptr);

  // Shows the figures and counts of histogram; the chosen row stays chosen.
  void SetHistogram(const ByteHistogram& histogram);

  // Shows ent's serial figures of the bytes shown; without them ("n/a")
  // until they are taken, or for a table.
  void SetSerialFigures(const std::optional<SerialFigures>& figures);

  // Shows what the bytes shown are, as file(1) names them ("Type"): the
  // description, "n/a" when there is none, empty while it is being found.
  void SetFileType(const QString& type);

  // Shows which processor's machine code the bytes shown are ("Code"), as
  // InstructionSetText names it: "none" for no code, "n/a" for a table,
  // empty while it is being found.
  void SetCode(const QString& code);

  // The tables "Looks like" chooses from, for this and every later
  // histogram; with none the line is hidden.
  void SetReferenceTables(std::vector<ReferenceTable> tables);

  // Compares the shown histogram with reference, named name: the figures
  // "Compared with", "Divergence" and "Differs most" show under "Looks like"
  // and follow every later SetHistogram until ClearReference hides them.
  void SetReference(const QString& name, const ByteHistogram& reference);
  void ClearReference();

  // Chooses the row of value v (0..255) and scrolls it into view; any other
  // v changes nothing.
  void SelectValue(int v);
  // The value of the chosen row, -1 when none is chosen.
  int SelectedValue() const;

  // The shown text of the figure labelled label ("Entropy", "Looks like",
  // "Divergence", ...), empty when there is no such figure or it is hidden.
  QString ShownFigure(const QString& label) const;

  QTableView* Table() const { return table_; }

 signals:
  // The chosen row changed; -1 when no row is chosen.
  void ValueSelected(int v);

 private:
  struct FigureRow {
    QString Label;
    QLabel* Text;
    QLabel* Caption = nullptr;  // the label's own widget, where it comes and goes
  };
  struct Reference {
    QString Name;
    ByteHistogram Histogram;
  };
  void ShowComparison();
  void ShowLooksLike();

  std::vector<FigureRow> figures_;  // FigureTexts, then SerialFigureTexts
  std::vector<ReferenceTable> tables_;
  ByteHistogram histogram_;
  std::optional<Reference> reference_;  // none while not comparing
  // "Compared with", "Divergence", "Differs most", shown while comparing.
  std::vector<FigureRow> comparison_;
  QLabel* type_ = nullptr;
  QLabel* code_ = nullptr;
  QLabel* looksLikeLabel_ = nullptr;
  QLabel* looksLike_ = nullptr;
  ByteTableModel* model_ = nullptr;
  QSortFilterProxyModel* sorted_ = nullptr;
  QTableView* table_ = nullptr;
};
