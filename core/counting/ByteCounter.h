// The counting kernel: adds the bytes of any number of buffers into 256
// 64-bit counts, with the kernel chosen for this CPU (see CountKernel.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "CountKernel.h"

struct CounterState;

class ByteCounter {
 public:
  // The table kernels' 32-bit counters are merged into the 64-bit counts
  // after this many bytes went through them; each sees at most one byte in
  // eight, so it stays far from wrapping.
  static constexpr std::uint64_t kMergeEvery = std::uint64_t{1} << 32;

  // mergeEvery other than the default exists for tests, which cannot afford
  // to count 2^32 bytes to see a merge; it is raised to at least 16. The
  // wide kernel counts in 64-bit lanes and has nothing to merge.
  explicit ByteCounter(std::uint64_t mergeEvery = kMergeEvery);
  // A kernel this CPU lacks counts with the scalar one.
  explicit ByteCounter(CountKernel kernel, std::uint64_t mergeEvery = kMergeEvery);
  ~ByteCounter();
  ByteCounter(ByteCounter&&) noexcept;
  ByteCounter& operator=(ByteCounter&&) noexcept;

  // Adds every byte of data. Any size, any alignment.
  void Add(std::span<const std::uint8_t> data);

  // The counts of everything added so far. Folds what the kernel holds in
  // its own tables into the totals: a few thousand additions (about a
  // microsecond), so it may be called once per map block.
  std::array<std::uint64_t, 256> Counts();

  // Bytes added so far.
  std::uint64_t Size() const { return size_; }

  CountKernel Kernel() const { return kernel_; }

 private:
  CountKernel kernel_;
  std::unique_ptr<CounterState> state_;  // about 27 KiB, one allocation
  std::uint64_t size_ = 0;
};
