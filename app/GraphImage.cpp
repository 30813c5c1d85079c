/*
 * Paints a bitmap kept at the control's own size, copying just the exposed part, and turns pointer
 * movement into a signal.
 */
#include "GraphImage.h"

#include <QPaintEvent>
#include <QPainter>

TGraphImage::TGraphImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt clears nothing before a paint, so the bitmap has to cover the whole control.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphImage::SetImageSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  setGeometry(0, 0, w, h);
  if (bitmap_.size() != QSize(w, h)) bitmap_ = QImage(w, h, QImage::Format_RGB32);
}

void TGraphImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect() & rect();
  painter.drawImage(area.topLeft(), bitmap_, area);
}

void TGraphImage::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMoved();
  QWidget::mouseMoveEvent(event);
}
