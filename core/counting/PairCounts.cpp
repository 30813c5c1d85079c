#include "PairCounts.h"

#include <algorithm>
#include <cstring>

#include "WordPairs.h"

namespace {

constexpr std::uint32_t kLimit = 0xFFFF;
// Counts above this are moved out of the table when it is scanned, so that
// a scan leaves every count at most this: room for about 61000 more pairs,
// whatever the data. A mask of low bits, so that a block's counts ORed
// together tell whether one of them is above it.
constexpr std::uint32_t kDrainAbove = 0x0FFF;
// Room below which the table is scanned. A scan of the 128 KiB table costs
// about what 4000 increments do, a few percent of the pairs it makes room for.
constexpr std::uint64_t kRoomWanted = 4096;
// Entries scanned at a time: a block with a count above kDrainAbove is
// moved out whole.
constexpr std::size_t kScanBlock = 64;

// The pair that starts at p, as table_ indexes it.
inline std::size_t Load16(const std::uint8_t* p) { return std::size_t{p[0]} | std::size_t{p[1]} << 8; }

constexpr std::size_t TableIndex(int a, int b) { return static_cast<std::size_t>(a) | static_cast<std::size_t>(b) << 8; }

}  // namespace

PairCounter::PairCounter()
    : table_(std::make_unique<std::uint16_t[]>(kPairCount)), counts_(kPairCount, 0) {}

void PairCounter::Merge() {
  if (bound_ == 0 && sameBound_ == 0) return;
  std::uint16_t* const table = table_.get();
  for (std::size_t i = 0; i < kPairCount; ++i) counts_[i] += table[i];
  std::fill_n(table, kPairCount, 0);
  bound_ = sameBound_ = 0;
}

// Moves the blocks holding a count above kDrainAbove into counts_ and
// returns a bound of the counts left: their OR, which is at least each of
// them. ORs over a block of fixed length are plain loops that the compiler
// turns into vector code.
std::uint32_t PairCounter::Drain() {
  std::uint16_t* const table = table_.get();
  std::uint16_t bound = 0;
  for (std::size_t i = 0; i < kPairCount; i += kScanBlock) {
    std::uint16_t any = 0;
    for (std::size_t k = 0; k < kScanBlock; ++k) any |= table[i + k];
    if (any > kDrainAbove) {
      for (std::size_t k = 0; k < kScanBlock; ++k) counts_[i + k] += table[i + k];
      std::fill_n(table + i, kScanBlock, 0);
    } else {
      bound |= any;
    }
  }
  return bound;
}

// The same for the 256 pairs of a value with itself.
std::uint32_t PairCounter::DrainSame() {
  std::uint16_t* const table = table_.get();
  std::uint32_t bound = 0;
  for (int v = 0; v < 256; ++v) {
    std::uint16_t& count = table[TableIndex(v, v)];
    if (count > kDrainAbove) {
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
    while (end - q >= 16) {
      // Sixteen pairs from four loads: the pairs at even offsets are the
      // 16-bit halves of one word, those at odd offsets of the word a byte
      // on. Nine equal bytes (padding, holes) start a run of one pair,
      // measured in a register rather than by increments that each wait for
      // the one before.
      const std::uint64_t w = Load64(q);
      const std::uint64_t x = Load64(q + 1);
      if (w == x) {
        const std::uint8_t* r = q + 8;
        while (end - r >= 8 && Load64(r) == w && Load64(r + 1) == w) r += 8;
        counts_[TableIndex(*q, *q)] += static_cast<std::uint64_t>(r - q);
        q = r;
        continue;
      }
      const std::uint64_t y = Load64(q + 8);
      const std::uint64_t z = Load64(q + 9);
      TableWordPairs(table, w, x);
      TableWordPairs(table, y, z);
      q += 16;
      tabled += 16;
    }
    tabled += static_cast<std::uint64_t>(end - q);
    // Runs leave gaps between the pairs tabled, so the bound of pairs of
    // two values takes the whole stretch.
    bound_ += static_cast<std::uint32_t>((m + 1) / 2);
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
