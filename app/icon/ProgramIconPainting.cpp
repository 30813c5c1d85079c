#include "ProgramIconPainting.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The graph's default background and bar colours.
const QColor kBack(127, 191, 223);
const QColor kEvenBar(128, 64, 32);
const QColor kOddBar(135, 75, 45);
const QColor kEdge(64, 96, 128);

// Bar heights as shares of the tallest: an uneven spread, as a file gives.
constexpr std::array<double, 8> kHeights{0.45, 0.8, 0.55, 1.0, 0.7, 0.3, 0.6, 0.4};

}  // namespace

void PaintProgramIcon(QPainter& painter, int side) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double corner = side / 8.0;
  painter.setPen(QPen(kEdge, 1.0));
  painter.setBrush(kBack);
  painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), corner, corner);

  // The bars stand on a common base line and touch, alternating in colour
  // like the graph's; edges fall on whole pixels so that they stay crisp.
  const double margin = std::max(2.0, side / 8.0);
  const double left = margin;
  const double bottom = side - margin;
  const double barsWidth = side - 2 * margin;
  const double tallest = side - 2 * margin;
  painter.setPen(Qt::NoPen);
  for (std::size_t i = 0; i < kHeights.size(); ++i) {
    const double x0 = std::round(left + barsWidth * i / kHeights.size());
    const double x1 = std::round(left + barsWidth * (i + 1) / kHeights.size());
    const double top = std::round(bottom - tallest * kHeights[i]);
    painter.fillRect(QRectF(x0, top, x1 - x0, std::round(bottom) - top), i % 2 == 0 ? kEvenBar : kOddBar);
  }
  painter.restore();
}

