// What the counting kernels keep between calls, and the kernels themselves.
// Internal to ByteCounter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes of one stream of the wide kernel bit-transposed at a time.
inline constexpr std::size_t kStreamBlock = 512;

struct CounterState {
  // Table kernels: counter t counts the t-th byte of each 8-byte word.
  alignas(64) std::uint32_t Tables[8][256] = {};
  std::uint64_t MergeEvery = 0;
  std::uint64_t Unmerged = 0;  // bytes counted in Tables since the last merge

  // Pair kernel: 16-bit counts of the 65536 values of two bytes taken
  // together (first byte low, second high, pairs not overlapping), made on
  // first use (MakePairTable). The table's halves hold the pairs whose
  // second byte is below 128 and the others; HalfBound[h] is at least the
  // largest count of half h, and PairBound at least the larger of those.
  struct UnmapTable {
    void operator()(std::uint16_t* table) const;
  };
  std::unique_ptr<std::uint16_t[], UnmapTable> PairTable;
  std::uint32_t PairBound = 0;
  std::uint32_t HalfBound[2] = {};

  // Wide kernel: the four streams (bytes of one value of the top two bits)
  // waiting for a full block, and per stream and low six bits eight 64-bit
  // lanes of population counts.
  alignas(64) std::uint8_t Streams[4][kStreamBlock + 64] = {};
  std::uint32_t Fill[4] = {};
  alignas(64) std::uint64_t Lanes[4][64][8] = {};

  // Runs, tails and everything merged.
  std::array<std::uint64_t, 256> Counts{};
};

// A zeroed pair table, page-aligned.
std::unique_ptr<std::uint16_t[], CounterState::UnmapTable> MakePairTable();

void AddScalar(CounterState& state, const std::uint8_t* p, std::size_t n);
void AddAvx2(CounterState& state, const std::uint8_t* p, std::size_t n);
void AddAvx512(CounterState& state, const std::uint8_t* p, std::size_t n);
// Moves everything the kernels hold into Counts.
void MergeState(CounterState& state);
