#include "SerialFigures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kGroup = 6;
// (256^3 - 1)^2: a point is inside when x^2 + y^2 is at most this.
constexpr std::uint64_t kRadiusSquared = std::uint64_t{0xFFFFFF} * 0xFFFFFF;

// Sums of one stretch of bytes, short enough for 32-bit sums: each term is
// at most 255 * 255, and 65536 of them stay below 2^32.
constexpr std::size_t kStretch = 65536;

}  // namespace

double MonteCarloPiError(double value) { return 100.0 * std::fabs(std::numbers::pi - value) / std::numbers::pi; }

SerialAccumulator::SerialAccumulator(std::uint64_t start)
    : headWanted_(static_cast<int>((kGroup - start % kGroup) % kGroup)) {}

void SerialAccumulator::TakeGroup(const std::uint8_t* g) {
  const std::uint64_t x = std::uint64_t{g[0]} << 16 | std::uint64_t{g[1]} << 8 | g[2];
  const std::uint64_t y = std::uint64_t{g[3]} << 16 | std::uint64_t{g[4]} << 8 | g[5];
  ++groups_;
  if (x * x + y * y <= kRadiusSquared) ++inside_;
}

void SerialAccumulator::AddGroupBytes(const std::uint8_t* p, std::size_t n) {
  while (n > 0 && headSize_ < headWanted_) {
    head_[headSize_++] = *p++;
    --n;
  }
  while (n > 0 && groupSize_ > 0) {
    group_[groupSize_++] = *p++;
    --n;
    if (groupSize_ == kGroup) {
      TakeGroup(group_.data());
      groupSize_ = 0;
    }
  }
  // Whole groups with counts in registers: through a byte pointer, which
  // may alias anything, the members would be stored every group.
  std::uint64_t groups = 0;
  std::uint64_t inside = 0;
  for (; n >= 8; n -= kGroup, p += kGroup) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);  // p[0] on top
    const std::uint64_t x = w >> 40;
    const std::uint64_t y = (w >> 16) & 0xFFFFFF;
    inside += x * x + y * y <= kRadiusSquared;
    ++groups;
  }
  groups_ += groups;
  inside_ += inside;
  for (; n >= kGroup; n -= kGroup, p += kGroup) TakeGroup(p);
  for (; n > 0; --n) group_[groupSize_++] = *p++;
}

void SerialAccumulator::Add(std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  if (bytes_ == 0) first_ = p[0];
  else products_ += std::uint32_t{last_} * p[0];
  AddGroupBytes(p, n);
  bytes_ += n;
  last_ = p[n - 1];
  while (n > 0) {
    // Plain loops over 32-bit sums, which the compiler turns into vector code.
    const std::size_t m = std::min(n, kStretch);
    std::uint32_t sum = 0, squares = 0, products = 0;
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint32_t x = p[i];
      sum += x;
      squares += x * x;
    }
    for (std::size_t i = 1; i < m; ++i) products += std::uint32_t{p[i - 1]} * p[i];
    if (m < n) products_ += std::uint32_t{p[m - 1]} * p[m];
    sum_ += sum;
    squares_ += squares;
    products_ += products;
    p += m;
    n -= m;
  }
}

void SerialAccumulator::Append(const SerialAccumulator& next) {
  if (next.bytes_ == 0) return;
  if (bytes_ == 0) {
    *this = next;
    return;
  }
  products_ += next.products_ + std::uint32_t{last_} * next.first_;
  sum_ += next.sum_;
  squares_ += next.squares_;
  bytes_ += next.bytes_;
  last_ = next.last_;
  // This piece's open group is completed by the next one's head; where the
  // next piece ends before its first boundary, the group stays open.
  AddGroupBytes(next.head_.data(), static_cast<std::size_t>(next.headSize_));
  if (next.headSize_ == next.headWanted_) {
    groups_ += next.groups_;
    inside_ += next.inside_;
    group_ = next.group_;
    groupSize_ = next.groupSize_;
  }
}

SerialFigures SerialAccumulator::Figures() const {
  SerialFigures figures;
  figures.Groups = groups_;
  figures.Inside = inside_;
  if (groups_ > 0) figures.MonteCarloPi = 4.0 * (static_cast<double>(inside_) / static_cast<double>(groups_));

  // (n * t1 - t2^2) / (n * t3 - t2^2), t1 the sum of products with the last
  // byte times the first, t2 the sum, t3 the sum of squares. Exact in 128
  // bits up to 2^50 bytes; beyond that in long double.
  if (bytes_ == 0) return figures;
  const Wide products = products_ + std::uint32_t{last_} * first_;
  long double numerator = 0;
  long double denominator = 0;
  if (bytes_ <= (std::uint64_t{1} << 50)) {
    __extension__ using Signed = __int128;
    const auto n = static_cast<Signed>(bytes_);
    const auto t2 = static_cast<Signed>(sum_);
    numerator = static_cast<long double>(n * static_cast<Signed>(products) - t2 * t2);
    denominator = static_cast<long double>(n * static_cast<Signed>(squares_) - t2 * t2);
  } else {
    const auto n = static_cast<long double>(bytes_);
    const auto t2 = static_cast<long double>(sum_);
    numerator = n * static_cast<long double>(products) - t2 * t2;
    denominator = n * static_cast<long double>(squares_) - t2 * t2;
  }
  if (denominator != 0) figures.SerialCorrelation = static_cast<double>(numerator / denominator);
  return figures;
}
