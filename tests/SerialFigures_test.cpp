#include "SerialFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CountFile.h"
#include "CountKernel.h"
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

// ent's figures straight from their definitions, one byte at a time.
SerialFigures Naive(const std::vector<std::uint8_t>& bytes) {
  SerialFigures figures;
  for (std::size_t g = 0; g + 6 <= bytes.size(); g += 6) {
    const std::uint64_t x = std::uint64_t{bytes[g]} << 16 | std::uint64_t{bytes[g + 1]} << 8 | bytes[g + 2];
    const std::uint64_t y = std::uint64_t{bytes[g + 3]} << 16 | std::uint64_t{bytes[g + 4]} << 8 | bytes[g + 5];
    ++figures.Groups;
    if (x * x + y * y <= std::uint64_t{0xFFFFFF} * 0xFFFFFF) ++figures.Inside;
  }
  if (figures.Groups > 0) {
    figures.MonteCarloPi = 4.0 * (static_cast<double>(figures.Inside) / static_cast<double>(figures.Groups));
  }
  if (bytes.empty()) return figures;
  __extension__ using Signed = __int128;
  Signed t1 = 0, t2 = 0, t3 = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    t1 += Signed{bytes[i]} * bytes[(i + 1) % bytes.size()];
    t2 += bytes[i];
    t3 += Signed{bytes[i]} * bytes[i];
  }
  const auto n = static_cast<Signed>(bytes.size());
  const auto numerator = static_cast<long double>(n * t1 - t2 * t2);
  const auto denominator = static_cast<long double>(n * t3 - t2 * t2);
  if (denominator != 0) figures.SerialCorrelation = static_cast<double>(numerator / denominator);
  return figures;
}

// Every kernel's loops (the portable ones and the AVX2 ones) against the
// definitions: lengths around the vector steps and the 64 KiB stretches of
// 32-bit sums, bytes of 255 that fill the sums most, points on and off the
// circle, and the bytes added in uneven pieces.
TEST(SerialFigures, EveryKernelMatchesTheDefinitions) {
  std::mt19937 rng(5);
  auto random = [&](std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
  };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
  for (std::size_t n = 0; n <= 70; ++n) cases.emplace_back("random " + std::to_string(n), random(n));
  for (const std::size_t n : {65'535u, 65'536u, 65'537u, 2 * 65'536u + 33u, 300'007u}) {
    cases.emplace_back("random " + std::to_string(n), random(n));
    cases.emplace_back("all 255, " + std::to_string(n), std::vector<std::uint8_t>(n, 255));
  }
  std::vector<std::uint8_t> circle;
  for (int i = 0; i < 2000; ++i) {
    // (0, 2^24 - 1) on the circle, (2^24 - 1, 1) just outside, (1, 1) inside.
    const int k = i % 3;
    const std::vector<std::uint8_t> group = k == 0   ? Bytes({0, 0, 0, 255, 255, 255})
                                            : k == 1 ? Bytes({255, 255, 255, 0, 0, 1})
                                                     : Bytes({0, 0, 1, 0, 0, 1});
    circle.insert(circle.end(), group.begin(), group.end());
  }
  cases.emplace_back("circle", circle);
  cases.emplace_back("text", Text(100'001));

  for (const CountKernel kernel : SupportedKernels()) {
    for (const auto& [name, bytes] : cases) {
      SCOPED_TRACE(testing::Message() << KernelName(kernel) << ", " << name);
      const SerialFigures expected = Naive(bytes);
      SerialAccumulator whole(0, kernel), pieces(0, kernel);
      whole.Add(bytes);
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + rng() % 9000);
        pieces.Add({bytes.data() + at, n});
        at += n;
      }
      for (const SerialFigures& got : {whole.Figures(), pieces.Figures()}) {
        EXPECT_EQ(got.Groups, expected.Groups);
        EXPECT_EQ(got.Inside, expected.Inside);
        EXPECT_EQ(got.MonteCarloPi, expected.MonteCarloPi);
        EXPECT_EQ(got.SerialCorrelation, expected.SerialCorrelation);
      }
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
