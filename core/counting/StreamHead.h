// The first bytes of a stream, kept while it is read: what file(1) looks at
// to name a stream, whose bytes are gone once they are counted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class StreamHead {
 public:
  // Keeps at most capacity bytes.
  explicit StreamHead(std::size_t capacity) : capacity_(capacity) {}

  // Keeps what of data still fits.
  void Add(std::span<const std::uint8_t> data) {
    const std::size_t take = std::min(data.size(), capacity_ - bytes_.size());
    bytes_.insert(bytes_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
  }

  // The stream's first bytes: all of them when it was shorter than the
  // capacity.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::size_t capacity_;
  std::vector<std::uint8_t> bytes_;
};
