/*
 * Turns a table of pair counts into a 256 by 256 grey picture, a across and b down, and into PNG
 * bytes; a wrong table size gives a null image and so empty bytes.
 */
#include "PairMap.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>

#include "PairCounts.h"

namespace {

constexpr int kDimmest = 48;

}  // namespace

int PairMapLevel(std::uint64_t count, std::uint64_t most) {
  // Zero stays black, apart from the dimmest grey of a count of 1; a most of 1 would divide by log
  // 1 = 0. With most 1000, a count of 10 has share 1/3 and level 48 + 69 = 117.
  if (count == 0) return 0;
  if (most <= 1) return 255;
  const double share = std::log(static_cast<double>(count)) / std::log(static_cast<double>(most));
  return std::clamp(kDimmest + static_cast<int>(std::lround(share * (255 - kDimmest))), kDimmest, 255);
}

QImage PairMapImage(const std::vector<std::uint64_t>& pairs) {
  if (pairs.size() != kPairCount) return {};
  const std::uint64_t most = *std::max_element(pairs.begin(), pairs.end());
  QImage image(256, 256, QImage::Format_RGB32);
  for (int b = 0; b < 256; ++b) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(b));
    for (int a = 0; a < 256; ++a) {
      const int level = PairMapLevel(pairs[PairIndex(a, b)], most);
      line[a] = qRgb(level, level, level);
    }
  }
  return image;
}

QByteArray PairMapPng(const std::vector<std::uint64_t>& pairs, const QSize& size) {
  QByteArray bytes;
  constexpr int kLargest = 16384;
  if (size.isEmpty() || size.width() > kLargest || size.height() > kLargest) return bytes;
  QImage image = PairMapImage(pairs);
  if (image.isNull()) return bytes;
  // Fast scaling repeats or drops pixels without blending neighbouring levels.
  if (size != image.size()) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) bytes.clear();
  return bytes;
}
