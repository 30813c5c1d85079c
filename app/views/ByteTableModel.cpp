/*
 * Presents a histogram's 256 counts to Qt views, with the row number serving as the byte value.
 * SetHistogram stores a copy of the counts and their sum, then announces the change; data works
 * each cell out on request from the row, its count and that sum. No formatted text is kept, so a
 * cell follows the counts that were set last.
 */
#include "ByteTableModel.h"

#include "FigureTexts.h"
#include "ReadoutTexts.h"
#include "UserLocale.h"
#include "WideSum.h"

namespace {

QString CharText(int v) {
  return v < static_cast<int>(ControlNames.size()) ? QString::fromLatin1(ControlNames[v]) : QString(Cp1252Char(v));
}

}  // namespace

ByteTableModel::ByteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ByteTableModel::SetHistogram(const ByteHistogram& histogram) {
  histogram_ = histogram;
  sum_ = WideSum(histogram.Counts).ToLongDouble();
  // The first three columns depend on the row alone, so only count and share are announced, for
  // all 256 rows.
  emit dataChanged(index(0, CountColumn), index(255, ShareColumn));
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ByteTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 256; }

int ByteTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ByteTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() > 255) return {};
  const int v = index.row();
  const std::uint64_t count = histogram_.Counts[v];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case ValueColumn: return QString::number(v);
      case HexColumn: return QStringLiteral("$") + QString::number(v, 16).toUpper().rightJustified(2, u'0');
      case CharColumn: return CharText(v);
      case CountColumn: return UserLocale().toString(static_cast<qulonglong>(count));
      case ShareColumn:
        // Before any byte is counted the sum is 0, and the share is 0 instead of a division by it;
        // 64 of 256 gives 0.25.
        return FormatShare(sum_ == 0 ? 0.0 : static_cast<double>(static_cast<long double>(count) / sum_));
    }
  } else if (role == SortRole) {
    switch (index.column()) {
      case ValueColumn:
      case HexColumn: return v;
      case CharColumn: return CharText(v);
      case CountColumn:
      case ShareColumn: return static_cast<qulonglong>(count);
    }
  } else if (role == Qt::TextAlignmentRole) {
    const bool text = index.column() == CharColumn;
    return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
  }
  return {};
}

QVariant ByteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case ValueColumn: return QStringLiteral("Value");
    case HexColumn: return QStringLiteral("Hex");
    case CharColumn: return QStringLiteral("Character");
    case CountColumn: return QStringLiteral("Count");
    case ShareColumn: return QStringLiteral("Share");
  }
  return {};
}
