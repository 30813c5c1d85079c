#include "ByteCounter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

ByteCounter::ByteCounter(std::uint64_t mergeEvery) : mergeEvery_(std::max<std::uint64_t>(mergeEvery, 16)) {
  for (auto& lane : lanes_) lane.fill(0);
}

void ByteCounter::Merge() {
  for (auto& lane : lanes_) {
    for (int v = 0; v < 256; ++v) counts_[v] += lane[v];
    lane.fill(0);
  }
  unmerged_ = 0;
}

void ByteCounter::Add(std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  size_ += n;

  while (n >= 8) {
    // Keep every lane's count below 2^32 by merging between chunks.
    const std::uint64_t room = mergeEvery_ - 1 - unmerged_;
    if (room < 8) {
      Merge();
      continue;
    }
    std::size_t chunk = std::min<std::uint64_t>(n & ~std::size_t{7}, room & ~std::uint64_t{7});
    const std::uint8_t* const end = p + chunk;
    std::uint64_t laned = 0;

    while (p != end) {
      const std::uint64_t w = Load64(p);
      if (w == (w & 0xFF) * kOnes) {
        // A word of one repeated value: count the whole run in a register
        // instead of eight dependent increments of the same counter.
        const std::uint8_t* q = p + 8;
        while (q != end && Load64(q) == w) q += 8;
        counts_[w & 0xFF] += static_cast<std::uint64_t>(q - p);
        p = q;
        continue;
      }
      ++lanes_[0][w & 0xFF];
      ++lanes_[1][(w >> 8) & 0xFF];
      ++lanes_[2][(w >> 16) & 0xFF];
      ++lanes_[3][(w >> 24) & 0xFF];
      ++lanes_[4][(w >> 32) & 0xFF];
      ++lanes_[5][(w >> 40) & 0xFF];
      ++lanes_[6][(w >> 48) & 0xFF];
      ++lanes_[7][w >> 56];
      p += 8;
      laned += 8;
    }
    unmerged_ += laned;
    n -= chunk;
  }
  for (; n > 0; --n) ++counts_[*p++];
}

std::array<std::uint64_t, 256> ByteCounter::Counts() {
  Merge();
  return counts_;
}
