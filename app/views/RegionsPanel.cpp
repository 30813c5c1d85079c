/*
 * Fills a docked table from a list of regions and keeps its columns within the width at hand. Show
 * rebuilds the rows and then calls FitColumns, which a resize calls too: it sets natural widths
 * first and lets CutToFit narrow the wordier columns only when the sum is too wide. A click or
 * activation goes out as a bare row number, which is the region's index because rows are filled in
 * list order and sorting is never switched on. ContentsWidth and PreferredHeight work out the room
 * the contents need from the same table.
 */
#include "RegionsPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <iterator>
#include <algorithm>

#include "RegionBand.h"
#include "UserLocale.h"

namespace {

// The item has no owner until setItem hands it to the table, which then deletes it. Leaving out
// the editable flag keeps the cell read-only.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

RegionsPanel::RegionsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Regions"), parent) {
  setObjectName(QStringLiteral("RegionsPanel"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  note_ = new QLabel(body);
  note_->setObjectName(QStringLiteral("RegionsNote"));
  note_->setWordWrap(true);
  layout->addWidget(note_);
  // The eight columns are addressed by number in Show and FitColumns, so a column added or moved
  // here must be changed there too.
  table_ = new QTableWidget(0, 8, body);
  table_->setObjectName(QStringLiteral("RegionsTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Offset"), QStringLiteral("Length"), QStringLiteral("Kind"),
                                     QStringLiteral("Entropy"), QStringLiteral("Closest"), QStringLiteral("Confidence"),
                                     QStringLiteral("Type"), QStringLiteral("ISA")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  // As short as one row, so that a file of few regions leaves the height to
  // the statistics beside it.
  table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * 2 + 2 * table_->frameWidth());
  layout->addWidget(table_, 1);
  setWidget(body);
  // A double click can report the same row more than once, as a click and as an activation, so the
  // receiver must bear repeats.
  connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { emit RegionChosen(row); });
  connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) { emit RegionChosen(row); });
}

void RegionsPanel::Show(const std::vector<BandRegion>& regions, const QString& note) {
  note_->setText(note);
  // Dropping to no rows first discards the old items along with their selection, so no choice
  // carries over to a new list.
  table_->setRowCount(0);
  table_->setRowCount(static_cast<int>(regions.size()));
  const QLocale locale = UserLocale();
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  for (int row = 0; row < static_cast<int>(regions.size()); ++row) {
    const BandRegion& region = regions[static_cast<std::size_t>(row)];
    QString kind = RegionKindText(region.Kind);
    // A negative Fill adds nothing; 0 adds " 0x00" and 10 adds " 0x0A".
    if (region.Kind == RegionKind::Constant && region.Fill >= 0) {
      kind += QStringLiteral(" 0x") + QString::number(region.Fill, 16).toUpper().rightJustified(2, u'0');
    }
    table_->setItem(row, 0, Cell(QStringLiteral("0x") + QString::number(region.Offset, 16).toUpper(), right));
    table_->setItem(row, 1, Cell(locale.toString(static_cast<qulonglong>(region.Length)), right));
    QTableWidgetItem* kindCell = Cell(kind);
    kindCell->setData(Qt::DecorationRole, RegionKindColor(region.Kind));
    table_->setItem(row, 2, kindCell);
    table_->setItem(row, 3, Cell(locale.toString(region.Entropy, 'f', 2), right));
    table_->setItem(row, 4, Cell(region.Closest.empty() ? QStringLiteral("n/a") : QString::fromLocal8Bit(region.Closest)));
    // The confidence with the runner-up kind; an unsure one in grey.
    QTableWidgetItem* sure = Cell(locale.toString(region.Confidence, 'f', 2) + QStringLiteral(", next ") +
                                  RegionKindText(region.Second));
    // A confidence equal to kSureConfidence still counts as sure.
    if (region.Confidence < kSureConfidence) sure->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    table_->setItem(row, 5, sure);
    table_->setItem(row, 6, Cell(QString::fromStdString(region.Type)));
    table_->setItem(row, 7, Cell(QString::fromStdString(region.Isa)));
    const QString readout = RegionHoverText(region);
    // item() is null for a cell never set, so each of the eight columns must have its item before
    // this loop.
    for (int column = 0; column < 8; ++column) table_->item(row, column)->setToolTip(readout);
  }
  FitColumns();
}

void RegionsPanel::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  FitColumns();
}

// Measures texts and headers afresh rather than reading present widths, so cuts made by FitColumns
// do not shrink the answer.
int RegionsPanel::ContentsWidth() const {
  int total = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < table_->columnCount(); ++column) {
    total += std::max(static_cast<const QAbstractItemView*>(table_)->sizeHintForColumn(column), table_->horizontalHeader()->sectionSizeHint(column));
  }
  const QMargins margins = widget()->layout()->contentsMargins();
  return total + margins.left() + margins.right();
}

void RegionsPanel::FitColumns() {
  const int columns = table_->columnCount();
  int total = 0;
  // The cast is for access alone: QTableView makes sizeHintForColumn protected, while its base has
  // it public, and the virtual call still reaches the table's own version. Starting from natural
  // widths lets columns cut earlier grow back.
  for (int column = 0; column < columns; ++column) {
    // Not the last column's present width: it stretches to the table's end.
    const int width = std::max(static_cast<const QAbstractItemView*>(table_)->sizeHintForColumn(column), table_->horizontalHeader()->sectionSizeHint(column));
    table_->setColumnWidth(column, width);
    total += width;
  }
  // The room inside the frame, a vertical scroll bar taken off, as one may
  // come with the rows.
  const int room = table_->width() - 2 * table_->frameWidth() - table_->verticalScrollBar()->sizeHint().width() - 2;
  if (total <= room) return;
  // Closest, Confidence, Type and ISA share what the others leave: each is
  // cut to one common width, so a short one stays whole. Kind is the verdict
  // itself and is cut with them only when they cannot make room alone.
  constexpr int kWordy[] = {4, 5, 6, 7};
  constexpr int kWordyAndKind[] = {2, 4, 5, 6, 7};
  if (!CutToFit(kWordy, room, total, false)) CutToFit(kWordyAndKind, room, total, true);
}

// The columns not listed keep their widths, and left is what they spare: with room 600, total 700
// and 400 of it wordy, left is 300. Four columns need at least 192. When even that is lacking and
// at_least is set, the columns go to the least width and the table may still be wider than room.
bool RegionsPanel::CutToFit(std::span<const int> wordy_columns, int room, int total, bool at_least) {
  constexpr int kLeast = 48;
  int wordy = 0;
  for (const int column : wordy_columns) wordy += table_->columnWidth(column);
  const int least = static_cast<int>(wordy_columns.size()) * kLeast;
  const int left = room - (total - wordy);
  if (left < least && !at_least) return false;
  int cap = std::max(left, least);
  // Lowers the cap until the capped widths fit. For widths 200, 100, 60 and 40 with 300 left, a
  // cap of 101 gives 301 and a cap of 100 gives 300, so only the first column is cut. At kLeast
  // the sum cannot exceed least, so the loop may end there unchecked.
  for (; cap > kLeast; --cap) {
    int sum = 0;
    for (const int column : wordy_columns) sum += std::min(cap, table_->columnWidth(column));
    if (sum <= std::max(left, least)) break;
  }
  for (const int column : wordy_columns) table_->setColumnWidth(column, std::min(cap, table_->columnWidth(column)));
  return true;
}

int RegionsPanel::PreferredHeight() const {
  // An empty table still gets the height of one row.
  const int rows = table_->verticalHeader()->defaultSectionSize() * std::max(1, table_->rowCount());
  const int table = rows + table_->horizontalHeader()->height() + 2 * table_->frameWidth() + 2;
  const QMargins margins = widget()->layout()->contentsMargins();
  // What the dock adds around its body, taken from their present heights, so it holds only once
  // both have been laid out.
  const int title = height() - widget()->height();
  return title + margins.top() + margins.bottom() + widget()->layout()->spacing() + note_->sizeHint().height() + table;
}

QString RegionsPanel::Note() const { return note_->text(); }
