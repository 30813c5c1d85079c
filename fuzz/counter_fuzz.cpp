// The counting kernel against a naive count: any data, cut into pieces of
// any sizes at any alignment, with the pair counters merged early and often.
//
// Input: a byte choosing how often to merge, then pieces, each a length byte
// followed by that many data bytes (the last piece takes what is left).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ByteCounter.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Merges every 16 (the least the counter takes) to 2048 bytes, so that
  // they happen inside the small inputs fuzzing makes. A merge walks all
  // pair counters: at most 16 of them per input keep the runs fast.
  const std::uint64_t mergeEvery = std::uint64_t{16} << (data[0] % 8);
  size = std::min<std::size_t>(size, 16 * mergeEvery);
  ByteCounter counter(mergeEvery);
  std::array<std::uint64_t, 256> naive{};
  std::uint64_t total = 0;

  std::span<const std::uint8_t> rest(data + 1, size - 1);
  while (!rest.empty()) {
    const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
    // Count the length byte too, as data, so that every byte value can be
    // fed at every offset.
    const auto piece = rest.first(length + 1);
    counter.Add(piece);
    for (const std::uint8_t b : piece) ++naive[b];
    total += piece.size();
    rest = rest.subspan(piece.size());
  }
  FUZZ_CHECK(counter.Size() == total);
  FUZZ_CHECK(counter.Counts() == naive);
  // Counts may be asked for more than once, and counting goes on after.
  counter.Add(std::span<const std::uint8_t>(data, size));
  for (std::size_t i = 0; i < size; ++i) ++naive[data[i]];
  FUZZ_CHECK(counter.Counts() == naive);
  FUZZ_CHECK(counter.Size() == total + size);
  return 0;
}
