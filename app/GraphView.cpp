#include "GraphView.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "GraphPainter.h"
#include "ReadoutTexts.h"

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

void GraphView::SetPicture(const GraphPicture& picture) {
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
int GraphView::FitBarWidth() const { return std::clamp(width() / 256, 1, 64); }

int GraphView::ScrollX() const { return horizontalScrollBar()->value(); }

void GraphView::UpdateScrollRange() {
  QScrollBar* bar = horizontalScrollBar();
  const int page = width();  // the viewport's width, also while a resize is on its way
  bar->setRange(0, std::max(0, GraphWidth(picture_) - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(std::max(1, picture_.BarWidth) * 4);
}

void GraphView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int x = ScrollX();
  painter.translate(-x, 0);
  PaintGraph(painter, picture_, viewport()->height(), event->rect().translated(x, 0));
}

void GraphView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  RefreshReadout();
}

void GraphView::scrollContentsBy(int, int) {
  viewport()->update();
  RefreshReadout();
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
  ShowReadout();
  QAbstractScrollArea::mouseMoveEvent(event);
}

void GraphView::leaveEvent(QEvent* event) {
  SetHovered(-1);
  QAbstractScrollArea::leaveEvent(event);
}

int GraphView::ReadoutValue(int x) const {
  // Division truncating toward zero, as the readout always mapped.
  return (x + ScrollX()) / std::max(1, picture_.BarWidth);
}

void GraphView::ShowReadout() {
  // The pointer's position now, not the one an event carried: the readout
  // names the bar the pointer is over when it is shown.
  const QPoint global = QCursor::pos();
  const int v = ReadoutValue(viewport()->mapFromGlobal(global).x());
  const QString text = HoverText(picture_.Histogram, v).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  viewport()->setToolTip(text);
  QToolTip::showText(global, text, viewport());
  SetHovered(v >= 0 && v <= 255 ? v : -1);
}

void GraphView::RefreshReadout() {
  if (!isVisible()) return;
  const QPoint local = viewport()->mapFromGlobal(QCursor::pos());
  if (!viewport()->rect().contains(local)) return;
  if (QToolTip::isVisible() && viewport()->toolTip() == QToolTip::text()) {
    ShowReadout();
  } else {
    const int v = ReadoutValue(local.x());
    viewport()->setToolTip(
        HoverText(picture_.Histogram, v).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SetHovered(v >= 0 && v <= 255 ? v : -1);
  }
}

void GraphView::SetHovered(int v) {
  if (v == hovered_) return;
  hovered_ = v;
  emit HoveredValueChanged(v);
}
