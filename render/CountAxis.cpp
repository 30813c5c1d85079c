/*
 * Paints a vertical count scale whose rows match those of the bars, so a tick and a bar of equal
 * height line up. Heights and counts come from CountAxisTicks; the zero tick is added here. The
 * title goes last, since it turns the painter's coordinates, which the closing restore undoes.
 */
#include "CountAxis.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "GraphPainter.h"

namespace {

constexpr int kTick = 4;

}  // namespace

QString ScaleName(GraphScale scale) {
  switch (scale) {
    case GraphScale::Linear:
      return QStringLiteral("Linear");
    case GraphScale::SquareRoot:
      return QStringLiteral("Square Root");
    case GraphScale::Logarithmic:
      return QStringLiteral("Logarithmic");
  }
  return {};
}

QString CountAxisTitle(const GraphPicture& picture) { return QStringLiteral("Count, ") + ScaleName(picture.Scale); }

void PaintCountAxis(QPainter& painter, const GraphPicture& picture, int barsHeight, const QRect& axis) {
  if (axis.isEmpty()) return;
  painter.save();
  // Intersecting keeps a clip the caller has already set.
  painter.setClipRect(axis, Qt::IntersectClip);
  painter.fillRect(axis, picture.Outside);
  const QColor ink = picture.Bars[0];
  const int bottom = axis.top() + barsHeight;  // the row under the bars
  painter.fillRect(QRect(axis.left(), axis.top(), 1, barsHeight), ink);
  const QFont font = RulerFont();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ink);
  // The bottom is 0; each tick's count beside it, kept inside the axis.
  const auto tick = [&](int height, const QString& label) {
    // Heights 0 and 1 share the lowest bar row: with axis.top() 0 and barsHeight 100 both give row
    // 99, while height 100 gives row 0.
    const int y = bottom - std::max(1, height);
    painter.fillRect(QRect(axis.left() + 1, y, kTick, 1), ink);
    const int top = std::clamp(y - kLabelPixels / 2 - 1, axis.top(), bottom - kLabelPixels - 2);
    painter.drawText(QRect(axis.left() + kTick + 2, top, axis.width() - kTick - 2 - kLabelPixels - 4, kLabelPixels + 2),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
  };
  tick(0, QStringLiteral("0"));
  for (const CountGridLine& line : CountAxisTicks(picture, barsHeight)) tick(line.Height, CountGridLabel(line.Count));
  // The title runs up the axis' right edge, from its foot.
  const QString title = metrics.elidedText(CountAxisTitle(picture), Qt::ElideRight, std::max(0, barsHeight - 4));
  // After the turn x runs up the screen and y to the right, so the negative y below puts the text
  // left of this point.
  painter.translate(axis.right() - 1, bottom - 2);
  painter.rotate(-90);
  painter.drawText(QRect(0, -kLabelPixels - 2, std::max(0, barsHeight - 4), kLabelPixels + 2),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
  painter.restore();
}
