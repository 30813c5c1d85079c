#include "StatisticsPanel.h"

#include <QFormLayout>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ByteFigures.h"
#include "ByteTableModel.h"
#include "FigureTexts.h"
#include "SerialFigureTexts.h"

StatisticsPanel::StatisticsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Statistics"), parent) {
  setObjectName(QStringLiteral("StatisticsPanel"));
  // Only the Statistics command hides it, so the command's check mark and
  // the saved setting always tell the truth.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignLeft);
  std::vector<FigureText> rows = FigureTexts(ComputeByteFigures(ByteHistogram{}));
  for (const FigureText& figure : SerialFigureTexts(std::nullopt)) rows.push_back(figure);
  for (const FigureText& figure : rows) {
    auto* text = new QLabel(figure.Text, body);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(figure.Label + u':', text);
    figures_.push_back({figure.Label, text});
  }
  // What libmagic names the bytes shown, as vistrel-stat's "Type:" line.
  type_ = new QLabel(body);
  type_->setObjectName(QStringLiteral("FileType"));
  type_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  type_->setTextFormat(Qt::PlainText);
  type_->setWordWrap(true);
  // Two lines at the most: a program's type runs to five, and each line
  // taken from the value table below is a row of counts less. The whole
  // type is in the tooltip and, short, in the status bar.
  type_->setMaximumHeight(2 * type_->fontMetrics().lineSpacing());
  form->addRow(QStringLiteral("Type:"), type_);
  code_ = new QLabel(body);
  code_->setObjectName(QStringLiteral("Code"));
  code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  code_->setTextFormat(Qt::PlainText);
  form->addRow(QStringLiteral("Code:"), code_);
  looksLikeLabel_ = new QLabel(QStringLiteral("Looks like:"), body);
  looksLike_ = new QLabel(body);
  looksLike_->setObjectName(QStringLiteral("LooksLike"));
  form->addRow(looksLikeLabel_, looksLike_);
  ShowLooksLike();
  for (const FigureText& figure : ComparisonTexts({}, ByteHistogram{}, ByteHistogram{})) {
    auto* label = new QLabel(figure.Label + u':', body);
    auto* text = new QLabel(body);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::PlainText);
    // "Differs most" is the widget "DiffersMost".
    QString objectName;
    for (const QString& word : figure.Label.split(u' ')) objectName += word.left(1).toUpper() + word.mid(1);
    text->setObjectName(objectName);
    form->addRow(label, text);
    comparison_.push_back({figure.Label, text, label});
  }
  ClearReference();
  layout->addLayout(form);

  model_ = new ByteTableModel(this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(ByteTableModel::SortRole);
  sorted_->setDynamicSortFilter(true);
  table_ = new QTableView(body);
  table_->setObjectName(QStringLiteral("ByteTable"));
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(ByteTableModel::ValueColumn, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  // Widths for the longest texts the columns hold in practice, so all five
  // columns show without scrolling sideways; the user may still drag them.
  const QFontMetrics metrics = table_->fontMetrics();
  const int pad = metrics.horizontalAdvance(u'0');
  const int widths[] = {metrics.horizontalAdvance(QStringLiteral("Value")), metrics.horizontalAdvance(QStringLiteral("$FF")),
                        metrics.horizontalAdvance(QStringLiteral("Negative Acknowledgement")),
                        metrics.horizontalAdvance(QStringLiteral("0,000,000,000")),
                        metrics.horizontalAdvance(QStringLiteral("100.00%"))};
  int total = 0;
  for (int column = 0; column < ByteTableModel::ColumnCount; ++column) {
    const int width = std::max(widths[column], table_->horizontalHeader()->sectionSizeHint(column)) + pad;
    table_->setColumnWidth(column, width);
    total += width;
  }
  table_->setMinimumWidth(total + table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth());
  layout->addWidget(table_, 1);
  // A narrow window narrows the panel: its figures and table then scroll
  // rather than take the width of the panes beside them.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("StatisticsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(body);
  // On the window's own background, as the panel was without scrolling.
  scroll->viewport()->setBackgroundRole(QPalette::Window);
  body->setBackgroundRole(QPalette::Window);
  setWidget(scroll);

  // A new order is read from its top: the largest counts, say, not the old
  // chosen row wherever it went.
  connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, table_, &QTableView::scrollToTop);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit ValueSelected(SelectedValue()); });
}

void StatisticsPanel::SetHistogram(const ByteHistogram& histogram) {
  histogram_ = histogram;
  model_->SetHistogram(histogram);
  const std::vector<FigureText> texts = FigureTexts(ComputeByteFigures(histogram));
  for (std::size_t i = 0; i < texts.size() && i < figures_.size(); ++i) figures_[i].Text->setText(texts[i].Text);
  // A new sort order can carry the chosen row out of sight.
  if (const QModelIndexList rows = table_->selectionModel()->selectedRows(); !rows.isEmpty()) table_->scrollTo(rows.first());
  ShowLooksLike();
  if (reference_) ShowComparison();
}

void StatisticsPanel::SetSerialFigures(const std::optional<SerialFigures>& figures) {
  const std::vector<FigureText> texts = SerialFigureTexts(figures);
  const std::size_t first = figures_.size() - texts.size();
  for (std::size_t i = 0; i < texts.size(); ++i) figures_[first + i].Text->setText(texts[i].Text);
}

void StatisticsPanel::SetFileType(const QString& type) {
  type_->setText(type);
  type_->setToolTip(type);
}

void StatisticsPanel::SetCode(const QString& code) { code_->setText(code); }

void StatisticsPanel::SetReference(const QString& name, const ByteHistogram& reference) {
  reference_ = Reference{name, reference};
  ShowComparison();
}

void StatisticsPanel::ClearReference() {
  reference_.reset();
  for (const FigureRow& row : comparison_) {
    row.Text->clear();
    row.Text->hide();
    row.Caption->hide();
  }
}

void StatisticsPanel::ShowComparison() {
  const std::vector<FigureText> texts = ComparisonTexts(reference_->Name, histogram_, reference_->Histogram);
  for (std::size_t i = 0; i < texts.size() && i < comparison_.size(); ++i) {
    comparison_[i].Text->setText(texts[i].Text);
    comparison_[i].Text->show();
    comparison_[i].Caption->show();
  }
}

void StatisticsPanel::SetReferenceTables(std::vector<ReferenceTable> tables) {
  tables_ = std::move(tables);
  ShowLooksLike();
}

void StatisticsPanel::ShowLooksLike() {
  looksLike_->setText(tables_.empty() ? QString() : ClosestTableText(FindClosestTable(histogram_, tables_)));
  looksLike_->setVisible(!tables_.empty());
  looksLikeLabel_->setVisible(!tables_.empty());
}

void StatisticsPanel::SelectValue(int v) {
  if (v < 0 || v > 255) return;
  const QModelIndex row = sorted_->mapFromSource(model_->index(v, 0));
  table_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(row);
}

int StatisticsPanel::SelectedValue() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : sorted_->mapToSource(rows.first()).row();
}

QString StatisticsPanel::ShownFigure(const QString& label) const {
  for (const FigureRow& row : figures_) {
    if (row.Label == label) return row.Text->text();
  }
  if (label == QStringLiteral("Looks like")) return looksLike_->text();
  if (label == QStringLiteral("Type")) return type_->text();
  if (label == QStringLiteral("Code")) return code_->text();
  for (const FigureRow& row : comparison_) {
    if (row.Label == label) return row.Text->text();
  }
  return {};
}
