#include "GraphView.h"

#include <QCursor>
#include <cmath>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <utility>

#include "CountAxis.h"
#include "EntropyStrip.h"
#include "GraphPainter.h"
#include "OccurrenceStrip.h"
#include "ReadoutTexts.h"
#include "RegionBand.h"
#include "UserLocale.h"

GraphView::GraphView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  // Every pixel is painted: no background fill before each paint.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  UpdateScrollRange();
}

void GraphView::SetPicture(const GraphPicture& given) {
  // The file strips span the view, whatever the bar width.
  GraphPicture picture = given;
  picture.StripWidth = std::max(1, viewport()->width());
  if (picture == picture_) return;
  const int oldWidth = picture_.BarWidth;
  const int left = ScrollX();
  picture_ = picture;
  UpdateScrollRange();
  if (picture_.BarWidth != oldWidth && oldWidth > 0) {
    horizontalScrollBar()->setValue(left / oldWidth * picture_.BarWidth);
  }
  viewport()->update();
  RefreshReadout();
}

void GraphView::SetMarkedValue(int v) {
  GraphPicture picture = picture_;
  picture.MarkedValue = v >= 0 && v <= 255 ? v : -1;
  SetPicture(picture);
}

// The control's width is the viewport's (no frame, no vertical bar), and is
// up to date while a resize is still on its way to the viewport.
int GraphView::FitBarWidth(bool countAxis) const {
  return std::clamp((width() - (countAxis ? kCountAxisWidth : 0)) / 256, 1, 64);
}

int GraphView::AxisWidth() const { return picture_.CountAxis ? kCountAxisWidth : 0; }

QRect GraphView::AxisRect() const {
  if (!picture_.CountAxis) return {};
  const int height = FileStripsTop(picture_, viewport()->height());
  // Right after the bars, or at the right edge while bars lie beyond it.
  const int left = std::min(GraphWidth(picture_) - ScrollX(), viewport()->width() - kCountAxisWidth);
  return {left, 0, kCountAxisWidth, height};
}

int GraphView::ScrollX() const { return horizontalScrollBar()->value(); }

void GraphView::UpdateScrollRange() {
  QScrollBar* bar = horizontalScrollBar();
  const int page = width();  // the viewport's width, also while a resize is on its way
  bar->setRange(0, std::max(0, GraphWidth(picture_) + AxisWidth() - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(std::max(1, picture_.BarWidth) * 4);
}

void GraphView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int height = viewport()->height();
  const int stripsTop = FileStripsTop(picture_, height);
  // The bars and the ruler scroll; the file strips under them stay, as they
  // show the whole file at the view's width.
  const QRect values = event->rect() & QRect(0, 0, viewport()->width(), stripsTop);
  if (!values.isEmpty()) {
    const int x = ScrollX();
    painter.save();
    painter.translate(-x, 0);
    PaintGraph(painter, picture_, height, values.translated(x, 0));
    painter.restore();
    const QRect axis = AxisRect();
    if (values.intersects(axis)) PaintCountAxis(painter, picture_, BarsHeight(picture_, height), axis);
  }
  const QRect strips = event->rect() & QRect(0, stripsTop, viewport()->width(), height - stripsTop);
  if (!strips.isEmpty()) PaintGraph(painter, picture_, height, strips);
}

void GraphView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (picture_.StripWidth != viewport()->width()) {
    GraphPicture picture = picture_;
    SetPicture(picture);  // takes the new width
  }
  UpdateScrollRange();
  RefreshReadout();
}

void GraphView::scrollContentsBy(int, int) {
  viewport()->update(QRect(0, 0, viewport()->width(), FileStripsTop(picture_, viewport()->height())));
  RefreshReadout();
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint local = event->position().toPoint();
  if (Dragging()) DragTo(local.x());
  if (OverStrip(local)) {
    const MapSpan span = MapSpanAt(picture_, local.x());
    if (!span.Empty()) emit OffsetPointed(span.Begin);
  }
  ShowReadout();
  QAbstractScrollArea::mouseMoveEvent(event);
}

void GraphView::mousePressEvent(QMouseEvent* event) {
  const QPoint local = event->position().toPoint();
  if (event->button() == Qt::LeftButton && OverStrip(local) && picture_.Map.Length > 0) {
    dragFrom_ = local.x();
    selectionBegin_ = picture_.SelectionBegin;
    selectionEnd_ = picture_.SelectionEnd;
    DragTo(dragFrom_);
    event->accept();
    return;
  }
  // A click on the regions band chooses the region under it, as a drag
  // across its offsets would.
  if (event->button() == Qt::LeftButton && OverBand(local)) {
    const int region = RegionAtColumn(picture_, local.x());
    if (region >= 0) {
      const BandRegion& chosen = picture_.Regions[static_cast<std::size_t>(region)];
      emit RangeChosen(chosen.Offset, chosen.Offset + chosen.Length);
    }
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && !OverStrip(local) && !AxisRect().contains(local)) {
    const int v = ReadoutValue(local.x());
    if (v >= 0 && v <= 255) emit BarClicked(v);
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Dragging()) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  const int from = std::exchange(dragFrom_, -1);
  const int to = event->position().toPoint().x();
  // A click that did not move chooses nothing; the selection is as it was.
  const MapSpan span = MapSpanBetween(picture_, from, to);
  const bool chosen = from != std::clamp(to, 0, StripWidthOf(picture_) - 1) && !span.Empty();
  GraphPicture picture = picture_;
  picture.SelectionBegin = chosen ? span.Begin : selectionBegin_;
  picture.SelectionEnd = chosen ? span.End : selectionEnd_;
  SetPicture(picture);
  if (chosen) emit RangeChosen(span.Begin, span.End);
}

void GraphView::DragTo(int column) {
  const MapSpan span = MapSpanBetween(picture_, dragFrom_, column);
  GraphPicture picture = picture_;
  picture.SelectionBegin = span.Begin;
  picture.SelectionEnd = span.End;
  SetPicture(picture);
}

void GraphView::leaveEvent(QEvent* event) {
  SetHovered(-1);
  QAbstractScrollArea::leaveEvent(event);
}

int GraphView::ReadoutValue(int x) const {
  // Division truncating toward zero, as the readout always mapped.
  return (x + ScrollX()) / std::max(1, picture_.BarWidth);
}

bool GraphView::OverStrip(const QPoint& local) const {
  // The offset labels under the strip read as the strip does.
  const QRect strip = MapStripRect(picture_, viewport()->height()) | MapOffsetsRect(picture_, viewport()->height());
  return !strip.isEmpty() && local.y() >= strip.top() && local.y() <= strip.bottom();
}

bool GraphView::OverBand(const QPoint& local) const {
  const QRect band = RegionBandRect(picture_, viewport()->height());
  return !band.isEmpty() && local.y() >= band.top() && local.y() <= band.bottom();
}

QString GraphView::ReadoutText(const QPoint& local, int& value) const {
  if (OverBand(local)) {
    value = -1;
    const int region = RegionAtColumn(picture_, local.x());
    return region < 0 ? QStringLiteral("n/a") : RegionHoverText(picture_.Regions[static_cast<std::size_t>(region)]);
  }
  if (OverStrip(local)) {
    value = -1;
    const MapSpan span = MapSpanAt(picture_, local.x());
    if (span.Empty()) return QStringLiteral("n/a");
    std::uint64_t blocks = 0;
    const std::uint64_t count = OccurrencesAt(picture_, local.x(), blocks);
    if (blocks > 0) return OccurrenceHoverText(picture_.PinnedValue, count, blocks);
    // The colour scale, as the strip has no room for a legend.
    return MapHoverText(span.Begin, span.End, span.Entropy).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
           QStringLiteral("\nScale: 0 (dark purple) to 8 (yellow) bits per byte");
  }
  if (AxisRect().contains(local)) {
    value = -1;
    // The count a bar as high as the pointer stands for.
    const int barsHeight = BarsHeight(picture_, viewport()->height());
    const double count = CountAtHeight(picture_, barsHeight - local.y(), barsHeight);
    return CountAxisTitle(picture_) + QStringLiteral("\nAt this height: ") +
           UserLocale().toString(static_cast<qulonglong>(std::llround(count)));
  }
  const int v = ReadoutValue(local.x());
  value = v >= 0 && v <= 255 ? v : -1;
  const std::optional<ByteHistogram> reference =
      picture_.ReferenceChosen || HasReference(picture_) ? std::optional(picture_.Reference) : std::nullopt;
  return HoverText(picture_.Histogram, v, reference).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void GraphView::ShowReadout() {
  // The pointer's position now, not the one an event carried: the readout
  // names the bar the pointer is over when it is shown.
  const QPoint global = QCursor::pos();
  int v = -1;
  const QString text = ReadoutText(viewport()->mapFromGlobal(global), v);
  viewport()->setToolTip(text);
  QToolTip::showText(global, text, viewport());
  SetHovered(v);
}

void GraphView::RefreshReadout() {
  if (!isVisible()) return;
  const QPoint local = viewport()->mapFromGlobal(QCursor::pos());
  if (!viewport()->rect().contains(local)) return;
  if (QToolTip::isVisible() && viewport()->toolTip() == QToolTip::text()) {
    ShowReadout();
  } else {
    int v = -1;
    viewport()->setToolTip(ReadoutText(local, v));
    SetHovered(v);
  }
}

void GraphView::SetHovered(int v) {
  if (v == hovered_) return;
  hovered_ = v;
  emit HoveredValueChanged(v);
}

GraphPicture GraphView::WholePicture() const {
  GraphPicture picture = picture_;
  picture.MarkedValue = -1;
  picture.StripWidth = 0;  // a picture of every bar has strips as wide
  // A picture written to a file looks as vistrel-stat draws it.
  picture.CountAxis = false;
  picture.MapLegend = false;
  picture.ReferenceCutSign = false;
  return picture;
}

QSize GraphView::WholeSize() const { return {GraphWidth(picture_), viewport()->height()}; }
