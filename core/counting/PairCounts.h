// Counts of byte pairs: how often byte b directly follows byte a, for all
// 65536 pairs (a, b). A sequence of n bytes holds n - 1 pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CountKernel.h"

inline constexpr std::size_t kPairCount = 65536;

// The index of pair (a, b) in the counts: a * 256 + b.
constexpr std::size_t PairIndex(int a, int b) { return static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b); }

// Counts the pairs of one contiguous piece of a sequence. Pieces counted on
// different threads are joined in order with Append, which also counts the
// pair across their seam.
class PairCounter {
 public:
  // The kernel chooses the scan that keeps the 16-bit counts from wrapping:
  // the AVX-512 one with CountKernel::Avx512 on a CPU that runs it, the
  // portable one otherwise. Every path counts the same.
  explicit PairCounter(CountKernel kernel = DefaultKernel());

  // Adds the bytes that follow those added so far.
  void Add(std::span<const std::uint8_t> data);

  // Adds the piece that directly follows this one, and the pair of this
  // piece's last byte with the next one's first.
  void Append(PairCounter& next);

  // kPairCount counts, index PairIndex(a, b).
  std::vector<std::uint64_t> Counts();

  // The counts of the bytes added: each byte starts a pair but the last.
  // A count that takes the pairs needs no counting of the bytes besides.
  std::array<std::uint64_t, 256> ByteCounts();

  std::uint64_t Size() const { return bytes_; }

 private:
  void Merge();
  std::uint64_t Room();
  std::uint32_t Drain();
  std::uint32_t DrainSame();

  // 16-bit counters: 128 KiB, which the second-level cache holds with room
  // for the bytes being counted; every pair costs one increment there.
  // Indexed by the pair's two bytes as one little-endian 16-bit value
  // (first byte low), which a shift takes from a loaded word: PairIndex with
  // its bytes swapped. Before any could pass 65535 the large ones are moved
  // into counts_. bound_ is at least every count of two different values,
  // sameBound_ at least every count of a value with itself (see Room).
  std::unique_ptr<std::uint16_t[]> table_;
  std::uint32_t bound_ = 0;
  std::uint32_t sameBound_ = 0;
  // The totals, indexed as table_.
  std::vector<std::uint64_t> counts_;
  std::uint64_t bytes_ = 0;
  bool wide_ = false;
  std::uint8_t first_ = 0;
  std::uint8_t last_ = 0;
};
