// Every counting kernel this CPU runs, on the same data cut into the same
// pieces at the same alignment: all must agree with each other and with a
// naive count, also when the counts are taken part-way; and the pair
// counter's pairs and bytes, on the path each kernel chooses; and the
// tallies of each piece as a region's sampled window, by every kernel against
// the portable one.
//
// Input: a byte choosing the alignment of the first piece (0 to 63), then
// pieces, each a length byte (times 32, so that pieces reach the wide
// kernel's 512-byte stream blocks) followed by that many data bytes; the
// last piece takes what is left. Bytes are repeated when the input is short
// of a piece's length, so runs of one value come up easily.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteCounter.h"
#include "CountKernel.h"
#include "FuzzCheck.h"
#include "PairCounts.h"
#include "WindowTally.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t align = data[0] % 64;
  // Expand the input into pieces in one buffer, placed at the alignment.
  std::vector<std::uint8_t> buffer(align);
  std::vector<std::size_t> ends;
  std::size_t at = 1;
  while (at < size && buffer.size() < (std::size_t{1} << 20)) {
    const std::size_t length = std::size_t{data[at]} * 32 + 1;
    ++at;
    const std::size_t available = size - at;
    for (std::size_t i = 0; i < length; ++i) {
      // Past the input's end the last available bytes repeat.
      buffer.push_back(available == 0 ? data[size - 1] : data[at + std::min(i, available - 1)]);
    }
    at += std::min(length, available);
    ends.push_back(buffer.size());
  }

  std::array<std::uint64_t, 256> naive{};
  for (std::size_t i = align; i < buffer.size(); ++i) ++naive[buffer[i]];

  for (const CountKernel kernel : SupportedKernels()) {
    ByteCounter counter(kernel);
    std::array<std::uint64_t, 256> partWay{};
    std::size_t begin = align;
    for (const std::size_t end : ends) {
      counter.Add({buffer.data() + begin, end - begin});
      for (std::size_t i = begin; i < end; ++i) ++partWay[buffer[i]];
      begin = end;
      // Taking the counts between pieces must not change what follows.
      if (end % 3 == 0) FUZZ_CHECK(counter.Counts() == partWay);
    }
    FUZZ_CHECK(counter.Size() == buffer.size() - align);
    FUZZ_CHECK(counter.Counts() == naive);
  }

  // The pair counter, whose byte counts stand in for a kernel's when the
  // pairs are asked for, on the same pieces, on the path each kernel chooses.
  std::vector<std::uint64_t> naivePairs(kPairCount, 0);
  for (std::size_t i = align + 1; i < buffer.size(); ++i) ++naivePairs[PairIndex(buffer[i - 1], buffer[i])];
  for (const CountKernel kernel : SupportedKernels()) {
    PairCounter pairs(kernel);
    std::size_t begin = align;
    for (const std::size_t end : ends) {
      pairs.Add({buffer.data() + begin, end - begin});
      begin = end;
    }
    FUZZ_CHECK(pairs.Counts() == naivePairs);
    FUZZ_CHECK(pairs.ByteCounts() == naive);
  }

  // Each piece as a window, copied to a block of its own size so that a
  // read past its end is caught: every kernel's tallies equal the portable
  // one's, whose counts equal a naive count.
  std::size_t begin = align;
  for (const std::size_t end : ends) {
    const std::size_t n = end - begin;
    if (n == 0) continue;  // (pieces are never empty)
    const auto window = std::make_unique<std::uint8_t[]>(n);
    std::memcpy(window.get(), buffer.data() + begin, n);
    const std::span<const std::uint8_t> w(window.get(), n);
    const WindowTally portable = TallyWindow(w, CountKernel::Scalar);
    std::array<std::uint32_t, 256> even{}, odd{};
    for (std::size_t i = 0; i < n; ++i) ++(i % 2 ? odd : even)[w[i]];
    FUZZ_CHECK(portable.Even == even && portable.Odd == odd);
    // A run of the piece's first two bytes as a high byte and its low bytes.
    const std::uint8_t high = w[0];
    LowRuns runs;
    runs.From = {n > 1 ? w[1] : std::uint8_t{0}, static_cast<std::uint8_t>(high ^ 0x55)};
    runs.Count = {static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 7 % 256)};
    for (const CountKernel kernel : SupportedKernels()) {
      const WindowTally t = TallyWindow(w, kernel);
      FUZZ_CHECK(t.Even == portable.Even && t.Odd == portable.Odd);
      FUZZ_CHECK(t.Utf8Bytes == portable.Utf8Bytes);
      FUZZ_CHECK(t.PartialText == portable.PartialText);
      FUZZ_CHECK(t.Steps == portable.Steps);
      for (const auto* counts : {&portable.Even, &portable.Odd}) {
        FUZZ_CHECK(MostCommonHighs(*counts, kernel) == MostCommonHighs(*counts, CountKernel::Scalar));
      }
      for (const std::size_t from : {0u, 1u}) {
        for (const bool big : {false, true}) {
          FUZZ_CHECK(CountRunUnits(w, from, big, high, runs, kernel) ==
                     CountRunUnits(w, from, big, high, runs, CountKernel::Scalar));
        }
      }
    }
    begin = end;
  }
  return 0;
}
