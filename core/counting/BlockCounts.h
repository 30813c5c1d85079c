// The blocks a counted range is cut into, and the 256 counts of each block.
//
// One rule cuts every range: a range of L bytes asked for N blocks gets
// exactly N blocks when it holds at least N bytes, block i covering the
// offsets floor(i * L / N) up to (not including) floor((i + 1) * L / N),
// so block sizes differ by at most one byte; a shorter range gets one block
// per byte. Offsets here are relative to the range's start.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The most blocks whose counts a count keeps (the window's map asks for no
// more). Past it only each block's entropy is kept. At 2 KiB a block the
// counts then take at most 8 MiB, and the halves' counts (below) 4 MiB
// more, whatever the size of the file.
inline constexpr std::uint32_t kMaxCountedBlocks = 4096;

using BlockCountsArray = std::array<std::uint64_t, 256>;
// The counts of half a block, which holds fewer than 2^32 bytes.
using HalfCountsArray = std::array<std::uint32_t, 256>;

struct BlockGrid {
  std::uint64_t Length = 0;  // bytes the blocks cover
  std::uint64_t Blocks = 0;  // 0 only for an empty range or no map

  // The grid of a range of length bytes asked for blocks blocks (at least 1).
  static BlockGrid For(std::uint64_t length, std::uint64_t blocks);

  // Block i's first offset, and one past its last; Begin(Blocks) is Length.
  std::uint64_t Begin(std::uint64_t i) const;
  std::uint64_t End(std::uint64_t i) const { return Begin(i + 1); }
  std::uint64_t Size(std::uint64_t i) const { return End(i) - Begin(i); }
  // The block that holds offset (offset < Length).
  std::uint64_t IndexOf(std::uint64_t offset) const;

  friend bool operator==(const BlockGrid&, const BlockGrid&) = default;
};

struct BlockCounts {
  BlockGrid Grid;
  // Counts[i][v]: how often value v occurs in block i. One entry per block
  // when the grid has at most kMaxCountedBlocks blocks, else none. A block
  // the file no longer reached holds what was read of it.
  std::vector<BlockCountsArray> Counts;
  // Halves[i][v]: how often v occurs in the first half of block i, its
  // bytes [Begin(i), Middle(i)). Kept beside Counts for blocks of a MiB or
  // more whose halves hold fewer than 2^32 bytes (else none): they halve
  // what a cut inside a block takes to count. Of a block the file no longer
  // reached to its middle, zeros.
  std::vector<HalfCountsArray> Halves;

  bool Kept() const { return !Counts.empty(); }
  std::uint64_t Middle(std::uint64_t i) const { return Grid.Begin(i) + Grid.Size(i) / 2; }
  // Block i's first half, when the halves were kept and the count read it
  // whole; else null.
  const HalfCountsArray* HalfOf(std::uint64_t i) const;
  // The sum of the counts of blocks [first, last).
  BlockCountsArray Sum(std::uint64_t first, std::uint64_t last) const;

  friend bool operator==(const BlockCounts&, const BlockCounts&) = default;
};
