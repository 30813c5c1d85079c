// The blocks a counted range is cut into, and the 256 counts of each block.
//
// One rule cuts every range: a range of L bytes asked for N blocks gets
// exactly N blocks when it holds at least N bytes, block i covering the
// offsets floor(i * L / N) up to (not including) floor((i + 1) * L / N),
// so block sizes differ by at most one byte; a shorter range gets one block
// per byte. Offsets here are relative to the range's start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The most blocks whose counts a count keeps (the window's map asks for no
// more). Past it only each block's entropy is kept. At 2 KiB a block the
// counts then take at most 8 MiB, and the halves' counts (below) 4 MiB
// more, whatever the size of the file.
inline constexpr std::uint32_t kMaxCountedBlocks = 4096;

using BlockCountsArray = std::array<std::uint64_t, 256>;
// The counts of half a block, which holds fewer than 2^32 bytes.
using HalfCountsArray = std::array<std::uint32_t, 256>;
// The bytes of each block's start a count keeps beside the halves (4.5 MiB
// at most).
inline constexpr std::size_t kBlockHeadBytes = 1152;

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
  // Heads[i * kBlockHeadBytes + j]: byte j of block i, for the first
  // kBlockHeadBytes bytes of each block, kept with the halves: what looks
  // for the signatures that start a part at a block's start finds them here
  // instead of reading a little of every block again.
  std::vector<std::uint8_t> Heads;

  bool Kept() const { return !Counts.empty(); }
  std::uint64_t Middle(std::uint64_t i) const { return Grid.Begin(i) + Grid.Size(i) / 2; }
  // Block i's first half, when the halves were kept and the count read it
  // whole; else null.
  const HalfCountsArray* HalfOf(std::uint64_t i) const;
  // Block i's first min(kBlockHeadBytes, its size) bytes, when the heads
  // were kept and the count read them; else empty.
  std::span<const std::uint8_t> HeadOf(std::uint64_t i) const;
  // The sum of the counts of blocks [first, last).
  BlockCountsArray Sum(std::uint64_t first, std::uint64_t last) const;

  friend bool operator==(const BlockCounts&, const BlockCounts&) = default;
};
