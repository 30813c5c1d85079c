#include "EntropyStrip.h"

#include <QFontMetrics>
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
  const int width = StripWidthOf(picture);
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
  const int last = StripWidthOf(picture) - 1;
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
  // Viridis at eleven even steps, from dark purple through blue and green to
  // yellow: its lightness rises all the way, so the order of the colours
  // reads the same without colour vision and in grey.
  static constexpr std::array<std::array<int, 3>, 11> kViridis = {{{68, 1, 84},
                                                                    {72, 36, 117},
                                                                    {65, 68, 135},
                                                                    {53, 95, 141},
                                                                    {42, 120, 142},
                                                                    {33, 145, 140},
                                                                    {34, 168, 132},
                                                                    {68, 191, 112},
                                                                    {122, 209, 81},
                                                                    {189, 223, 38},
                                                                    {253, 231, 37}}};
  const double at = std::clamp(e / 8, 0.0, 1.0) * (kViridis.size() - 1);
  const std::size_t low = std::min(static_cast<std::size_t>(at), kViridis.size() - 2);
  const double t = at - static_cast<double>(low);
  const auto mix = [&](int channel) {
    return static_cast<int>(kViridis[low][channel] + (kViridis[low + 1][channel] - kViridis[low][channel]) * t + 0.5);
  };
  return QColor(mix(0), mix(1), mix(2));
}

std::array<MapOffsetLabel, 5> MapOffsetLabels(const GraphPicture& picture) {
  std::array<MapOffsetLabel, 5> labels;
  const int width = StripWidthOf(picture);
  const std::uint64_t length = picture.Map.Length;
  for (int q = 0; q <= 4; ++q) {
    MapOffsetLabel& label = labels[static_cast<std::size_t>(q)];
    label.X = width * q / 4;
    label.Offset = static_cast<std::uint64_t>(static_cast<Wide>(length) * static_cast<unsigned>(q) / 4);
    label.Text = QStringLiteral("0x") + QString::number(label.Offset, 16).toUpper();
  }
  return labels;
}

namespace {

QFont OffsetsFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

constexpr int kLegendBar = 48;  // the colour bar's width in pixels

// The end's offset label's box in the offsets row.
QRect EndLabelBox(const GraphPicture& picture, const QFontMetrics& metrics, const QRect& band) {
  const MapOffsetLabel end = MapOffsetLabels(picture)[4];
  const int w = metrics.horizontalAdvance(end.Text) + 2;
  return {end.X - w - 1, band.top() + 3, w, band.height() - 3};
}

}  // namespace

QRect MapLegendRect(const GraphPicture& picture, int height) {
  const QRect band = MapOffsetsRect(picture, height);
  if (!picture.MapLegend || band.isEmpty() || picture.Map.Length == 0) return {};
  const QFontMetrics metrics(OffsetsFont());
  const int width = metrics.horizontalAdvance(QStringLiteral("0")) + kLegendBar +
                    metrics.horizontalAdvance(QStringLiteral("8 bits")) + 8;
  const QRect end = EndLabelBox(picture, metrics, band);
  const int left = end.left() - 16 - width;
  // Room beside the start's offset, whose text is at most "0x0".
  if (left < 2 + metrics.horizontalAdvance(QStringLiteral("0x0")) + 16) return {};
  return {left, band.top() + 1, width, band.height() - 1};
}

namespace {

// The strip's colour bar: "0", the colours from none to 8 bits a byte, "8
// bits".
void PaintMapLegend(QPainter& painter, const QRect& legend, const QFontMetrics& metrics) {
  const QString low = QStringLiteral("0");
  const QString high = QStringLiteral("8 bits");
  const int lowWidth = metrics.horizontalAdvance(low);
  painter.drawText(QRect(legend.left(), legend.top(), lowWidth + 2, legend.height()), Qt::AlignCenter, low);
  const int barLeft = legend.left() + lowWidth + 4;
  for (int i = 0; i < kLegendBar; ++i) {
    painter.fillRect(QRect(barLeft + i, legend.top() + 3, 1, legend.height() - 6),
                     EntropyColor(8.0 * i / (kLegendBar - 1)));
  }
  painter.drawText(QRect(barLeft + kLegendBar + 2, legend.top(), legend.right() - barLeft - kLegendBar - 1,
                         legend.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, high);
}

// The offsets under the strip: a tick at the start, each quarter and the
// end, each labelled unless its text would run into a neighbour's (the
// start's and the end's are always there). The same labels whatever part of
// the picture is painted.
void PaintMapOffsets(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  const QRect band = MapOffsetsRect(picture, height);
  const QRect inside = band & area;
  if (inside.isEmpty()) return;
  const QColor ink = picture.Bars[0];
  painter.fillRect(inside, picture.Back);
  if (picture.Map.Length == 0) return;
  const QFont font = OffsetsFont();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ink);
  const std::array<MapOffsetLabel, 5> labels = MapOffsetLabels(picture);
  // Where each label's text goes: the start's from its tick on, the end's
  // up to its tick, the quarters' centred on theirs.
  std::array<QRect, 5> boxes;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int w = metrics.horizontalAdvance(labels[i].Text) + 2;
    const int left = i == 0 ? 2 : i == 4 ? labels[i].X - w - 1 : labels[i].X - w / 2;
    boxes[i] = QRect(left, band.top() + 3, w, band.height() - 3);
  }
  std::array<bool, 5> shown = {true, false, false, false, true};
  const QRect legend = MapLegendRect(picture, height);
  const auto fits = [&](std::size_t i) {
    for (std::size_t j = 0; j < labels.size(); ++j) {
      if (shown[j] && boxes[j].adjusted(-4, 0, 4, 0).intersects(boxes[i])) return false;
    }
    if (legend.adjusted(-8, 0, 8, 0).intersects(boxes[i])) return false;
    return boxes[i].left() >= 0 && boxes[i].right() < band.right();
  };
  for (const std::size_t i : {std::size_t{2}, std::size_t{1}, std::size_t{3}}) shown[i] = fits(i);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int x = std::min(labels[i].X, band.right());
    painter.fillRect(QRect(x, band.top(), 1, 3) & area, ink);
    if (shown[i]) painter.drawText(boxes[i], Qt::AlignHCenter | Qt::AlignVCenter, labels[i].Text);
  }
  if (legend.intersects(area)) PaintMapLegend(painter, legend, metrics);
}

}  // namespace

void PaintMapStrip(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  PaintMapOffsets(painter, picture, height, area);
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
