#include "PairTableDrain.h"

#include <immintrin.h>

#include <algorithm>

namespace {

// Adds a block to its totals and clears it: rare (a count past 4095 takes
// thousands of pairs alike), so a plain loop.
void MoveBlock(std::uint16_t* table, std::uint64_t* totals) {
  for (std::size_t k = 0; k < kPairDrainBlock; ++k) totals[k] += table[k];
  std::fill_n(table, kPairDrainBlock, std::uint16_t{0});
}

}  // namespace

// ORs over a block of fixed length are plain loops that the compiler turns
// into SSE2 code.
std::uint32_t DrainPairTable(std::uint16_t* table, std::uint64_t* totals, std::size_t count) {
  std::uint16_t bound = 0;
  for (std::size_t i = 0; i < count; i += kPairDrainBlock) {
    std::uint16_t any = 0;
    for (std::size_t k = 0; k < kPairDrainBlock; ++k) any |= table[i + k];
    if (any > kPairDrainAbove) {
      MoveBlock(table + i, totals + i);
    } else {
      bound |= any;
    }
  }
  return bound;
}

// A block is two 64-byte lines, one OR and one test; the bound is ORed in
// a register and folded once at the end. A quarter of the portable scan's
// instructions: the scan runs once for about every 120000 pairs and reads
// the whole 128 KiB table, which on random data is about 4% of the
// counting's time with 16-byte vectors.
__attribute__((target("avx512f,avx512bw"))) std::uint32_t DrainPairTableAvx512(std::uint16_t* table,
                                                                               std::uint64_t* totals,
                                                                               std::size_t count) {
  const __m512i above = _mm512_set1_epi16(static_cast<short>(~kPairDrainAbove));
  __m512i bound = _mm512_setzero_si512();
  for (std::size_t i = 0; i < count; i += kPairDrainBlock) {
    const __m512i any = _mm512_or_si512(_mm512_loadu_si512(table + i), _mm512_loadu_si512(table + i + 32));
    if (_mm512_test_epi16_mask(any, above) != 0) {
      MoveBlock(table + i, totals + i);
    } else {
      bound = _mm512_or_si512(bound, any);
    }
  }
  // The OR of the 32 words, once a scan.
  alignas(64) std::uint16_t words[32];
  _mm512_store_si512(words, bound);
  std::uint16_t folded = 0;
  for (const std::uint16_t w : words) folded |= w;
  return folded;
}

// Zeros and padding: a 64-byte compare a step, where the portable loop
// compares two words for 8 bytes.
__attribute__((target("avx512f,avx512bw"))) const std::uint8_t* SkipRunAvx512(const std::uint8_t* r,
                                                                              const std::uint8_t* end) {
  const __m512i value = _mm512_set1_epi8(static_cast<char>(*r));
  while (end - r >= 64 && _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(r + 1), value) == 0) r += 64;
  return r;
}
