#include "GraphPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <vector>

#include "EntropyStrip.h"
#include "OccurrenceStrip.h"
#include "RegionBand.h"

namespace {

// Ruler geometry, in pixels from the top of the strip.
constexpr int kMinorTick = 5;    // every 16 values
constexpr int kLabelLeft = 3;    // gap between a labelled tick and its label
// The colour of count gridlines: a third of the way from the background to
// the ink, plain rather than translucent so that every engine gives it alike.
QColor GridColor(const GraphPicture& picture) {
  const QColor back = picture.Back;
  const QColor ink = picture.Bars[0];
  const auto mix = [](int a, int b) { return (2 * a + b) / 3; };
  return QColor(mix(back.red(), ink.red()), mix(back.green(), ink.green()), mix(back.blue(), ink.blue()));
}

// The count gridlines across the graph, behind the bars.
void PaintGridLines(QPainter& painter, const GraphPicture& picture, const std::vector<CountGridLine>& lines,
                    int barsHeight) {
  const QColor color = GridColor(picture);
  for (const CountGridLine& line : lines) {
    painter.fillRect(QRect(0, barsHeight - line.Height, GraphWidth(picture), 1), color);
  }
}

// The left edge of the rightmost stretch width pixels wide over which no
// bar is taller than height; -1 when there is none.
int LabelPlace(const GraphPicture& picture, const std::array<int, 256>& heights, int height, int width) {
  const int w = picture.BarWidth;
  int right = GraphWidth(picture);  // the end of the stretch of low bars
  for (int v = 255; v >= 0; --v) {
    if (heights[v] > height) {
      right = v * w;
      continue;
    }
    if (right - v * w >= width) return right - width;
  }
  return -1;
}

// The gridlines where they cross the bars, dotted in the background's
// colour, so that the lowest lines of the logarithmic scale still show
// across a graph of tall bars.
void PaintGridOverBars(QPainter& painter, const GraphPicture& picture, const std::vector<CountGridLine>& lines,
                       int barsHeight, const QRect& area) {
  const std::array<int, 256> heights = BarHeights(picture, barsHeight);
  const int w = picture.BarWidth;
  const int first = std::max(0, area.left() / w);
  const int last = std::min(255, area.right() / w);
  for (const CountGridLine& line : lines) {
    const int y = barsHeight - line.Height;
    for (int v = first; v <= last; ++v) {
      if (heights[v] < line.Height) continue;
      for (int x = v * w + 1 - (v * w) % 2; x < (v + 1) * w; x += 2) painter.fillRect(QRect(x, y, 1, 1), picture.Back);
    }
  }
}

// Each gridline's count at the right end of the graph, over the bars, on a
// patch of the background so that it stays readable.
void PaintGridLabels(QPainter& painter, const GraphPicture& picture, const std::vector<CountGridLine>& lines,
                     int barsHeight) {
  if (lines.empty()) return;
  const QFont font = RulerFont();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(picture.Bars[0]);
  const std::array<int, 256> heights = BarHeights(picture, barsHeight);
  for (const CountGridLine& line : lines) {
    const QString label = CountGridLabel(line.Count);
    const int width = metrics.horizontalAdvance(label) + 4;
    int left = GraphWidth(picture) - width;
    if (picture.ClearGrid) {
      // The rightmost stretch of bars that stay under the line, so that the
      // label above it covers none.
      left = LabelPlace(picture, heights, line.Height, width);
      if (left < 0) continue;
    }
    const QRect box(left, barsHeight - line.Height - kLabelPixels - 2, width, kLabelPixels + 2);
    painter.fillRect(box, picture.Back);
    painter.drawText(box.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, label);
  }
}

void PaintBars(QPainter& painter, const GraphPicture& picture, int barsHeight, const QRect& area) {
  const int w = picture.BarWidth;
  const int first = std::max(0, area.left() / w);
  const int last = std::min(255, area.right() / w);
  const std::array<int, 256> heights = BarHeights(picture, barsHeight);
  for (int v = first; v <= last; ++v) {
    // A pinned value is drawn in the colour of its occurrences on the strip,
    // apart from a value merely chosen; pinned wins where it is both.
    const bool pinned = v == picture.PinnedValue;
    const bool marked = pinned || v == picture.MarkedValue;
    const QColor& color = pinned ? picture.OccurrenceColor : marked ? picture.Mark : picture.Bars[v % 2];
    if (marked) {
      // The whole column is tinted, so a mark on an empty value shows too.
      QColor tint = color;
      tint.setAlpha(64);
      painter.fillRect(QRect(v * w, 0, w, barsHeight), tint);
    }
    const int h = heights[v];
    if (h > 0) painter.fillRect(QRect(v * w, barsHeight - h, w, h), color);
  }
}

// The reference's line is 2 pixels thick where a bar is wide enough to
// hold its joins on both sides and still show its own level, 1 pixel on
// narrower bars.
int ReferenceLineWidth(const GraphPicture& picture) { return picture.BarWidth >= 4 ? 2 : 1; }

// The reference as one step line: across each value's bar at the top of its
// reference height, then straight up or down to the next value's. The line
// covers the top row of that height and, 2 pixels thick, the row above; it
// is kept inside the bars area, so a value the reference lacks shows as a
// line on the bottom and one at the peak as a line on the top.
//
// The line is filled as runs of whole pixels rather than stroked with a
// pen: every column's part is worked out exactly, so pieces of the picture
// painted apart join seamlessly, and a drawing gets one shape for it.
void PaintReference(QPainter& painter, const GraphPicture& picture, int barsHeight, const QRect& area) {
  const int w = picture.BarWidth;
  const int lineWidth = ReferenceLineWidth(picture);
  if (barsHeight < lineWidth) return;
  const std::array<int, 256> heights = ReferenceHeights(picture, barsHeight);
  const auto lineTop = [&](int v) {
    return std::clamp(barsHeight - heights[v] - (lineWidth - 1), 0, barsHeight - lineWidth);
  };
  const int first = std::max(0, area.left() / w);
  const int last = std::min(255, area.right() / w);
  if (first > last) return;

  // Runs of columns [Left, Right) that the line covers from row Top down to
  // row Bottom (exclusive), left to right.
  struct Run {
    int Left, Right, Top, Bottom;
  };
  std::vector<Run> runs;
  runs.reserve(3 * static_cast<std::size_t>(last - first + 1));
  const auto add = [&](int left, int right, int top, int bottom) {
    if (left >= right) return;
    if (!runs.empty() && runs.back().Top == top && runs.back().Bottom == bottom) {
      runs.back().Right = right;
    } else {
      runs.push_back({left, right, top, bottom});
    }
  };
  // A join between two values spans both their levels.
  const auto join = [&](int left, int right, int topA, int topB) {
    add(left, right, std::min(topA, topB), std::max(topA, topB) + lineWidth);
  };
  // A 2-pixel line's joins take the columns either side of the boundary
  // between two bars, a 1-pixel line's the last column of the bar before it.
  int previous = first > 0 ? lineTop(first - 1) : 0;
  int top = lineTop(first);
  for (int v = first; v <= last; ++v) {
    const int next = v < 255 ? lineTop(v + 1) : top;
    int left = v * w;
    int right = (v + 1) * w;
    if (lineWidth == 2 && v > 0) {
      join(left, left + 1, previous, top);
      ++left;
    }
    if (v < 255) --right;
    add(left, right, top, top + lineWidth);
    if (v < 255) join(right, right + 1, top, next);
    previous = top;
    top = next;
  }

  painter.save();
  painter.setClipRect(QRect(0, 0, GraphWidth(picture), barsHeight) & area, Qt::IntersectClip);
  if (painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::SVG) {
    // A drawing gets the line as one shape: the runs' tops left to right,
    // then their bottoms back.
    QPolygon outline;
    outline.reserve(4 * static_cast<int>(runs.size()));
    for (const Run& run : runs) outline << QPoint(run.Left, run.Top) << QPoint(run.Right, run.Top);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      outline << QPoint(run->Right, run->Bottom) << QPoint(run->Left, run->Bottom);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(picture.ReferenceColor);
    painter.drawPolygon(outline);
  } else {
    // The same pixels as that shape, at a fraction of the cost of filling
    // a polygon of a thousand corners.
    for (const Run& run : runs) {
      painter.fillRect(QRect(run.Left, run.Top, run.Right - run.Left, run.Bottom - run.Top), picture.ReferenceColor);
    }
  }
  painter.restore();
}

// An upward chevron at the top of each value whose outline is cut there.
void PaintReferenceCuts(QPainter& painter, const GraphPicture& picture, const QRect& area) {
  const int w = picture.BarWidth;
  const int first = std::max(0, area.left() / w);
  const int last = std::min(255, area.right() / w);
  for (int v = first; v <= last; ++v) {
    if (!ReferenceCut(picture, v)) continue;
    // Whole at the graph's ends too.
    const int centre = std::clamp(v * w + (w - 1) / 2, 5, GraphWidth(picture) - 6);
    // Rows of 1, 3, 5, 7 and 9 pixels under the apex, 3 rows below the
    // outline's top line, with a rim of the background around them.
    for (int row = 0; row < 5; ++row) {
      painter.fillRect(QRect(centre - row - 1, 3 + row, 2 * row + 3, 1), picture.Back);
    }
    for (int row = 0; row < 5; ++row) {
      painter.fillRect(QRect(centre - row, 4 + row, 2 * row + 1, 1), picture.ReferenceColor);
    }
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

QFont RulerFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kLabelPixels);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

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
  // The file strips have a width of their own (StripWidth).
  const int stripsTop = FileStripsTop(picture, height);
  const QRect strips = area & QRect(0, stripsTop, StripWidthOf(picture), height - stripsTop);
  if (!strips.isEmpty()) painter.fillRect(strips, picture.Back);
  if (!strips.isEmpty()) {
    const QRect stripsArea = area & QRect(0, 0, StripWidthOf(picture), height);
    if (picture.MapStrip) {
      PaintMapStrip(painter, picture, height, stripsArea);
      PaintOccurrences(painter, picture, height, stripsArea);
    }
    PaintRegionBand(painter, picture, height, stripsArea);
  }
  if (!inside.isEmpty()) {
    const int barsHeight = BarsHeight(picture, height);
    const std::vector<CountGridLine> grid = CountGridLines(picture, barsHeight);
    PaintGridLines(painter, picture, grid, barsHeight);
    PaintBars(painter, picture, barsHeight, inside);
    if (HasReference(picture) && inside.top() < barsHeight) {
      PaintReference(painter, picture, barsHeight, inside);
      if (picture.ReferenceCutSign && barsHeight > 12) PaintReferenceCuts(painter, picture, inside);
    }
    if (picture.ClearGrid && picture.CountAxis) {
      PaintGridOverBars(painter, picture, grid, barsHeight, inside);
    } else {
      PaintGridLabels(painter, picture, grid, barsHeight);
    }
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
