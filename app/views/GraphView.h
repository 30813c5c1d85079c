// The graph control: draws a GraphPicture straight from the painter library,
// only the part that is visible, with a horizontal scroll bar whenever 256
// bars are wider than the control. The pointer readout (the value under the
// pointer as a tooltip) lives here too and follows every change of what lies
// under a resting pointer: a new picture, a scroll or a resize. Over the
// entropy map strip the readout names the offsets under the pointer and
// their entropy, and a drag across the strip chooses a range of offsets.
// Over the regions band it names the region under the pointer, and a click
// there chooses that region's offsets as a drag would.
#pragma once

#include <QAbstractScrollArea>

#include "GraphPicture.h"

class GraphView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit GraphView(QWidget* parent = nullptr);

  // Shows picture, with its file strips as wide as the view. A new bar width
  // keeps the value at the left edge in place.
  void SetPicture(const GraphPicture& picture);
  const GraphPicture& Picture() const { return picture_; }
  // The whole graph as shown, for a picture of it: every bar, at the
  // view's height, without the passing mark of a hovered or chosen value.
  GraphPicture WholePicture() const;
  QSize WholeSize() const;

  // Highlights value v (0..255) in the graph; -1 removes the mark.
  void SetMarkedValue(int v);

  // The widest bar width (1..64) at which 256 bars fit the control's width,
  // beside the count axis when countAxis is set.
  int FitBarWidth(bool countAxis = false) const;

  // Where the count axis stands in the viewport (the picture's CountAxis):
  // right after the bars, or at the right edge while the bars lie beyond
  // it; empty without the axis. The scroll range takes it in, so the last
  // bar can be shown beside it.
  QRect AxisRect() const;

  // The first picture column shown at the left edge.
  int ScrollX() const;

  // The value under the pointer, -1 when the pointer is not over a bar.
  int HoveredValue() const { return hovered_; }

  // True while a drag across the strip is under way.
  bool Dragging() const { return dragFrom_ >= 0; }

 signals:
  // The value under the pointer changed; -1 when it left the bars.
  void HoveredValueChanged(int v);

  // A drag across the entropy map strip ended over offsets [begin, end)
  // (while it went on, the picture's selection showed them), or a click on
  // the regions band chose the region [begin, end).
  void RangeChosen(quint64 begin, quint64 end);

  // The pointer moved over the strip, to the column that starts at offset.
  void OffsetPointed(quint64 offset);
  // A left click on the bar of value v.
  void BarClicked(int v);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateScrollRange();
  int AxisWidth() const;
  // Shows the readout of the value under the pointer's current position.
  void ShowReadout();
  // After a change under a pointer that has not moved: a readout on screen
  // is redone, and the hovered value follows.
  void RefreshReadout();
  void SetHovered(int v);
  // The value the graph has under viewport position x, as the readout maps
  // it: outside 0..255 when beyond the bars.
  int ReadoutValue(int x) const;
  // The readout at a viewport position, and the value it names (-1 for none).
  QString ReadoutText(const QPoint& local, int& value) const;
  bool OverStrip(const QPoint& local) const;
  bool OverBand(const QPoint& local) const;
  // Shows the drag's selection from its first strip column to column (the
  // strips do not scroll: a strip column is a viewport position).
  void DragTo(int column);

  GraphPicture picture_;
  int hovered_ = -1;
  int dragFrom_ = -1;  // the strip column a drag across the strip began at
  // The selection before the drag, back when a drag selects nothing.
  std::uint64_t selectionBegin_ = 0;
  std::uint64_t selectionEnd_ = 0;
};
