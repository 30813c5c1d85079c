#include "SerialFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CountFile.h"
#include "TempDir.h"

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (const int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// x = x * 1103515245 + 12345 mod 2^31, each byte bits 16..23 of x.
std::vector<std::uint8_t> Lcg(std::size_t n) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = (x * 1103515245 + 12345) % (std::uint64_t{1} << 31);
    bytes.push_back(static_cast<std::uint8_t>((x >> 16) & 0xFF));
  }
  return bytes;
}

std::vector<std::uint8_t> Text(std::size_t n) {
  const std::string line = "The quick brown fox jumps over the lazy dog.\n";
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(line[i % line.size()]));
  return bytes;
}

SerialFigures Whole(const std::vector<std::uint8_t>& bytes) {
  SerialAccumulator accumulator;
  accumulator.Add(bytes);
  return accumulator.Figures();
}

struct Known {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  std::optional<double> Correlation;
  std::optional<double> Pi;
  std::uint64_t Groups;
};

// Worked by hand for the short inputs. The long ones were computed by a
// Python script of their own (exact fractions, ent's formulas) and agree
// with `ent -t` (lcg: 0.003566 and 3.157137; text: -0.094363 and 4.000000).
TEST(SerialFigures, EqualValuesComputedIndependently) {
  const std::vector<Known> cases = {
      {"empty", {}, std::nullopt, std::nullopt, 0},
      {"one byte", Bytes({7}), std::nullopt, std::nullopt, 0},
      {"all equal", std::vector<std::uint8_t>(100, 0x41), std::nullopt, 4.0, 16},
      // t1 = 1*2 + 2*3 + 3*1 = 11, t2 = 6, t3 = 14: (33 - 36) / (42 - 36).
      {"1 2 3", Bytes({1, 2, 3}), -0.5, std::nullopt, 0},
      // t1 = 2 * 255^2 (the wrap 255 * 0 adds nothing), t2 = 765,
      // t3 = 3 * 255^2: 195075 / 585225. The point (0, 2^24 - 1) lies on
      // the circle, which counts as inside.
      {"on the circle", Bytes({0, 0, 0, 255, 255, 255}), 1.0 / 3, 4.0, 1},
      // (2^24 - 1, 2^24 - 1) is outside; the seventh byte starts a group
      // that never completes. t1 = 5 * 255^2 + 255 + 255 (the wrap),
      // t2 = 1531, t3 = 6 * 255^2 + 1: -64516 / 387096.
      {"corner", Bytes({255, 255, 255, 255, 255, 255, 1}), -1.0 / 6, 0.0, 1},
      {"lcg", Lcg(100003), 0.003565706338, 3.157136857262855, 16667},
      {"text", Text(5000), -0.094363152982, 4.0, 833},
  };
  for (const Known& c : cases) {
    SCOPED_TRACE(c.Name);
    const SerialFigures figures = Whole(c.Bytes);
    EXPECT_EQ(figures.Groups, c.Groups);
    ASSERT_EQ(figures.MonteCarloPi.has_value(), c.Pi.has_value());
    if (c.Pi) {
      EXPECT_DOUBLE_EQ(*figures.MonteCarloPi, *c.Pi);
    }
    ASSERT_EQ(figures.SerialCorrelation.has_value(), c.Correlation.has_value());
    if (c.Correlation) {
      EXPECT_NEAR(*figures.SerialCorrelation, *c.Correlation, 1e-11);
    }
  }
}

TEST(SerialFigures, PiErrorIsInPercentOfPi) {
  EXPECT_DOUBLE_EQ(MonteCarloPiError(M_PI), 0.0);
  EXPECT_NEAR(MonteCarloPiError(3.157136857262855), 0.49, 0.005);
  EXPECT_NEAR(MonteCarloPiError(4.0), 27.32, 0.005);
}

// Pieces joined in order give the figures of the whole, wherever the cuts
// fall in the 6-byte groups, also pieces shorter than a group and empty ones.
TEST(SerialFigures, PiecesJoinedGiveTheWhole) {
  const std::vector<std::uint8_t> bytes = Lcg(40);
  const SerialFigures whole = Whole(bytes);
  for (std::size_t a = 0; a <= bytes.size(); ++a) {
    for (std::size_t b = a; b <= bytes.size(); b += 1 + b % 3) {
      SCOPED_TRACE(testing::Message() << "cuts at " << a << " and " << b);
      SerialAccumulator first(0), second(a), third(b);
      first.Add({bytes.data(), a});
      second.Add({bytes.data() + a, b - a});
      // The third piece in two reads, as a thread reads its range.
      const std::size_t middle = b + (bytes.size() - b) / 2;
      third.Add({bytes.data() + b, middle - b});
      third.Add({bytes.data() + middle, bytes.size() - middle});
      first.Append(second);
      first.Append(third);
      const SerialFigures joined = first.Figures();
      EXPECT_EQ(joined.Groups, whole.Groups);
      EXPECT_EQ(joined.Inside, whole.Inside);
      EXPECT_EQ(joined.SerialCorrelation, whole.SerialCorrelation);
    }
  }
}

// A count asked for the figures gives those of the bytes of its range on
// any number of threads; a count not asked gives none.
TEST(SerialFigures, CountFileTakesThemOnAnyThreads) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = Lcg(3 * kCountReadSize + 5);
  CountRequest request;
  request.Path = dir.Write("lcg", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  CountResult result;
  ASSERT_EQ(CountFile(request, result), CountStatus::Done);
  EXPECT_FALSE(result.Serial);
  request.Serial = true;
  for (const std::uint64_t offset : {0u, 7u}) {
    const std::vector<std::uint8_t> range(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    const SerialFigures expected = Whole(range);
    request.Offset = offset;
    for (const std::uint32_t map : {0u, 5u}) {
      for (const int threads : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset << ", map " << map << ", threads " << threads);
        request.Threads = threads;
        request.MapBlocks = map;
        ASSERT_EQ(CountFile(request, result), CountStatus::Done);
        ASSERT_TRUE(result.Serial);
        EXPECT_EQ(result.Serial->Groups, expected.Groups);
        EXPECT_EQ(result.Serial->Inside, expected.Inside);
        EXPECT_EQ(result.Serial->SerialCorrelation, expected.SerialCorrelation);
      }
    }
  }
}

}  // namespace
