#include "PairCounts.h"

#include <algorithm>
#include <cstring>

#include "PairTableDrain.h"
#include "WordPairs.h"

namespace {

constexpr std::uint32_t kLimit = 0xFFFF;
// A scan of the table (PairTableDrain) leaves every count at most
// kPairDrainAbove: room for about 61000 more pairs, whatever the data.
// Room below which the table is scanned. A scan of the 128 KiB table costs
// about what 4000 increments do, a few percent of the pairs it makes room for.
constexpr std::uint64_t kRoomWanted = 4096;

// The pair that starts at p, as table_ indexes it.
inline std::size_t Load16(const std::uint8_t* p) { return std::size_t{p[0]} | std::size_t{p[1]} << 8; }

constexpr std::size_t TableIndex(int a, int b) { return static_cast<std::size_t>(a) | static_cast<std::size_t>(b) << 8; }

}  // namespace

PairCounter::PairCounter(CountKernel kernel)
    : table_(std::make_unique<std::uint16_t[]>(kPairCount)),
      counts_(kPairCount, 0),
      wide_(kernel == CountKernel::Avx512 && KernelSupported(CountKernel::Avx512)) {}

void PairCounter::Merge() {
  if (bound_ == 0 && sameBound_ == 0) return;
  std::uint16_t* const table = table_.get();
  for (std::size_t i = 0; i < kPairCount; ++i) counts_[i] += table[i];
  std::fill_n(table, kPairCount, 0);
  bound_ = sameBound_ = 0;
}

// Moves the blocks holding a count above kPairDrainAbove into counts_ and
// returns a bound of the counts left.
std::uint32_t PairCounter::Drain() {
  return wide_ ? DrainPairTableAvx512(table_.get(), counts_.data(), kPairCount)
               : DrainPairTable(table_.get(), counts_.data(), kPairCount);
}

// The same for the 256 pairs of a value with itself.
std::uint32_t PairCounter::DrainSame() {
  std::uint16_t* const table = table_.get();
  std::uint32_t bound = 0;
  for (int v = 0; v < 256; ++v) {
    std::uint16_t& count = table[TableIndex(v, v)];
    if (count > kPairDrainAbove) {
      counts_[TableIndex(v, v)] += count;
      count = 0;
    }
    bound = std::max<std::uint32_t>(bound, count);
  }
  return bound;
}

// How many pairs the table may take before a count could pass kLimit. A
// pair of two different values cannot start at two neighbouring bytes, so
// a stretch of m pairs raises its count by (m + 1) / 2 at most, and only
// the 256 pairs of a value with itself can rise by m: they are scanned
// twice as often as the whole table.
std::uint64_t PairCounter::Room() {
  if (2 * std::uint64_t{kLimit - bound_} < kRoomWanted) sameBound_ = bound_ = Drain();
  if (kLimit - sameBound_ < kRoomWanted) sameBound_ = DrainSame();
  return std::min<std::uint64_t>(2 * std::uint64_t{kLimit - bound_}, kLimit - sameBound_);
}

void PairCounter::Add(std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  std::uint16_t* const table = table_.get();
  if (bytes_ == 0) {
    first_ = p[0];
  } else {
    // The pair across the seam with the bytes added before.
    ++counts_[TableIndex(last_, p[0])];
  }
  bytes_ += n;
  last_ = p[n - 1];
  while (n > 1) {
    // The pairs that start in this stretch, each but the last byte's; a
    // stretch raises no count by more than its pairs.
    const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n - 1, Room()));
    const std::uint8_t* q = p;
    const std::uint8_t* const end = p + m;  // readable: m < n
    std::uint64_t tabled = 0;
    std::uint64_t runs = 0;
    while (end - q >= 32) {
      // Thirty-two pairs from eight loads: the pairs at even offsets are
      // the 16-bit halves of a word, those at odd offsets of the word a byte
      // on. Nine equal bytes (padding, holes) at the start of the 32 start
      // a run of one pair, measured in a register rather than by increments
      // that each wait for the one before. Checking once per 32 bytes rather
      // than 16 costs runs nothing and the pairs fewer branches.
      const std::uint64_t w = Load64(q);
      const std::uint64_t x = Load64(q + 1);
      if (w == x) {
        const std::uint8_t* r = q + 8;
        if (wide_) r = SkipRunAvx512(r, end);
        while (end - r >= 8 && Load64(r) == w && Load64(r + 1) == w) r += 8;
        counts_[TableIndex(*q, *q)] += static_cast<std::uint64_t>(r - q);
        q = r;
        ++runs;
        continue;
      }
      const std::uint64_t y = Load64(q + 8);
      const std::uint64_t z = Load64(q + 9);
      const std::uint64_t w2 = Load64(q + 16);
      const std::uint64_t x2 = Load64(q + 17);
      const std::uint64_t y2 = Load64(q + 24);
      const std::uint64_t z2 = Load64(q + 25);
      TableWordPairs(table, w, x);
      TableWordPairs(table, y, z);
      TableWordPairs(table, w2, x2);
      TableWordPairs(table, y2, z2);
      q += 32;
      tabled += 32;
    }
    tabled += static_cast<std::uint64_t>(end - q);
    // The pairs tabled lie in stretches between the runs, at most runs + 1
    // of them, and in a stretch of s a pair of two values starts at most
    // (s + 1) / 2 times: so no such count rose by more than
    // (tabled + runs + 1) / 2. A run takes 8 bytes or more, so this is never
    // more than (m + 1) / 2, and a file of runs (zeros, padding) leaves the
    // table unscanned.
    bound_ += static_cast<std::uint32_t>((tabled + runs + 1) / 2);
    sameBound_ += static_cast<std::uint32_t>(tabled);
    for (; q != end; ++q) ++table[Load16(q)];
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
    ++counts_[TableIndex(last_, next.first_)];
  }
  bytes_ += next.bytes_;
  last_ = next.last_;
}

std::vector<std::uint64_t> PairCounter::Counts() {
  Merge();
  std::vector<std::uint64_t> counts(kPairCount);
  for (std::size_t first = 0; first < 256; ++first) {
    for (std::size_t second = 0; second < 256; ++second) counts[first << 8 | second] = counts_[second << 8 | first];
  }
  return counts;
}

std::array<std::uint64_t, 256> PairCounter::ByteCounts() {
  Merge();
  std::array<std::uint64_t, 256> bytes{};
  for (std::size_t second = 0; second < 256; ++second) {
    for (std::size_t first = 0; first < 256; ++first) bytes[first] += counts_[second << 8 | first];
  }
  if (bytes_ > 0) ++bytes[last_];
  return bytes;
}
