#include "PairCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CountFile.h"
#include "PairTableDrain.h"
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
  for (const CountKernel kernel : SupportedKernels())
  for (const std::size_t piece : {1u, 7u, 8u, 9u, 64u, 5000u}) {
    SCOPED_TRACE(testing::Message() << KernelName(kernel) << ", pieces of " << piece);
    PairCounter counter(kernel);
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
      // Pairs of two values between runs, in every phase of the counter's
      // 32-byte steps: the bound it keeps over runs must still scan in time.
      {"alternation between runs", "abababababababababababab" + std::string(23, 'z')},
  };
  for (const Pattern& pattern : patterns) {
    std::string data;
    while (data.size() < 300000) data += pattern.Unit;
    data += Mixed(77);  // ends in other values, mid-word
    const std::vector<std::uint64_t> expected = NaivePairCounts(data);
    for (const CountKernel kernel : SupportedKernels())
    for (const std::size_t piece : {std::size_t{5}, std::size_t{4099}, data.size()}) {
      SCOPED_TRACE(testing::Message() << pattern.Name << ", " << KernelName(kernel) << ", pieces of " << piece);
      PairCounter counter(kernel);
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

// Every path on the kinds of data that take its branches: random bytes (no
// runs, every count small), prose (a few pairs very often), one value
// (runs only), and runs that begin and end at each offset around the
// counter's 32-byte steps and its runs' 8- and 64-byte steps; in one read
// and in reads of 33 bytes.
TEST(PairCounter, EveryPathEqualsANaiveCount) {
  std::mt19937_64 rng(29);
  std::string random(100003, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::string text;
  while (text.size() < 70001) text += "the pairs of a byte value and the next, counted for the digram; ";
  std::string edges;
  std::vector<std::size_t> runs;
  for (std::size_t run = 7; run <= 41; ++run) runs.push_back(run);
  // Runs around the AVX-512 path's 64-byte steps.
  for (const std::size_t run : {63, 64, 65, 66, 71, 72, 73, 127, 128, 129, 130, 200}) runs.push_back(run);
  for (const std::size_t run : runs) {
    for (std::size_t lead = 0; lead < 33; ++lead) {
      edges += std::string(lead, static_cast<char>('a' + lead % 3)) + std::string(run, static_cast<char>(run));
    }
  }
  struct Case {
    const char* Name;
    std::string Data;
  };
  const Case cases[] = {
      {"random", random},
      {"text", text},
      {"zeros", std::string(70001, '\0')},
      {"runs at every offset", edges},
      {"odd length", random.substr(0, 32 * 5 + 17)},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint64_t> expected = NaivePairCounts(c.Data);
    for (const CountKernel kernel : SupportedKernels()) {
      for (const std::size_t piece : {c.Data.size(), std::size_t{33}}) {
        SCOPED_TRACE(testing::Message() << c.Name << ", " << KernelName(kernel) << ", pieces of " << piece);
        PairCounter counter(kernel);
        for (std::size_t i = 0; i < c.Data.size(); i += piece) {
          counter.Add({reinterpret_cast<const std::uint8_t*>(c.Data.data()) + i, std::min(piece, c.Data.size() - i)});
        }
        EXPECT_EQ(counter.Counts(), expected);
        EXPECT_EQ(counter.ByteCounts(), NaiveByteCounts(c.Data));
      }
    }
  }
  // Short reads: every length up to past two steps, alone.
  for (const CountKernel kernel : SupportedKernels()) {
    for (std::size_t size = 0; size <= 70; ++size) {
      SCOPED_TRACE(testing::Message() << KernelName(kernel) << ", " << size << " bytes");
      const std::string data = edges.substr(size * 37 % 1000, size);
      PairCounter counter(kernel);
      counter.Add({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
      EXPECT_EQ(counter.Counts(), NaivePairCounts(data));
    }
  }
}

// Both scans of the 16-bit table leave the same table and totals and
// return the same bound: blocks with a large count at their first, middle
// or last entry move, blocks at the limit exactly stay.
TEST(PairTableDrain, BothScansAgree) {
  if (!KernelSupported(CountKernel::Avx512)) GTEST_SKIP() << "no AVX-512 on this processor";
  std::mt19937 rng(7);
  std::vector<std::uint16_t> table(kPairCount);
  for (std::uint16_t& count : table) count = static_cast<std::uint16_t>(rng() % 300);
  for (const std::size_t at : {std::size_t{0}, std::size_t{64 * 5 + 31}, std::size_t{64 * 9 + 63}, kPairCount - 1}) {
    table[at] = static_cast<std::uint16_t>(kPairDrainAbove + 1 + at % 50000);
  }
  table[64 * 20 + 3] = static_cast<std::uint16_t>(kPairDrainAbove);
  std::vector<std::uint16_t> wideTable = table;
  std::vector<std::uint64_t> totals(kPairCount, 1), wideTotals(kPairCount, 1);
  const std::uint32_t bound = DrainPairTable(table.data(), totals.data(), kPairCount);
  const std::uint32_t wideBound = DrainPairTableAvx512(wideTable.data(), wideTotals.data(), kPairCount);
  EXPECT_EQ(wideBound, bound);
  EXPECT_EQ(wideTable, table);
  EXPECT_EQ(wideTotals, totals);
  EXPECT_LE(bound, kPairDrainAbove);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(totals[64 * 9 + 63], 1u + kPairDrainAbove + 1 + (64 * 9 + 63) % 50000);
  EXPECT_EQ(table[64 * 20 + 3], kPairDrainAbove);
}

// The pairs of real files, counted by od and awk: prose, a library for
// another processor, and the prose compressed with xz (bytes like random
// ones), on every path and on two threads.
std::vector<std::uint64_t> PairsByAwk(const std::string& path) {
  std::vector<std::uint64_t> counts(kPairCount, 0);
  const std::string command = "od -An -v -tu1 -w1 '" + path +
                              "' | awk 'NR > 1 { c[p * 256 + $1]++ } { p = $1 } "
                              "END { for (k in c) print k, c[k] }'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return counts;
  }
  unsigned long long index = 0, count = 0;
  while (std::fscanf(pipe, "%llu %llu", &index, &count) == 2) {
    if (index < kPairCount) counts[index] = count;
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return counts;
}

TEST(PairCounter, RealFilesEqualOdAndAwk) {
  TempDir dir;
  const std::string prose = "/usr/share/common-licenses/GPL-3";
  const std::string compressed = dir / "GPL-3.xz";
  ASSERT_EQ(std::system(("xz -9 -c " + prose + " > '" + compressed + "'").c_str()), 0);
  for (const std::string& path : {prose, std::string("/usr/aarch64-linux-gnu/lib/libgcc_s.so.1"), compressed}) {
    const std::vector<std::uint64_t> expected = PairsByAwk(path);
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](std::uint64_t n) { return n > 0; }), 100) << path;
    for (const CountKernel kernel : SupportedKernels()) {
      SCOPED_TRACE(testing::Message() << path << ", " << KernelName(kernel));
      CountRequest request;
      request.Path = path;
      request.Pairs = true;
      request.Kernel = kernel;
      request.Threads = 2;
      CountResult result;
      ASSERT_EQ(CountFile(request, result), CountStatus::Done);
      EXPECT_EQ(result.Pairs, expected);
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
