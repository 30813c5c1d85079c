/*
 * Hands each buffer to the routine of the kernel fixed at construction, which tallies into one
 * heap-held state that is merged before the totals are read.
 */
#include "ByteCounter.h"

#include <algorithm>

#include "CounterState.h"

ByteCounter::ByteCounter(std::uint64_t mergeEvery) : ByteCounter(DefaultKernel(), mergeEvery) {}

ByteCounter::ByteCounter(CountKernel kernel, std::uint64_t mergeEvery)
    : kernel_(KernelSupported(kernel) ? kernel : CountKernel::Scalar), state_(std::make_unique<CounterState>()) {
  state_->MergeEvery = std::max<std::uint64_t>(mergeEvery, 16);
}

// Defaulted here because unique_ptr needs the complete CounterState to delete it; a moved-from
// counter holds no state, so neither Add nor Counts may follow.
ByteCounter::~ByteCounter() = default;
ByteCounter::ByteCounter(ByteCounter&&) noexcept = default;
ByteCounter& ByteCounter::operator=(ByteCounter&&) noexcept = default;

void ByteCounter::Add(std::span<const std::uint8_t> data) {
  size_ += data.size();
  switch (kernel_) {
    case CountKernel::Scalar: AddScalar(*state_, data.data(), data.size()); break;
    case CountKernel::Avx2: AddAvx2(*state_, data.data(), data.size()); break;
    case CountKernel::Avx512: AddAvx512(*state_, data.data(), data.size()); break;
  }
}

std::array<std::uint64_t, 256> ByteCounter::Counts() {
  // Totals keep running after a merge, so callers get one block's counts by subtracting an earlier
  // result.
  MergeState(*state_);
  return state_->Counts;
}
