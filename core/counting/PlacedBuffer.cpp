/*
 * Allocates whole pages and places the buffer's first byte inside them, and measures that
 * placement for an address.
 */
#include "PlacedBuffer.h"

#include <new>

PlacedBuffer MakeReadBuffer(std::size_t size, std::uint64_t firstRead) {
  // For firstRead 5000, 904 + 2048 gives a skip of 2952.
  const std::size_t skip = (static_cast<std::size_t>(firstRead % kPageBytes) + kReadPlacement) % kPageBytes;
  const std::size_t whole = (skip + size + kPageBytes - 1) / kPageBytes * kPageBytes;
  void* const block = std::aligned_alloc(kPageBytes, whole == 0 ? kPageBytes : whole);
  if (block == nullptr) throw std::bad_alloc();
  PlacedBuffer buffer;
  buffer.block_.reset(block);
  buffer.data_ = static_cast<std::uint8_t*>(block) + skip;
  buffer.size_ = size;
  buffer.first_ = firstRead;
  return buffer;
}

std::size_t PagePlacement(const void* address, std::uint64_t pos) {
  const auto at = reinterpret_cast<std::uintptr_t>(address) % kPageBytes;
  // A page is added before subtracting so that the unsigned difference cannot wrap: 2952 against
  // position 5000 gives 6144 % 4096 = 2048.
  return static_cast<std::size_t>((at + kPageBytes - pos % kPageBytes) % kPageBytes);
}
