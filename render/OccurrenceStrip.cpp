/*
 * Draws and reads out a per-block count along a strip whose x axis is file offsets. Both paths map
 * a column to its offset span with MapSpanAt and that span to blocks through BlockGrid, so they
 * agree on which blocks lie under a column. They weigh them differently: the readout adds whole
 * block counts, while the painting spreads each count evenly over its block's bytes.
 */
#include "OccurrenceStrip.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "BlockCounts.h"
#include "EntropyStrip.h"
#include "UserLocale.h"

namespace {

// A 64-bit offset times a pixel width can pass 64 bits, so the found mark's product is taken in
// 128.
__extension__ using Wide = unsigned __int128;

// Gates the bars and the readout's count but not the found mark, which needs only a pinned value
// and a FoundOffset below Map.Length.
bool Shown(const GraphPicture& picture) {
  return picture.PinnedValue >= 0 && !picture.Occurrences.empty() && picture.Map.Length > 0;
}

}  // namespace

std::uint64_t OccurrencesAt(const GraphPicture& picture, int x, std::uint64_t& blocks) {
  blocks = 0;
  if (!Shown(picture)) return 0;
  const MapSpan span = MapSpanAt(picture, x);
  if (span.Empty()) return 0;
  const BlockGrid grid = BlockGrid::For(picture.Map.Length, picture.Occurrences.size());
  const std::uint64_t first = grid.IndexOf(span.Begin);
  // End is exclusive: without the - 1, a column ending on a block boundary would also count the
  // next block.
  const std::uint64_t last = grid.IndexOf(span.End - 1);
  std::uint64_t sum = 0;
  for (std::uint64_t i = first; i <= last && i < picture.Occurrences.size(); ++i) {
    sum += picture.Occurrences[i];
    ++blocks;
  }
  return sum;
}

QString OccurrenceHoverText(int value, std::uint64_t count, std::uint64_t blocks) {
  const QString hex = u'$' + QString::number(value, 16).toUpper().rightJustified(2, u'0');
  const QLocale locale = UserLocale();
  const QString where = blocks > 1
                            ? QStringLiteral("in these %1 blocks").arg(locale.toString(static_cast<qulonglong>(blocks)))
                            : QStringLiteral("in this block");
  return QStringLiteral("%1: %2 %3").arg(hex, locale.toString(static_cast<qulonglong>(count)), where);
}

void PaintOccurrences(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  const QRect strip = MapStripRect(picture, height) & area;
  if (strip.isEmpty() || picture.PinnedValue < 0) return;
  const int width = StripWidthOf(picture);
  if (Shown(picture)) {
    // Each column's share of the value: the blocks' counts weighed by the
    // part of each block the column covers, per byte of the column, so that
    // a column touching two blocks shows their mean, not their sum (no comb
    // on even data). Bars against the column with the most, so that a value
    // that is rare everywhere still shows where it lies.
    const BlockGrid grid = BlockGrid::For(picture.Map.Length, picture.Occurrences.size());
    // Covers the full strip width, not just area, so that a partial repaint scales its bars
    // against the same maximum as a full one.
    std::vector<double> density(static_cast<std::size_t>(width), 0);
    double most = 0;
    for (int x = 0; x < width; ++x) {
      const MapSpan span = MapSpanAt(picture, x);
      if (span.Empty()) continue;
      double sum = 0;
      for (std::uint64_t i = grid.IndexOf(span.Begin); i <= grid.IndexOf(span.End - 1) && i < picture.Occurrences.size();
           ++i) {
        // Two 100-byte blocks with counts 10 and 30, each half under a 100-byte column, give 5 +
        // 15 = 20, a density of 0.2.
        const std::uint64_t overlap = std::min(span.End, grid.End(i)) - std::max(span.Begin, grid.Begin(i));
        sum += static_cast<double>(picture.Occurrences[i]) * static_cast<double>(overlap) /
               static_cast<double>(std::max<std::uint64_t>(1, grid.Size(i)));
      }
      density[static_cast<std::size_t>(x)] = sum / static_cast<double>(span.End - span.Begin);
      most = std::max(most, density[static_cast<std::size_t>(x)]);
    }
    const QRect full = MapStripRect(picture, height);
    painter.fillRect(strip, QColor(24, 24, 24));
    for (int x = std::max(strip.left(), 0); x <= std::min(strip.right(), width - 1); ++x) {
      const double c = density[static_cast<std::size_t>(x)];
      // Also keeps the division below from meeting a zero most.
      if (c <= 0) continue;
      // Rounded, but at least one pixel: at 40 pixels a share of 0.01 would otherwise vanish.
      const int bar = std::clamp(static_cast<int>(c / most * full.height() + 0.5), 1, full.height());
      painter.fillRect(QRect(x, full.bottom() - bar + 1, 1, bar), picture.OccurrenceColor);
    }
  }
  if (picture.FoundOffset < picture.Map.Length && width > 0) {
    // FoundOffset below Length keeps x below width: offset 999 of 1000 on 500 columns gives 499.
    const int x = static_cast<int>(static_cast<Wide>(picture.FoundOffset) * static_cast<unsigned>(width) /
                                   picture.Map.Length);
    const QRect full = MapStripRect(picture, height);
    painter.fillRect(QRect(x - 1, full.top(), 3, full.height()), Qt::white);
    painter.fillRect(QRect(x, full.top(), 1, full.height()), Qt::red);
  }
}
