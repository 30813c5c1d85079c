#include "ByteCounter.h"

#include "CountKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Counts = std::array<std::uint64_t, 256>;

Counts Reference(std::span<const std::uint8_t> data) {
  Counts counts{};
  for (const std::uint8_t b : data) ++counts[b];
  return counts;
}

enum class Kind { Random, Zero, Text, BrokenRuns, LongRuns, TwoValues };

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::Random: return "Random";
    case Kind::Zero: return "Zero";
    case Kind::Text: return "Text";
    case Kind::BrokenRuns: return "BrokenRuns";
    case Kind::LongRuns: return "LongRuns";
    case Kind::TwoValues: return "TwoValues";
  }
  return "?";
}

void PrintTo(Kind kind, std::ostream* os) { *os << KindName(kind); }

// Data that drives the kernel down each of its paths: no runs at all, one
// endless run, text, runs of one value broken by a stray byte at odd offsets
// (so a run ends inside a word), long runs that change value, and words that
// look almost like runs.
std::vector<std::uint8_t> MakeData(Kind kind, std::size_t size, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> data(size);
  switch (kind) {
    case Kind::Random:
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      break;
    case Kind::Zero:
      break;
    case Kind::Text: {
      static constexpr std::string_view kWords[] = {"the ", "byte ", "histogram\r\n", "of ", "a ", "file, ",
                                                     "Vistrel ", "counts ", "\t", "0123 "};
      std::size_t i = 0;
      while (i < size) {
        for (const char c : kWords[rng() % std::size(kWords)]) {
          if (i == size) break;
          data[i++] = static_cast<std::uint8_t>(c);
        }
      }
      break;
    }
    case Kind::BrokenRuns:
      for (std::size_t i = 0; i < size;) {
        const std::uint8_t value = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
        const std::size_t run = 1 + rng() % 41;
        for (std::size_t j = 0; j < run && i < size; ++j) data[i++] = value;
        if (i < size) data[i++] = static_cast<std::uint8_t>(value ^ (1 + rng() % 255));
      }
      break;
    case Kind::LongRuns:
      for (std::size_t i = 0; i < size;) {
        const std::uint8_t value = static_cast<std::uint8_t>(rng());
        const std::size_t run = 500 + rng() % 5000;
        for (std::size_t j = 0; j < run && i < size; ++j) data[i++] = value;
      }
      break;
    case Kind::TwoValues:
      // Mostly one value, with the other at a random place in most words.
      for (auto& b : data) b = rng() % 9 == 0 ? 0xFF : 0xFE;
      break;
  }
  return data;
}

constexpr Kind kAllKinds[] = {Kind::Random, Kind::Zero,     Kind::Text,
                              Kind::BrokenRuns, Kind::LongRuns, Kind::TwoValues};

// Every kernel this CPU runs, on every kind of data.
class ByteCounterKinds : public ::testing::TestWithParam<std::tuple<CountKernel, Kind>> {
 protected:
  CountKernel Kernel() const { return std::get<0>(GetParam()); }
  Kind DataKind() const { return std::get<1>(GetParam()); }
};

// Every length up to a few words at every alignment: covers the byte-wise
// tail, a lone word, and words that start a run but end the buffer.
TEST_P(ByteCounterKinds, MatchesReferenceForShortBuffersAtAnyAlignment) {
  const std::vector<std::uint8_t> data = MakeData(DataKind(), 64);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; length <= 40; ++length) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      const std::span<const std::uint8_t> piece(data.data() + offset, length);
      ByteCounter counter(Kernel());
      counter.Add(piece);
      EXPECT_EQ(counter.Counts(), Reference(piece));
      EXPECT_EQ(counter.Size(), length);
    }
  }
}

TEST_P(ByteCounterKinds, ManySmallPiecesCountLikeOnePiece) {
  const std::vector<std::uint8_t> data = MakeData(DataKind(), 1 << 20);
  const Counts expected = Reference(data);

  ByteCounter whole(Kernel());
  whole.Add(data);
  EXPECT_EQ(whole.Counts(), expected);

  ByteCounter pieces(Kernel());
  std::mt19937 rng(7);
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>(data.size() - at, rng() % 100);
    pieces.Add({data.data() + at, n});
    at += n;
  }
  EXPECT_EQ(pieces.Size(), data.size());
  EXPECT_EQ(pieces.Counts(), expected);
}

// Lowering the merge interval makes the counter merge hundreds of times,
// also in the middle of runs and of buffers.
TEST_P(ByteCounterKinds, FrequentMergesLoseNothing) {
  const std::vector<std::uint8_t> data = MakeData(DataKind(), 8'000, 3);
  const Counts expected = Reference(data);
  for (const std::uint64_t every : {0ULL, 9ULL, 16ULL, 17ULL, 24ULL, 1000ULL, 4096ULL}) {
    SCOPED_TRACE(every);
    ByteCounter counter(Kernel(), every);
    for (std::size_t at = 0; at < data.size(); at += 1021) {
      counter.Add({data.data() + at, std::min<std::size_t>(1021, data.size() - at)});
    }
    EXPECT_EQ(counter.Counts(), expected);
  }
}

// Sizes around the wide kernel's 64-byte loads and 512-byte stream blocks
// (a stream fills after about 2 KiB of evenly spread bytes, after 512 of
// one quarter), each at starts that are not aligned to anything.
TEST_P(ByteCounterKinds, MatchesReferenceAroundBlockSizes) {
  const std::vector<std::uint8_t> data = MakeData(DataKind(), 20'000, 5);
  for (const std::size_t length : {0, 1, 63, 64, 65, 127, 511, 512, 513, 1023, 2047, 2048, 2049, 4103, 6244, 16'411}) {
    for (const std::size_t offset : {0, 1, 7, 13, 63}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      const std::span<const std::uint8_t> piece(data.data() + offset, length);
      ByteCounter counter(Kernel());
      counter.Add(piece);
      EXPECT_EQ(counter.Counts(), Reference(piece));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Data, ByteCounterKinds,
                         ::testing::Combine(::testing::ValuesIn(SupportedKernels()), ::testing::ValuesIn(kAllKinds)),
                         [](const auto& p) {
                           return std::string(KernelName(std::get<0>(p.param))) + "_" + KindName(std::get<1>(p.param));
                         });

TEST(ByteCounter, StartsEmpty) {
  for (const CountKernel kernel : SupportedKernels()) {
    SCOPED_TRACE(KernelName(kernel));
    ByteCounter counter(kernel);
    EXPECT_EQ(counter.Counts(), Counts{});
    EXPECT_EQ(counter.Size(), 0u);
    counter.Add({});
    EXPECT_EQ(counter.Counts(), Counts{});
  }
}

// Reading the counts part-way must neither lose nor repeat what the lanes
// held at that moment.
TEST(ByteCounter, CountsCanBeTakenPartWay) {
  const std::vector<std::uint8_t> data = MakeData(Kind::BrokenRuns, 10'000);
  for (const CountKernel kernel : SupportedKernels()) {
    SCOPED_TRACE(KernelName(kernel));
    ByteCounter counter(kernel);
    counter.Add({data.data(), 5001});
    EXPECT_EQ(counter.Counts(), Reference({data.data(), 5001}));
    EXPECT_EQ(counter.Counts(), Reference({data.data(), 5001}));
    counter.Add({data.data() + 5001, data.size() - 5001});
    EXPECT_EQ(counter.Counts(), Reference(data));
    EXPECT_EQ(counter.Size(), data.size());
  }
}

// Every byte value in every position of a word, so no byte is skipped or
// taken from the wrong shift or table.
TEST(ByteCounter, EveryValueInEveryPosition) {
  std::vector<std::uint8_t> data;
  for (int lane = 0; lane < 8; ++lane) {
    for (int v = 0; v < 256; ++v) {
      std::array<std::uint8_t, 8> word{};
      word.fill(static_cast<std::uint8_t>(v + 1));
      word[lane] = static_cast<std::uint8_t>(v);
      data.insert(data.end(), word.begin(), word.end());
    }
  }
  for (const CountKernel kernel : SupportedKernels()) {
    SCOPED_TRACE(KernelName(kernel));
    ByteCounter counter(kernel);
    counter.Add(data);
    EXPECT_EQ(counter.Counts(), Reference(data));
  }
}

// Every kernel counts data as the naive count does, whole and in pieces of
// piece bytes.
void ExpectEveryKernelCountsAsReference(const std::vector<std::uint8_t>& data, std::size_t piece) {
  const Counts expected = Reference(data);
  for (const CountKernel kernel : SupportedKernels()) {
    SCOPED_TRACE(KernelName(kernel));
    ByteCounter whole(kernel);
    whole.Add(data);
    EXPECT_EQ(whole.Counts(), expected);
    ByteCounter pieces(kernel);
    for (std::size_t at = 0; at < data.size(); at += piece) {
      pieces.Add({data.data() + at, std::min(piece, data.size() - at)});
    }
    EXPECT_EQ(pieces.Counts(), expected);
  }
}

// Two values taking turns are not a run of one value, and make one pair of
// bytes far more often than a 16-bit count holds: the pair table must be
// merged in time, also when the pattern changes, shifts by a byte or comes
// in pieces that end mid-pair.
TEST(ByteCounter, OnePairRepeatedPastASixteenBitCount) {
  std::vector<std::uint8_t> data;
  std::mt19937 rng(11);
  for (const std::size_t length : {std::size_t{300'001}, std::size_t{70'000}, std::size_t{1'000'003}}) {
    const auto a = static_cast<std::uint8_t>(rng()), b = static_cast<std::uint8_t>(a + 1 + rng() % 255);
    for (std::size_t i = 0; i < length; ++i) data.push_back(i % 2 ? b : a);
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<std::uint8_t>(rng()));
  }
  ExpectEveryKernelCountsAsReference(data, 65'537);
}

// The pair table's room is reckoned for its halves apart (second byte below
// 128 or not): one pair repeated past a 16-bit count, with its second byte
// at either edge of either half, among random bytes that fill both halves,
// must reach the merge in time whichever half it lies in.
TEST(ByteCounter, APairRepeatedPastASixteenBitCountInEitherHalfOfThePairTable) {
  struct Case {
    std::uint8_t First, Second;
  };
  for (const Case c : {Case{0x41, 0x00}, Case{0x41, 0x7F}, Case{0x41, 0x80}, Case{0x41, 0xFF}, Case{0xC3, 0x7F},
                       Case{0xC3, 0x80}}) {
    SCOPED_TRACE(testing::Message() << "pair " << int{c.First} << ", " << int{c.Second});
    std::mt19937 rng(c.First * 256u + c.Second);
    std::vector<std::uint8_t> data(40'000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (int i = 0; i < 150'000; ++i) {
      data.push_back(c.First);
      data.push_back(c.Second);
    }
    for (int i = 0; i < 40'000; ++i) data.push_back(static_cast<std::uint8_t>(rng()));
    ExpectEveryKernelCountsAsReference(data, 4'096);
  }
}

// This machine class has the wide kernel; a build that silently lost it
// (a failed CPU check, a wrong target attribute) would pass every other
// test on the scalar one.
TEST(CountKernel, NamesAndTheDefaultIsTheFastestSupported) {
  for (const CountKernel kernel : {CountKernel::Scalar, CountKernel::Avx2, CountKernel::Avx512}) {
    EXPECT_EQ(ParseKernel(KernelName(kernel)), kernel);
  }
  EXPECT_EQ(ParseKernel("AVX512"), std::nullopt);
  EXPECT_EQ(ParseKernel(""), std::nullopt);
  EXPECT_TRUE(KernelSupported(CountKernel::Scalar));
  if (std::getenv("VISTREL_KERNEL") == nullptr) {
    EXPECT_EQ(DefaultKernel(), SupportedKernels().back());
    EXPECT_EQ(ByteCounter().Kernel(), DefaultKernel());
  }
  if (__builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("gfni") &&
      __builtin_cpu_supports("avx512vpopcntdq")) {
    EXPECT_TRUE(KernelSupported(CountKernel::Avx512));
  }
}

}  // namespace
