#include "EntropyStrip.h"

#include <QPainter>
#include <algorithm>

namespace {

// Offsets times columns exceed 64 bits for files past 2^50 bytes.
__extension__ using Wide = unsigned __int128;

std::uint64_t ColumnStart(std::uint64_t length, int width, int x) {
  return static_cast<std::uint64_t>(static_cast<Wide>(length) * static_cast<unsigned>(x) /
                                    static_cast<unsigned>(width));
}

double MeanEntropy(const EntropyMapData& map, std::uint64_t begin, std::uint64_t end) {
  if (map.Entropy.empty() || map.Length == 0 || begin >= end) return -1;
  const BlockGrid grid{map.Length, map.Entropy.size()};
  const std::uint64_t first = grid.IndexOf(std::min(begin, map.Length - 1));
  const std::uint64_t final = grid.IndexOf(std::min(end - 1, map.Length - 1));
  double sum = 0;
  for (std::uint64_t i = first; i <= final; ++i) sum += map.Entropy[i];
  return sum / static_cast<double>(final - first + 1);
}

}  // namespace

MapSpan MapSpanAt(const GraphPicture& picture, int x) {
  const int width = GraphWidth(picture);
  const std::uint64_t length = picture.Map.Length;
  if (x < 0 || x >= width || length == 0) return {};
  MapSpan span;
  span.Begin = ColumnStart(length, width, x);
  if (span.Begin >= length) return {};
  span.End = std::max(ColumnStart(length, width, x + 1), span.Begin + 1);
  span.Entropy = MeanEntropy(picture.Map, span.Begin, span.End);
  return span;
}

MapSpan MapSpanBetween(const GraphPicture& picture, int a, int b) {
  const int last = GraphWidth(picture) - 1;
  if (last < 0 || picture.Map.Length == 0) return {};
  const int from = std::clamp(std::min(a, b), 0, last);
  const int to = std::clamp(std::max(a, b), 0, last);
  // With fewer bytes than columns the last columns may hold no byte of
  // their own; the span then ends at the last byte held.
  MapSpan span;
  span.Begin = MapSpanAt(picture, from).Begin;
  for (int x = to; x >= from; --x) {
    const MapSpan end = MapSpanAt(picture, x);
    if (!end.Empty()) {
      span.End = end.End;
      break;
    }
  }
  span.Entropy = MeanEntropy(picture.Map, span.Begin, span.End);
  return span;
}

QColor EntropyColor(double e) {
  const double share = std::clamp(e / 8, 0.0, 1.0);
  return QColor::fromHsv(static_cast<int>(240 * (1 - share) + 0.5), 210, 225);
}

void PaintMapStrip(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  const QRect strip = MapStripRect(picture, height);
  const QRect inside = strip & area;
  if (inside.isEmpty()) return;
  const QColor ink = picture.Bars[0];
  painter.fillRect(inside, picture.Back);
  // A line in the ink above the strip parts it from the bars.
  painter.fillRect(QRect(inside.left(), strip.top(), inside.width(), 1) & area, ink);
  const int columnsTop = strip.top() + 2;
  const int room = strip.bottom() - columnsTop + 1;
  QColor tint = picture.Mark;
  tint.setAlpha(80);
  const bool selection = picture.SelectionBegin < picture.SelectionEnd;
  for (int x = inside.left(); x <= inside.right(); ++x) {
    const MapSpan span = MapSpanAt(picture, x);
    if (span.Empty()) continue;
    if (span.Entropy > 0) {
      // Any entropy above 0 shows as at least one pixel.
      const int h = std::clamp(static_cast<int>(span.Entropy / 8 * room + 0.5), 1, room);
      painter.fillRect(QRect(x, strip.bottom() + 1 - h, 1, h), EntropyColor(span.Entropy));
    }
    if (selection && span.Begin < picture.SelectionEnd && picture.SelectionBegin < span.End) {
      painter.fillRect(QRect(x, strip.top() + 1, 1, strip.height() - 1), tint);
    }
  }
}

EntropyMapData MapOf(const CountResult& counted) {
  EntropyMapData map;
  map.Entropy = counted.EntropyMap;
  map.Length = counted.Length;
  return map;
}
