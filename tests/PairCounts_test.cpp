#include "PairCounts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CountFile.h"
#include "TempDir.h"

namespace {

std::vector<std::uint64_t> NaivePairCounts(const std::string& data) {
  std::vector<std::uint64_t> counts(kPairCount, 0);
  for (std::size_t i = 1; i < data.size(); ++i) {
    ++counts[PairIndex(static_cast<std::uint8_t>(data[i - 1]), static_cast<std::uint8_t>(data[i]))];
  }
  return counts;
}

std::array<std::uint64_t, 256> NaiveByteCounts(const std::string& data) {
  std::array<std::uint64_t, 256> counts{};
  for (const char c : data) ++counts[static_cast<std::uint8_t>(c)];
  return counts;
}

// Varied bytes with runs of one value in between, which the counter
// measures in a register: runs of every length around a word, ended by
// another value or by the end of a read.
std::string Mixed(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < size;) {
    x = x * 1664525 + 1013904223;
    if (x >> 30 == 0) {
      const std::size_t run = std::min<std::size_t>(size - i, (x >> 8) % 40);
      for (std::size_t k = 0; k < run; ++k) data[i + k] = static_cast<char>(x >> 20);
      i += run;
    } else {
      data[i++] = static_cast<char>(x >> 24);
    }
  }
  return data;
}

TEST(PairCounter, EqualsANaiveCountInAnyReads) {
  const std::string data = Mixed(5000);
  for (const std::size_t piece : {1u, 7u, 8u, 9u, 64u, 5000u}) {
    SCOPED_TRACE(piece);
    PairCounter counter;
    for (std::size_t i = 0; i < data.size(); i += piece) {
      const std::size_t n = std::min(piece, data.size() - i);
      counter.Add({reinterpret_cast<const std::uint8_t*>(data.data()) + i, n});
    }
    EXPECT_EQ(counter.Counts(), NaivePairCounts(data));
    EXPECT_EQ(counter.ByteCounts(), NaiveByteCounts(data));
    EXPECT_EQ(counter.Size(), data.size());
  }
}

// The counter keeps 16-bit counts and moves them out before they could
// wrap: pairs repeated far past 65535, in patterns that its runs of one
// value do not take (a period of two or three, runs just short of a word)
// and in runs that end anywhere, added in large and in small pieces.
TEST(PairCounter, CountsPastSixteenBitsInAnyPattern) {
  struct Pattern {
    const char* Name;
    std::string Unit;
  };
  const Pattern patterns[] = {
      {"period two", "ab"},
      {"period three", "abc"},
      {"runs of eight", "xyyyyyyyy"},
      {"runs of nine and one", "zzzzzzzzzq"},
      {"one value", "\x7f"},
      {"text", "the byte count of the file, "},
  };
  for (const Pattern& pattern : patterns) {
    std::string data;
    while (data.size() < 300000) data += pattern.Unit;
    data += Mixed(77);  // ends in other values, mid-word
    const std::vector<std::uint64_t> expected = NaivePairCounts(data);
    for (const std::size_t piece : {std::size_t{5}, std::size_t{4099}, data.size()}) {
      SCOPED_TRACE(testing::Message() << pattern.Name << ", pieces of " << piece);
      PairCounter counter;
      for (std::size_t i = 0; i < data.size(); i += piece) {
        counter.Add({reinterpret_cast<const std::uint8_t*>(data.data()) + i, std::min(piece, data.size() - i)});
      }
      EXPECT_EQ(counter.Counts(), expected);
      EXPECT_EQ(counter.ByteCounts(), NaiveByteCounts(data));
    }
  }
}

// Pair counts of a count equal a naive count whatever the size (empty, one
// and two bytes, a read +-1, sizes that do not divide by the threads), on
// 1 to 4 threads, with or without a map, whose blocks split the range
// differently: the pairs across the seams between the threads' ranges are
// counted once.
TEST(PairCounter, CountFileEqualsANaiveCount) {
  TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, kCountReadSize - 1, kCountReadSize,
                                 kCountReadSize + 1, 3 * kCountReadSize + 2, 4 * kCountReadSize + 3}) {
    const std::string data = Mixed(size);
    const std::vector<std::uint64_t> expected = NaivePairCounts(data);
    CountRequest request;
    request.Path = dir.Write("data", data);
    request.Pairs = true;
    for (const std::uint32_t map : {0u, 7u}) {
      for (const int threads : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "size " << size << ", map " << map << ", threads " << threads);
        request.Threads = threads;
        request.MapBlocks = map;
        CountResult result;
        ASSERT_EQ(CountFile(request, result), CountStatus::Done);
        EXPECT_EQ(result.Pairs, expected);
        // Without a map the bytes' counts come from the pairs.
        EXPECT_EQ(result.Histogram.Counts, NaiveByteCounts(data));
        EXPECT_EQ(result.Histogram.Total, static_cast<std::int64_t>(size));
      }
    }
  }
}

TEST(PairCounter, CountFileCountsOnlyWhenAsked) {
  TempDir dir;
  CountRequest request;
  request.Path = dir.Write("data", "abc");
  CountResult result;
  ASSERT_EQ(CountFile(request, result), CountStatus::Done);
  EXPECT_TRUE(result.Pairs.empty());
}

}  // namespace
