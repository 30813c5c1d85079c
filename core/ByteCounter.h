// The counting kernel: adds the bytes of any number of buffers into 256
// 64-bit counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class ByteCounter {
 public:
  // Pair counters are merged into the 64-bit counts after this many bytes
  // went through them; each sees at most one pair in four bytes, so its
  // 32-bit count stays far from wrapping.
  static constexpr std::uint64_t kMergeEvery = std::uint64_t{1} << 32;

  // mergeEvery other than the default exists for tests, which cannot afford
  // to count 2^32 bytes to see a merge; it is raised to at least 16.
  explicit ByteCounter(std::uint64_t mergeEvery = kMergeEvery);

  // Adds every byte of data. Any size, any alignment.
  void Add(std::span<const std::uint8_t> data);

  // The counts of everything added so far.
  std::array<std::uint64_t, 256> Counts();

  // Bytes added so far.
  std::uint64_t Size() const { return size_; }

 private:
  // Bytes are counted two at a time: one increment of the counter of a
  // (byte, next byte) pair stands for both, which halves the increments, the
  // bottleneck of any byte histogram. Alternate pairs of a word go to two
  // tables, so a value repeated every other pair (small integers, UTF-16)
  // does not make every increment wait for the one before. 2 x 256 KiB.
  static constexpr std::size_t kPairs = 65536;
  static constexpr int kTables = 2;
  static_assert(kMergeEvery / 4 <= 0xFFFFFFFFu, "a pair counter could wrap before it is merged");

  void Merge();

  std::unique_ptr<std::uint32_t[]> pairs_;  // kTables x kPairs, indexed by two bytes
  std::array<std::uint64_t, 256> counts_{};
  std::uint64_t mergeEvery_;
  std::uint64_t unmerged_ = 0;  // bytes counted in pairs_ since the last merge
  std::uint64_t size_ = 0;
};
