#include "GraphPicture.h"

#include <QRect>
#include <cmath>

#include "ByteStats.h"

int GraphWidth(const GraphPicture& picture) { return picture.BarWidth * 256; }

int BarsHeight(const GraphPicture& picture, int height) {
  return std::max(0, height - (picture.Ruler ? kRulerHeight : 0) - (picture.MapStrip ? kMapStripHeight : 0));
}

QRect MapStripRect(const GraphPicture& picture, int height) {
  if (!picture.MapStrip) return {};
  return {0, BarsHeight(picture, height), GraphWidth(picture), kMapStripHeight};
}

QRect RulerRect(const GraphPicture& picture, int height) {
  if (!picture.Ruler) return {};
  return {0, height - kRulerHeight, GraphWidth(picture), kRulerHeight};
}

int BarHeight(const GraphPicture& picture, int v, int barsHeight) {
  if (v < 0 || v > 255 || barsHeight <= 0) return 0;
  const std::uint64_t count = picture.Histogram.Counts[v];
  if (count == 0) return 0;
  const std::uint64_t peak = PeakCount(picture.Histogram, picture.IgnoreZero);
  if (peak == 0 || count >= peak) return barsHeight;
  const int h = barsHeight;
  switch (picture.Scale) {
    case GraphScale::Linear: {
      // The share goes through a double percentage before it is scaled, so
      // that heights match the long-standing rule to the pixel.
      const double pct = static_cast<double>(static_cast<long double>(count) / peak * 100);
      const long double scaled = static_cast<long double>(pct) * h / 100;
      return scaled < h ? static_cast<int>(scaled) : h;
    }
    case GraphScale::SquareRoot:
    case GraphScale::Logarithmic: {
      const long double c = static_cast<long double>(count);
      const long double p = static_cast<long double>(peak);
      // Multiplying first and a nudge far below a pixel keep exact ratios
      // (a quarter, a half) on their pixel instead of one below it.
      const long double scaled = picture.Scale == GraphScale::SquareRoot ? std::sqrt(c) * h / std::sqrt(p)
                                                                          : std::log1p(c) * h / std::log1p(p);
      return std::clamp(static_cast<int>(std::min<long double>(scaled + 1e-9L, h)), 1, h);
    }
  }
  return 0;
}

int ValueAt(const GraphPicture& picture, int x) {
  if (x < 0 || picture.BarWidth <= 0) return -1;
  const int v = x / picture.BarWidth;
  return v <= 255 ? v : -1;
}
