#include "Entropy.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using Counts = std::array<std::uint64_t, 256>;

Counts Filled(std::uint64_t each) {
  Counts counts{};
  counts.fill(each);
  return counts;
}

Counts Pair(int a, std::uint64_t ca, int b, std::uint64_t cb) {
  Counts counts{};
  counts[a] = ca;
  counts[b] = cb;
  return counts;
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct EntropyCase {
  std::string name;
  Counts counts;
  double bits;  // worked out by hand, see each case
};

void PrintTo(const EntropyCase& c, std::ostream* os) { *os << c.name; }

class ShannonEntropyTest : public ::testing::TestWithParam<EntropyCase> {};

TEST_P(ShannonEntropyTest, MatchesTheWorkedValue) {
  const double h = ShannonEntropy(GetParam().counts);
  EXPECT_FALSE(std::isnan(h));
  EXPECT_NEAR(h, GetParam().bits, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ShannonEntropyTest,
    ::testing::Values(
        EntropyCase{"Empty", Counts{}, 0.0},
        EntropyCase{"OneValue", Pair(65, 1000, 66, 0), 0.0},
        EntropyCase{"OneByte", Pair(0, 1, 1, 0), 0.0},
        EntropyCase{"HalfAndHalf", Pair(0, 512, 255, 512), 1.0},
        EntropyCase{"Uniform", Filled(1), 8.0},
        // 3/4 and 1/4: 2 - (3/4) log2 3.
        EntropyCase{"ThreeQuartersOneQuarter", Pair(1, 3, 2, 1), 2.0 - 0.75 * std::log2(3.0)},
        // Summing to 2^62, far past 2^53, where double sums lose whole counts.
        EntropyCase{"PastTwoToThe53", Pair(1, std::uint64_t{3} << 60, 2, std::uint64_t{1} << 60),
                    2.0 - 0.75 * std::log2(3.0)},
        // The sum is 256 * (2^64 - 1): it overflows 64 bits.
        EntropyCase{"EveryCountAtTheLimit", Filled(kMax), 8.0},
        EntropyCase{"TwoCountsAtTheLimit", Pair(7, kMax, 9, kMax), 1.0}),
    [](const auto& p) { return p.param.name; });

// One stray byte among 2^64 - 1: about 3.6e-18 bits, and never below zero
// however the rounding falls.
TEST(ShannonEntropy, NeverNegative) {
  const double h = ShannonEntropy(Pair(0, kMax, 1, 1));
  EXPECT_GE(h, 0.0);
  EXPECT_LT(h, 1e-16);
}

// Terms kept from table to table give the entropy to the last bit, also
// when counts share a slot (c and c + 1024) or come back after being pushed
// out.
TEST(ShannonEntropy, KeptTermsGiveTheSameBits) {
  Counts near{};
  for (std::size_t v = 0; v < 256; ++v) near[v] = 4000 + (v * 37) % 200;
  Counts shared = near;
  for (std::size_t v = 0; v < 256; v += 2) shared[v] += 1024;
  Counts skewed = Pair(3, kMax - 5, 200, 12345);
  skewed[9] = 2;
  const Counts tables[] = {near, shared, near, skewed, Filled(1), Filled(0), shared, Filled(4096), near};
  EntropyTerms terms;
  for (std::size_t t = 0; t < std::size(tables); ++t) {
    EXPECT_EQ(ShannonEntropy(tables[t], terms), ShannonEntropy(tables[t])) << "table " << t;
  }
}

}  // namespace
