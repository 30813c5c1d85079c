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

ByteCounter::ByteCounter(std::uint64_t mergeEvery)
    : pairs_(std::make_unique<std::uint32_t[]>(kTables * kPairs)),
      mergeEvery_(std::max<std::uint64_t>(mergeEvery, 16)) {}

void ByteCounter::Merge() {
  if (unmerged_ == 0) return;
  // A pair counter at index (a << 8 | b) counts both a and b: row a adds up
  // into counts_[a], column b into counts_[b].
  std::array<std::uint64_t, 256> columns{};
  for (int t = 0; t < kTables; ++t) {
    const std::uint32_t* table = pairs_.get() + t * kPairs;
    for (int a = 0; a < 256; ++a) {
      const std::uint32_t* row = table + a * 256;
      std::uint64_t rowSum = 0;
      for (int b = 0; b < 256; ++b) {
        rowSum += row[b];
        columns[b] += row[b];
      }
      counts_[a] += rowSum;
    }
  }
  for (int b = 0; b < 256; ++b) counts_[b] += columns[b];
  std::fill_n(pairs_.get(), kTables * kPairs, 0);
  unmerged_ = 0;
}

void ByteCounter::Add(std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  size_ += n;
  std::uint32_t* const even = pairs_.get();
  std::uint32_t* const odd = even + kPairs;

  while (n >= 8) {
    // Keep every pair counter below 2^32 by merging between chunks.
    const std::uint64_t room = mergeEvery_ - 1 - unmerged_;
    if (room < 8) {
      Merge();
      continue;
    }
    const std::size_t chunk = std::min<std::uint64_t>(n & ~std::size_t{7}, room & ~std::uint64_t{7});
    const std::uint8_t* const end = p + chunk;
    std::uint64_t paired = 0;

    while (p != end) {
      const std::uint64_t w = Load64(p);
      if (w == (w & 0xFF) * kOnes) {
        // A word of one repeated value: count the whole run in a register
        // instead of dependent increments of the same counter.
        const std::uint8_t* q = p + 8;
        while (q != end && Load64(q) == w) q += 8;
        counts_[w & 0xFF] += static_cast<std::uint64_t>(q - p);
        p = q;
        continue;
      }
      // Each pair counts both of its bytes, whichever order the machine
      // loads them in.
      ++even[w & 0xFFFF];
      ++odd[(w >> 16) & 0xFFFF];
      ++even[(w >> 32) & 0xFFFF];
      ++odd[w >> 48];
      p += 8;
      paired += 8;
    }
    unmerged_ += paired;
    n -= chunk;
  }
  for (; n > 0; --n) ++counts_[*p++];
}

std::array<std::uint64_t, 256> ByteCounter::Counts() {
  Merge();
  return counts_;
}
