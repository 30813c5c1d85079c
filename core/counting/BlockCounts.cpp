#include "BlockCounts.h"

#include <algorithm>

BlockGrid BlockGrid::For(std::uint64_t length, std::uint64_t blocks) {
  return {length, std::min(length, std::max<std::uint64_t>(blocks, 1))};
}

std::uint64_t BlockGrid::Begin(std::uint64_t i) const {
  if (Blocks == 0) return 0;
  // i * Length / Blocks without overflow: the quotient's part times i, plus
  // i times the remainder (below Blocks squared) over Blocks.
  const std::uint64_t q = Length / Blocks;
  const std::uint64_t r = Length % Blocks;
  __extension__ using Wide = unsigned __int128;
  return i * q + static_cast<std::uint64_t>(static_cast<Wide>(i) * r / Blocks);
}

std::uint64_t BlockGrid::IndexOf(std::uint64_t offset) const {
  if (Length == 0) return 0;
  // Begin(i) <= offset exactly when i * Length < (offset + 1) * Blocks.
  __extension__ using Wide = unsigned __int128;
  const Wide i = (static_cast<Wide>(offset + 1) * Blocks - 1) / Length;
  return std::min(static_cast<std::uint64_t>(i), Blocks - 1);
}

BlockCountsArray BlockCounts::Sum(std::uint64_t first, std::uint64_t last) const {
  BlockCountsArray sum{};
  for (std::uint64_t i = first; i < last && i < Counts.size(); ++i) {
    for (std::size_t v = 0; v < 256; ++v) sum[v] += Counts[i][v];
  }
  return sum;
}

const HalfCountsArray* BlockCounts::HalfOf(std::uint64_t i) const {
  if (i >= Halves.size() || i >= Grid.Blocks) return nullptr;
  std::uint64_t read = 0;
  for (const std::uint32_t c : Halves[i]) read += c;
  return read == Grid.Size(i) / 2 ? &Halves[i] : nullptr;
}

std::span<const std::uint8_t> BlockCounts::HeadOf(std::uint64_t i) const {
  if (i >= Grid.Blocks || i >= Counts.size() || Heads.size() < (i + 1) * kBlockHeadBytes) return {};
  const std::uint64_t size = std::min<std::uint64_t>(kBlockHeadBytes, Grid.Size(i));
  // A block the file no longer reached holds what was read of it: its
  // head only when all of it was read.
  std::uint64_t read = 0;
  for (const std::uint64_t c : Counts[i]) read += c;
  if (read < size) return {};
  return {Heads.data() + i * kBlockHeadBytes, static_cast<std::size_t>(size)};
}
