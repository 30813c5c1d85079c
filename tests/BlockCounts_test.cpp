#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BlockCounts.h"

namespace {

// Exactly N blocks whenever the range holds N bytes, block i covering
// floor(i * L / N) up to floor((i + 1) * L / N); one a byte when it is
// shorter.
TEST(BlockGrid, CutsExactlyTheBlocksAskedFor) {
  struct Case {
    std::uint64_t length, asked, blocks;
    std::vector<std::uint64_t> starts;  // the first few block starts
  };
  const Case cases[] = {
      {9, 4, 4, {0, 2, 4, 6}},
      {1'000'000, 999'999, 999'999, {0, 1, 2, 3}},
      {1'000'000, 1'000'000, 1'000'000, {0, 1, 2}},
      {3, 10, 3, {0, 1, 2}},
      {10, 3, 3, {0, 3, 6}},
      {5, 1, 1, {0}},
      {0, 4, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes in " << c.asked);
    const BlockGrid grid = BlockGrid::For(c.length, c.asked);
    ASSERT_EQ(grid.Blocks, c.blocks);
    for (std::size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(grid.Begin(i), c.starts[i]);
    EXPECT_EQ(grid.Begin(grid.Blocks), c.length);
  }
  // The last block of 1,000,000 bytes in 999,999 is the one of two bytes.
  const BlockGrid grid = BlockGrid::For(1'000'000, 999'999);
  EXPECT_EQ(grid.Size(999'998), 2u);
  EXPECT_EQ(grid.Size(999'997), 1u);
}

TEST(BlockGrid, EveryOffsetFindsTheBlockThatHoldsIt) {
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  for (const BlockGrid grid : {BlockGrid::For(9, 4), BlockGrid::For(10'007, 97), BlockGrid::For(kHuge + 12345, 999'983),
                               BlockGrid::For(~std::uint64_t{0}, 4096)}) {
    SCOPED_TRACE(testing::Message() << grid.Length << " in " << grid.Blocks);
    std::uint64_t previous = 0;
    for (const std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, grid.Blocks / 2, grid.Blocks - 2, grid.Blocks - 1}) {
      const std::uint64_t begin = grid.Begin(i);
      EXPECT_GE(begin, previous);
      previous = begin;
      EXPECT_EQ(grid.IndexOf(begin), i);
      EXPECT_EQ(grid.IndexOf(grid.End(i) - 1), i);
      // Sizes differ by at most one byte.
      EXPECT_LE(grid.Size(i) - grid.Length / grid.Blocks, 1u);
    }
    EXPECT_EQ(grid.End(grid.Blocks - 1), grid.Length);
  }
}

}  // namespace
