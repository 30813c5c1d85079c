// The counting kernel: adds the bytes of any number of buffers into 256
// 64-bit counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class ByteCounter {
 public:
  // Each lane sees at most one byte in kLanes; merging the lanes into the
  // 64-bit counts after this many laned bytes keeps their 32-bit
  // sub-counters far from wrapping.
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
  // Consecutive bytes go to different sub-tables, so a run of one value
  // does not make every increment wait for the one before.
  static constexpr int kLanes = 8;
  static_assert(kMergeEvery / kLanes <= 0xFFFFFFFFu, "a lane could wrap before it is merged");

  void Merge();

  std::array<std::array<std::uint32_t, 256>, kLanes> lanes_;
  std::array<std::uint64_t, 256> counts_{};
  std::uint64_t mergeEvery_;
  std::uint64_t unmerged_ = 0;
  std::uint64_t size_ = 0;
};
