#include "GraphPicture.h"

#include <QRect>
#include <cmath>

#include "ByteStats.h"

int GraphWidth(const GraphPicture& picture) { return picture.BarWidth * 256; }

int StripWidthOf(const GraphPicture& picture) {
  return picture.StripWidth > 0 ? picture.StripWidth : GraphWidth(picture);
}

int FileStripsTop(const GraphPicture& picture, int height) {
  return BarsHeight(picture, height) + (picture.Ruler ? kRulerHeight : 0);
}

int BarsHeight(const GraphPicture& picture, int height) {
  return std::max(0, height - (picture.Ruler ? kRulerHeight : 0) -
                         (picture.MapStrip ? kMapStripHeight + kMapOffsetsHeight : 0) -
                         (picture.RegionBand ? kRegionBandHeight + kRegionLegendHeight : 0));
}

QRect RulerRect(const GraphPicture& picture, int height) {
  if (!picture.Ruler) return {};
  return {0, BarsHeight(picture, height), GraphWidth(picture), kRulerHeight};
}

QRect RegionBandRect(const GraphPicture& picture, int height) {
  if (!picture.RegionBand) return {};
  const int below = picture.MapStrip ? kMapStripHeight + kMapOffsetsHeight : 0;
  return {0, height - below - kRegionBandHeight, StripWidthOf(picture), kRegionBandHeight};
}

QRect RegionLegendRect(const GraphPicture& picture, int height) {
  if (!picture.RegionBand) return {};
  return {0, RegionBandRect(picture, height).top() - kRegionLegendHeight, StripWidthOf(picture), kRegionLegendHeight};
}

QRect MapStripRect(const GraphPicture& picture, int height) {
  if (!picture.MapStrip) return {};
  return {0, height - kMapOffsetsHeight - kMapStripHeight, StripWidthOf(picture), kMapStripHeight};
}

QRect MapOffsetsRect(const GraphPicture& picture, int height) {
  if (!picture.MapStrip) return {};
  return {0, height - kMapOffsetsHeight, StripWidthOf(picture), kMapOffsetsHeight};
}

namespace {

// The height of count against peak in barsHeight pixels, in the picture's
// scale (see BarHeight). Counts are long double so that a reference's share
// can stand for a count of the shown histogram's size.
int ScaledHeight(const GraphPicture& picture, long double count, long double peak, int barsHeight) {
  if (count <= 0) return 0;
  if (peak <= 0 || count >= peak) return barsHeight;
  const int h = barsHeight;
  switch (picture.Scale) {
    case GraphScale::Linear: {
      // The share goes through a double percentage before it is scaled, so
      // that heights match the long-standing rule to the pixel.
      const double pct = static_cast<double>(count / peak * 100);
      const long double scaled = static_cast<long double>(pct) * h / 100;
      return scaled < h ? static_cast<int>(scaled) : h;
    }
    case GraphScale::SquareRoot:
    case GraphScale::Logarithmic: {
      // Multiplying first and a nudge far below a pixel keep exact ratios
      // (a quarter, a half) on their pixel instead of one below it.
      const long double scaled = picture.Scale == GraphScale::SquareRoot ? std::sqrt(count) * h / std::sqrt(peak)
                                                                          : std::log1p(count) * h / std::log1p(peak);
      return std::clamp(static_cast<int>(std::min<long double>(scaled + 1e-9L, h)), 1, h);
    }
  }
  return 0;
}

// What every height of a picture is measured against, found once for all
// its values: the scale's full height as a count of the shown histogram (its
// peak, or with a reference the larger of the two peak shares times its
// total), and how a reference's count becomes such a count.
struct Scaling {
  long double Peak = 0;
  bool Reference = false;
  // An empty shown histogram leaves the reference scaled against its own
  // peak, count for count.
  bool ReferenceAlone = false;
  long double ReferencePeak = 0;
};

Scaling ScalingOf(const GraphPicture& picture) {
  Scaling scaling;
  scaling.Peak = static_cast<long double>(PeakCount(picture.Histogram, picture.IgnoreZero));
  if (!HasReference(picture)) return scaling;
  scaling.Reference = true;
  const auto referencePeak = static_cast<long double>(PeakCount(picture.Reference, picture.IgnoreZero));
  if (picture.Histogram.Total <= 0) {
    scaling.ReferenceAlone = true;
    scaling.ReferencePeak = referencePeak;
    return scaling;
  }
  const long double referenceShare = referencePeak / static_cast<long double>(picture.Reference.Total);
  scaling.Peak = std::max(scaling.Peak, referenceShare * static_cast<long double>(picture.Histogram.Total));
  scaling.ReferencePeak = scaling.Peak;
  return scaling;
}

int BarHeightIn(const GraphPicture& picture, const Scaling& scaling, int v, int barsHeight) {
  return ScaledHeight(picture, static_cast<long double>(picture.Histogram.Counts[v]), scaling.Peak, barsHeight);
}

int ReferenceHeightIn(const GraphPicture& picture, const Scaling& scaling, int v, int barsHeight) {
  if (!scaling.Reference) return 0;
  const auto count = static_cast<long double>(picture.Reference.Counts[v]);
  if (scaling.ReferenceAlone) return ScaledHeight(picture, count, scaling.ReferencePeak, barsHeight);
  // The reference's share as a count of the shown histogram's size.
  const long double share = count / static_cast<long double>(picture.Reference.Total);
  return ScaledHeight(picture, share * static_cast<long double>(picture.Histogram.Total), scaling.ReferencePeak,
                      barsHeight);
}

// The reference's count of value v as a count of the shown histogram's
// size, against scaling's ReferencePeak.
long double ReferenceCountIn(const GraphPicture& picture, const Scaling& scaling, int v) {
  const auto count = static_cast<long double>(picture.Reference.Counts[v]);
  if (scaling.ReferenceAlone) return count;
  return count / static_cast<long double>(picture.Reference.Total) * static_cast<long double>(picture.Histogram.Total);
}

}  // namespace

bool ReferenceCut(const GraphPicture& picture, int v) {
  if (v < 0 || v > 255 || !HasReference(picture)) return false;
  const Scaling scaling = ScalingOf(picture);
  return scaling.ReferencePeak > 0 && ReferenceCountIn(picture, scaling, v) > scaling.ReferencePeak;
}

bool HasReference(const GraphPicture& picture) { return picture.Reference.Total > 0; }

int BarHeight(const GraphPicture& picture, int v, int barsHeight) {
  if (v < 0 || v > 255 || barsHeight <= 0) return 0;
  return BarHeightIn(picture, ScalingOf(picture), v, barsHeight);
}

int ReferenceHeight(const GraphPicture& picture, int v, int barsHeight) {
  if (v < 0 || v > 255 || barsHeight <= 0) return 0;
  return ReferenceHeightIn(picture, ScalingOf(picture), v, barsHeight);
}

std::array<int, 256> BarHeights(const GraphPicture& picture, int barsHeight) {
  std::array<int, 256> heights{};
  if (barsHeight <= 0) return heights;
  const Scaling scaling = ScalingOf(picture);
  for (int v = 0; v < 256; ++v) heights[v] = BarHeightIn(picture, scaling, v, barsHeight);
  return heights;
}

std::array<int, 256> ReferenceHeights(const GraphPicture& picture, int barsHeight) {
  std::array<int, 256> heights{};
  if (barsHeight <= 0) return heights;
  const Scaling scaling = ScalingOf(picture);
  for (int v = 0; v < 256; ++v) heights[v] = ReferenceHeightIn(picture, scaling, v, barsHeight);
  return heights;
}

std::vector<CountGridLine> CountGridLines(const GraphPicture& picture, int barsHeight) {
  std::vector<CountGridLine> lines;
  if (!picture.CountGrid || picture.Scale == GraphScale::Linear || barsHeight <= 0) return lines;
  const long double peak = ScalingOf(picture).Peak;
  if (peak <= 1) return lines;
  const bool logarithmic = picture.Scale == GraphScale::Logarithmic;
  int below = 0;  // the height of the line below, the bottom at first
  for (std::uint64_t decade = 1; static_cast<long double>(decade) < peak; decade *= 10) {
    for (const std::uint64_t step : {1, 2, 5}) {
      if (logarithmic && step != 1) break;
      const std::uint64_t count = decade * step;
      if (static_cast<long double>(count) >= peak) break;
      const int height = ScaledHeight(picture, static_cast<long double>(count), peak, barsHeight);
      if (height < below + kGridGap || height > barsHeight - kGridGap / 2) continue;
      lines.push_back({count, height});
      below = height;
    }
    if (decade > UINT64_MAX / 10) break;
  }
  return lines;
}

std::vector<CountGridLine> CountAxisTicks(const GraphPicture& picture, int barsHeight) {
  if (picture.Scale != GraphScale::Linear) {
    GraphPicture gridded = picture;
    gridded.CountGrid = true;
    return CountGridLines(gridded, barsHeight);
  }
  std::vector<CountGridLine> ticks;
  const long double peak = ScalingOf(picture).Peak;
  if (peak <= 1 || barsHeight <= 0) return ticks;
  // The smallest round step that keeps the ticks apart.
  std::uint64_t step = 0;
  for (std::uint64_t decade = 1; step == 0 && static_cast<long double>(decade) < peak; decade *= 10) {
    for (const std::uint64_t factor : {1, 2, 5}) {
      if (ScaledHeight(picture, static_cast<long double>(decade * factor), peak, barsHeight) >= kGridGap) {
        step = decade * factor;
        break;
      }
    }
    if (decade > UINT64_MAX / 10) break;
  }
  if (step == 0) return ticks;
  for (std::uint64_t count = step; static_cast<long double>(count) < peak; count += step) {
    const int height = ScaledHeight(picture, static_cast<long double>(count), peak, barsHeight);
    if (height > barsHeight - kGridGap / 2) break;
    ticks.push_back({count, height});
  }
  return ticks;
}

double CountAtHeight(const GraphPicture& picture, int height, int barsHeight) {
  const long double peak = ScalingOf(picture).Peak;
  if (barsHeight <= 0 || height <= 0 || peak <= 0) return 0;
  const long double share = std::min<long double>(1, static_cast<long double>(height) / barsHeight);
  switch (picture.Scale) {
    case GraphScale::Linear:
      return static_cast<double>(share * peak);
    case GraphScale::SquareRoot:
      return static_cast<double>(share * share * peak);
    case GraphScale::Logarithmic:
      return static_cast<double>(std::expm1(share * std::log1p(peak)));
  }
  return 0;
}

QString CountGridLabel(std::uint64_t count) {
  static constexpr const char* kUnits[] = {"", "k", "M", "G", "T", "P", "E"};
  int unit = 0;
  while (count >= 1000 && count % 1000 == 0) {
    count /= 1000;
    ++unit;
  }
  return QString::number(count) + QLatin1String(kUnits[unit]);
}

int ValueAt(const GraphPicture& picture, int x) {
  if (x < 0 || picture.BarWidth <= 0) return -1;
  const int v = x / picture.BarWidth;
  return v <= 255 ? v : -1;
}
