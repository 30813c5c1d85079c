// Eight bytes as one word, and the byte pairs a word holds counted in a
// table of 16-bit counts indexed by the pair's two bytes as one 16-bit
// number (first byte low). The counting loops of the histogram and of the
// byte pairs share these; both are inlined into their hot loops.
#pragma once

#include <cstdint>
#include <cstring>

// The eight bytes at p (any alignment) as a little-endian word.
inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Counts the pairs at the even offsets of two words, (0,1), (2,3), (4,5) and
// (6,7) of each, in table. The two words' increments are interleaved, so that
// neighbouring increments seldom touch one count. The caller keeps every
// count from wrapping: each call adds at most 8 to one count.
inline void TableWordPairs(std::uint16_t* table, std::uint64_t w, std::uint64_t x) {
  ++table[w & 0xFFFF];
  ++table[x & 0xFFFF];
  ++table[(w >> 16) & 0xFFFF];
  ++table[(x >> 16) & 0xFFFF];
  ++table[(w >> 32) & 0xFFFF];
  ++table[(x >> 32) & 0xFFFF];
  ++table[w >> 48];
  ++table[x >> 48];
}
