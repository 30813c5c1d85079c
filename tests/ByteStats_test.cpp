#include "ByteStats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// A histogram with the given (value, count) pairs and the rest zero; Total
// is the sum of the counts.
ByteHistogram Histogram(std::initializer_list<std::pair<int, std::uint64_t>> counts) {
  ByteHistogram histogram;
  for (const auto& [value, count] : counts) {
    histogram.Counts[value] = count;
    histogram.Total += static_cast<std::int64_t>(count);
  }
  return histogram;
}

struct PeakCase {
  std::string name;
  ByteHistogram histogram;
  int peakFrom0;
  int peakFrom1;
};

void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class FindPeakTest : public ::testing::TestWithParam<PeakCase> {};

TEST_P(FindPeakTest, PicksTheFirstLargestCount) {
  const PeakCase& c = GetParam();
  EXPECT_EQ(FindPeak(c.histogram, 0), c.peakFrom0);
  EXPECT_EQ(FindPeak(c.histogram, 1), c.peakFrom1);
  EXPECT_EQ(PeakCount(c.histogram, false), c.histogram.Counts[c.peakFrom0]);
  EXPECT_EQ(PeakCount(c.histogram, true), c.histogram.Counts[c.peakFrom1]);
}

INSTANTIATE_TEST_SUITE_P(
    Histograms, FindPeakTest,
    ::testing::Values(PeakCase{"AllZero", {}, 0, 1},
                      PeakCase{"TieKeepsTheSmallerValue", Histogram({{7, 50}, {200, 50}, {100, 49}}), 7, 7},
                      PeakCase{"ZeroIsTallest", Histogram({{0, 900}, {5, 60}, {6, 40}}), 0, 5},
                      PeakCase{"OnlyZero", Histogram({{0, 10}}), 0, 1},
                      PeakCase{"ZeroTiesWithOne", Histogram({{0, 10}, {1, 10}}), 0, 1},
                      PeakCase{"LastValue", Histogram({{254, 1}, {255, 2}}), 255, 255},
                      // Compared as 32-bit numbers 2^32 would be 0 and lose to 5.
                      PeakCase{"BeyondThirtyTwoBits", Histogram({{3, std::uint64_t{1} << 32}, {4, 5}}), 3, 3}),
    [](const auto& p) { return p.param.name; });

struct DensityCase {
  std::string name;
  ByteHistogram histogram;
  double density;
};

void PrintTo(const DensityCase& c, std::ostream* os) { *os << c.name; }

class CalcDensityTest : public ::testing::TestWithParam<DensityCase> {};

// The cases are exact in binary, so the figure must come out exactly.
TEST_P(CalcDensityTest, IsTheMeanBarHeightInPercent) {
  EXPECT_EQ(CalcDensity(GetParam().histogram), GetParam().density);
}

ByteHistogram AllEqual() {
  ByteHistogram histogram;
  histogram.Counts.fill(3);
  histogram.Total = 768;
  return histogram;
}

INSTANTIATE_TEST_SUITE_P(
    Histograms, CalcDensityTest,
    ::testing::Values(DensityCase{"AllZero", {}, 0.0},
                      DensityCase{"OneRepeatedByte", Histogram({{65, 1 << 20}}), 0.390625},
                      DensityCase{"OneRepeatedZero", Histogram({{0, 12345}}), 0.390625},
                      DensityCase{"HalfHeightBar", Histogram({{0, 2}, {1, 1}}), 0.5859375},
                      DensityCase{"AllEqual", AllEqual(), 100.0},
                      DensityCase{"Beyond32Bits", Histogram({{9, std::uint64_t{1} << 33}, {10, std::uint64_t{1} << 32}}),
                                  0.5859375}),
    [](const auto& p) { return p.param.name; });

// Value 0 always takes part in the density: with a mostly-zero file the
// other bars are short against it.
TEST(CalcDensity, ScalesByTheTallestBarIncludingZero) {
  const ByteHistogram histogram = Histogram({{0, 900}, {'a', 60}, {'b', 40}});
  EXPECT_NEAR(CalcDensity(histogram), (100.0 + 60.0 / 9 + 40.0 / 9) / 256, 1e-12);
}

// Heights that are not exact in binary still add up to the mean height.
TEST(CalcDensity, ThirdsAddUpToTheMean) {
  ByteHistogram histogram;
  histogram.Counts.fill(1);
  histogram.Counts[17] = 3;
  // 255 bars of a third and one full bar: (255 * 100 / 3 + 100) / 256.
  EXPECT_NEAR(CalcDensity(histogram), 8600.0 / 256, 1e-10);
}

}  // namespace
