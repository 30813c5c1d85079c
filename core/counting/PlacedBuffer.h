// Buffers that the system copies file bytes into, placed where that copy is
// fast. Every read of file bytes into memory of our own (the count, its
// read-ahead ring, find, the Bytes pane, the regions' reads, streams) goes
// into one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

// How far past a page boundary a buffer's first byte lies, counted from the
// page offset of the file position its reads start at.
//
// The system copies a read out of the page cache, whose pages are
// page-aligned, with `rep movsb`. On AMD processors that copy slows sharply
// (to a quarter or less) when the destination's offset within its page is
// close to the source's: a buffer 16 bytes past a page boundary, where
// malloc puts a large block, was measured at 1.5 GB/s against 6.5 to
// 7.5 GB/s at 64 bytes or more; some AMD models are slow at offset 0 too.
// Offsets from 64 bytes to 2 KiB were fast on every AMD and Intel processor
// measured. Half a page is as far from the source's offset as a page
// allows, on both sides, and keeps cache-line alignment for the vector
// loads that count the bytes.
inline constexpr std::size_t kReadPlacement = 2048;

inline constexpr std::size_t kPageBytes = 4096;
// What PlacedBuffer::For may skip.
inline constexpr std::size_t kReadSlack = kPageBytes - 1;

// Owns a buffer of Size() bytes; Get() is placed by MakeReadBuffer.
class PlacedBuffer {
 public:
  PlacedBuffer() = default;

  std::uint8_t* get() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> Bytes() const { return {data_, size_}; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset() { *this = PlacedBuffer(); }

  // Where in the buffer a read at file position pos goes to keep the
  // placement, whatever pos: within the first kReadSlack bytes. A buffer
  // for reads of up to n bytes at any positions is made with n + kReadSlack.
  std::uint8_t* For(std::uint64_t pos) const { return data_ + (pos - first_) % kPageBytes; }

 private:
  friend PlacedBuffer MakeReadBuffer(std::size_t size, std::uint64_t firstRead);
  struct Free {
    void operator()(void* block) const { std::free(block); }
  };

  std::unique_ptr<void, Free> block_;  // whole pages
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t first_ = 0;  // the file position the placement is for
};

// A buffer of size bytes whose first byte lies kReadPlacement bytes past
// the page offset of firstRead, the file position its reads start at (so
// reads that advance by whole pages keep that placement). Contents are
// left undefined. Throws std::bad_alloc when memory runs out.
PlacedBuffer MakeReadBuffer(std::size_t size, std::uint64_t firstRead = 0);

// Where a buffer at address lies against a read at file position pos: the
// distance, modulo a page, from the source's page offset to the
// destination's. For tests and benchmarks.
std::size_t PagePlacement(const void* address, std::uint64_t pos = 0);
