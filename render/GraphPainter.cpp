#include "GraphPainter.h"

#include <QFont>
#include <QPainter>

#include "EntropyStrip.h"

namespace {

// Ruler geometry, in pixels from the top of the strip.
constexpr int kMinorTick = 5;    // every 16 values
constexpr int kLabelLeft = 3;    // gap between a labelled tick and its label
constexpr int kLabelPixels = 10;

QFont RulerFont() {
  // A fixed pixel size and no subpixel smoothing: the same picture gives the
  // same pixels on a screen and in a file.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kLabelPixels);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

void PaintBars(QPainter& painter, const GraphPicture& picture, int barsHeight, const QRect& area) {
  const int w = picture.BarWidth;
  const int first = std::max(0, area.left() / w);
  const int last = std::min(255, area.right() / w);
  for (int v = first; v <= last; ++v) {
    const QColor& color = v == picture.MarkedValue ? picture.Mark : picture.Bars[v % 2];
    if (v == picture.MarkedValue) {
      // The whole column is tinted, so a mark on an empty value shows too.
      QColor tint = picture.Mark;
      tint.setAlpha(64);
      painter.fillRect(QRect(v * w, 0, w, barsHeight), tint);
    }
    const int h = BarHeight(picture, v, barsHeight);
    if (h > 0) painter.fillRect(QRect(v * w, barsHeight - h, w, h), color);
  }
}

void PaintRuler(QPainter& painter, const GraphPicture& picture, int top, const QRect& area) {
  const QColor ink = picture.Bars[0];
  const int w = picture.BarWidth;
  painter.fillRect(QRect(0, top, GraphWidth(picture), 1), ink);
  painter.setFont(RulerFont());
  painter.setPen(ink);
  for (int v = 0; v < 256; v += 16) {
    const int x = v * w;
    const bool labelled = v % 32 == 0;
    // A label reaches at most 32 bars' width (at width 1) to the right.
    if (x > area.right() || x + 32 * w < area.left()) continue;
    painter.fillRect(QRect(x, top + 1, 1, labelled ? kRulerHeight - 1 : kMinorTick), ink);
    if (labelled) {
      const QString label = QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
      painter.drawText(QRect(x + kLabelLeft, top + 1, 32 * w, kRulerHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                       label);
    }
  }
}

}  // namespace

void PaintGraph(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  if (area.isEmpty() || height <= 0 || picture.BarWidth <= 0) return;
  const QRect graph(0, 0, GraphWidth(picture), height);
  const QRect inside = area & graph;
  painter.save();
  painter.setClipRect(area);
  painter.fillRect(inside, picture.Back);
  if (area.right() >= graph.width()) {
    painter.fillRect(QRect(QPoint(graph.width(), area.top()), area.bottomRight()), picture.Outside);
  }
  if (!inside.isEmpty()) {
    const int barsHeight = BarsHeight(picture, height);
    PaintBars(painter, picture, barsHeight, inside);
    if (picture.MapStrip) PaintMapStrip(painter, picture, height, inside);
    const QRect ruler = RulerRect(picture, height);
    if (!ruler.isEmpty() && inside.bottom() >= ruler.top()) PaintRuler(painter, picture, ruler.top(), inside);
  }
  painter.restore();
}

QImage RenderGraph(const GraphPicture& picture, const QSize& size) {
  QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
  if (image.isNull()) return image;
  QPainter painter(&image);
  PaintGraph(painter, picture, image.height(), image.rect());
  return image;
}
