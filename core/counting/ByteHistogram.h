// The program's one piece of data: how often each byte value occurs in the
// shown file, and the total that shares are taken against.
#pragma once

#include <array>
#include <cstdint>

struct ByteHistogram {
  // Counts[v] is the number of bytes with value v. 64-bit, so files of any
  // size count exactly.
  std::array<std::uint64_t, 256> Counts{};
  // The reference for every percentage: the number of bytes counted, or the
  // sum of a stored table's counts.
  std::int64_t Total = 0;

  friend bool operator==(const ByteHistogram&, const ByteHistogram&) = default;
};
