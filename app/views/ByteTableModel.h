// The 256 byte values of a histogram as a table: value, hex, character or
// control name (as the readout names it), count and share. Shown texts use
// the user's locale; SortRole gives what each column sorts by.
#pragma once

#include <QAbstractTableModel>

#include "ByteHistogram.h"

class ByteTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ValueColumn, HexColumn, CharColumn, CountColumn, ShareColumn, ColumnCount };
  // Numbers for the numeric columns (value, count; the share sorts by its
  // count), the shown text for the character column.
  static constexpr int SortRole = Qt::UserRole;

  explicit ByteTableModel(QObject* parent = nullptr);

  // Replaces the counts; row v stays value v, so views keep their selection.
  void SetHistogram(const ByteHistogram& histogram);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  ByteHistogram histogram_;
  long double sum_ = 0;  // the sum of the counts, what shares are taken of
};
