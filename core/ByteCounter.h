// The counting kernel: adds the bytes of any number of buffers into 256
// 64-bit counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class ByteCounter {
 public:
  ByteCounter();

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
  // Each lane sees at most one byte in kLanes; merging well before a lane
  // could reach 2^32 keeps the 32-bit sub-counters from wrapping.
  static constexpr std::uint64_t kMergeEvery = std::uint64_t{1} << 32;

  void Merge();

  std::array<std::array<std::uint32_t, 256>, kLanes> lanes_;
  std::array<std::uint64_t, 256> counts_{};
  std::uint64_t unmerged_ = 0;
  std::uint64_t size_ = 0;
};
