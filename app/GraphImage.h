// The graph's image control: shows a bitmap at its top-left corner, neither
// stretched nor scrolled, and reports every pointer movement over it.
#pragma once

#include <QImage>
#include <QWidget>

class TGraphImage : public QWidget {
  Q_OBJECT
 public:
  explicit TGraphImage(QWidget* parent = nullptr);

  // The bitmap the control shows; drawn into by the window.
  QImage& Bitmap() { return bitmap_; }
  const QImage& Bitmap() const { return bitmap_; }

  // Sizes the control and its bitmap to w x h; the bitmap's content is
  // undefined until it is drawn.
  void SetImageSize(int w, int h);

 signals:
  void MouseMoved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QImage bitmap_;
};
