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

}  // namespace

PairCounter::PairCounter()
    : table_(std::make_unique<std::uint32_t[]>(kPairCount)), counts_(kPairCount, 0) {}

void PairCounter::Merge() {
  for (std::size_t i = 0; i < kPairCount; ++i) counts_[i] += table_[i];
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
    ++table_[PairIndex(last_, p[0])];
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
        table[PairIndex(*q, *q)] += static_cast<std::uint32_t>(r - q);
        q = r;
        continue;
      }
      // q[8] is readable: m < n leaves at least one byte after end.
      const std::uint64_t next = q[8];
      auto at = [w](int k) { return static_cast<std::size_t>((w >> (8 * k)) & 0xFF); };
      for (int k = 0; k < 7; ++k) ++table[at(k) << 8 | at(k + 1)];
      ++table[at(7) << 8 | next];
      q += 8;
    }
    for (; q != end; ++q) ++table[PairIndex(q[0], q[1])];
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
