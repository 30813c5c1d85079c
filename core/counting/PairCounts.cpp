#include "PairCounts.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes added between merges: no 32-bit counter can reach 2^32 before.
constexpr std::uint64_t kMergeEvery = std::uint64_t{1} << 31;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The pair that starts at p, as table_ indexes it.
inline std::size_t Load16(const std::uint8_t* p) { return std::size_t{p[0]} | std::size_t{p[1]} << 8; }

constexpr std::size_t TableIndex(int a, int b) { return static_cast<std::size_t>(a) | static_cast<std::size_t>(b) << 8; }

}  // namespace

PairCounter::PairCounter()
    : table_(std::make_unique<std::uint32_t[]>(kPairCount)), counts_(kPairCount, 0) {}

void PairCounter::Merge() {
  if (unmerged_ == 0) return;
  for (std::size_t second = 0; second < 256; ++second) {
    for (std::size_t first = 0; first < 256; ++first) {
      counts_[PairIndex(static_cast<int>(first), static_cast<int>(second))] += table_[second << 8 | first];
    }
  }
  std::fill_n(table_.get(), kPairCount, 0);
  unmerged_ = 0;
}

void PairCounter::Add(std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  if (bytes_ == 0) {
    first_ = p[0];
  } else {
    if (unmerged_ >= kMergeEvery) Merge();
    ++table_[TableIndex(last_, p[0])];
    ++unmerged_;
  }
  bytes_ += n;
  last_ = p[n - 1];
  std::uint32_t* const table = table_.get();
  while (n > 1) {
    if (unmerged_ >= kMergeEvery) Merge();
    // The pairs that start in this stretch: each but the last byte's.
    const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n - 1, kMergeEvery - unmerged_));
    const std::uint8_t* q = p;
    const std::uint8_t* const end = p + m;
    while (end - q >= 8) {
      // Nine equal bytes (padding, holes) are eight pairs of one kind: runs
      // are measured in a register rather than by increments that each
      // wait for the one before.
      const std::uint64_t w = Load64(q);
      if (w == Load64(q + 1)) {
        const std::uint8_t* r = q + 8;
        while (end - r >= 8 && Load64(r) == w && Load64(r + 1) == w) r += 8;
        table[TableIndex(*q, *q)] += static_cast<std::uint32_t>(r - q);
        q = r;
        continue;
      }
      // Each pair is one 16-bit load; q[8] is readable: m < n leaves at
      // least one byte after end.
      for (int k = 0; k < 8; ++k) ++table[Load16(q + k)];
      q += 8;
    }
    for (; q != end; ++q) ++table[Load16(q)];
    unmerged_ += m;
    p += m;
    n -= m;
  }
}

void PairCounter::Append(PairCounter& next) {
  if (next.bytes_ == 0) return;
  next.Merge();
  Merge();
  for (std::size_t i = 0; i < kPairCount; ++i) counts_[i] += next.counts_[i];
  if (bytes_ == 0) {
    first_ = next.first_;
  } else {
    ++counts_[PairIndex(last_, next.first_)];
  }
  bytes_ += next.bytes_;
  last_ = next.last_;
}

std::vector<std::uint64_t> PairCounter::Counts() {
  Merge();
  return counts_;
}

std::array<std::uint64_t, 256> PairCounter::ByteCounts() {
  Merge();
  std::array<std::uint64_t, 256> bytes{};
  for (std::size_t first = 0; first < 256; ++first) {
    std::uint64_t sum = 0;
    for (std::size_t second = 0; second < 256; ++second) sum += counts_[first << 8 | second];
    bytes[first] = sum;
  }
  if (bytes_ > 0) ++bytes[last_];
  return bytes;
}
