#include "VectorLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Numbers as the callers pass them: counts and products of counts from 1
// up past 2^60, shares below 1, zeros (which add nothing) and, once in a
// while, a negative number (which adds nothing either).
std::vector<double> Numbers(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> x;
  for (std::size_t i = 0; i < n; ++i) {
    switch (rng() % 6) {
      case 0: x.push_back(0); break;
      case 1: x.push_back(static_cast<double>(rng() >> (rng() % 64)) + 1); break;
      case 2:
        x.push_back(std::ldexp(static_cast<double>(rng() >> 11), -53 - static_cast<int>(rng() % 30)));
        break;
      case 3: x.push_back(-1.5); break;
      default: x.push_back(static_cast<double>(rng() % 1000000 + 1) * static_cast<double>(rng() % 1000000 + 1));
    }
  }
  return x;
}

double NaiveSum(const std::vector<double>& x, bool two) {
  long double sum = 0;
  for (const double v : x) {
    if (v <= 0) continue;
    const long double w = v;
    sum += w * (two ? std::log2(w) : std::log(w));
  }
  return static_cast<double>(sum);
}

double Magnitude(const std::vector<double>& x, bool two) {
  double sum = 0;
  for (const double v : x) {
    if (v > 0) sum += std::fabs(v * (two ? std::log2(v) : std::log(v)));
  }
  return sum;
}

// Every width this CPU runs gives the sum a naive loop gives, to a few
// units in the last place of the size of its terms, for every length up to
// a few vectors (so every remainder past the widest one).
TEST(VectorLog, EveryWidthSumsAsANaiveLoop) {
  for (const LogWidth width : SupportedLogWidths()) {
    SCOPED_TRACE(std::string(LogWidthName(width)));
    for (std::size_t n = 0; n <= 35; ++n) {
      const std::vector<double> x = Numbers(n, n);
      for (const bool two : {false, true}) {
        const double got = two ? SumXLog2X(x.data(), n, width) : SumXLogX(x.data(), n, width);
        EXPECT_NEAR(got, NaiveSum(x, two), 1e-15 * Magnitude(x, two) + 1e-300) << "n " << n << " two " << two;
      }
    }
  }
}

// The sums over pairs of counts agree with a naive loop on every width,
// counts of zero (held by one side, by both, by neither, by whole runs of
// values) and counts up to 2^52 among them.
TEST(VectorLog, PairAndCountSumsAgreeWithANaiveLoop) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    std::array<std::uint64_t, 256> a{}, b{};
    for (std::size_t v = 0; v < 256; ++v) {
      const int shift = static_cast<int>(rng() % 53);
      a[v] = rng() % 3 == 0 ? 0 : rng() >> (64 - std::max(shift, 1));
      b[v] = rng() % 3 == 0 ? 0 : rng() % 100000;
      if (trial % 2 == 1 && (v < 32 || v >= 128)) a[v] = b[v] = 0;  // as text: whole vectors of zeros
    }
    const double wa = static_cast<double>(rng() % 1000000 + 1);
    const double wb = static_cast<double>(rng() % 1000000 + 1);
    long double mixed = 0, pooled = 0, own = 0, size = 0;
    int present = 0;
    for (std::size_t v = 0; v < 256; ++v) {
      const long double ca = static_cast<long double>(a[v]);
      const long double cb = static_cast<long double>(b[v]);
      const long double m = ca * wb + cb * wa;
      const long double s = ca + cb;
      if (s > 0) {
        ++present;
        mixed += m * std::log(m);
        pooled += s * std::log(s);
        size += std::fabs(m * std::log(m)) + std::fabs(s * std::log(s));
      }
      if (ca > 0) own += ca * std::log(ca);
    }
    for (const LogWidth width : SupportedLogWidths()) {
      SCOPED_TRACE(std::string(LogWidthName(width)) + " trial " + std::to_string(trial));
      const PairLogSums sums = SumPairLogs(a.data(), b.data(), wa, wb, width);
      EXPECT_EQ(sums.Present, present);
      EXPECT_NEAR(sums.Mixed, static_cast<double>(mixed), 1e-15 * static_cast<double>(size));
      EXPECT_NEAR(sums.Pooled, static_cast<double>(pooled), 1e-15 * static_cast<double>(size));
      EXPECT_NEAR(SumCountLogs(a.data(), width), static_cast<double>(own), 1e-15 * static_cast<double>(size));
    }
  }
  const std::array<std::uint64_t, 256> none{};
  for (const LogWidth width : SupportedLogWidths()) {
    const PairLogSums sums = SumPairLogs(none.data(), none.data(), 1, 1, width);
    EXPECT_EQ(sums.Present, 0);
    EXPECT_EQ(sums.Mixed, 0);
    EXPECT_EQ(SumCountLogs(none.data(), width), 0);
  }
}

TEST(VectorLog, WidthsAreListedNarrowestFirst) {
  const std::vector<LogWidth> widths = SupportedLogWidths();
  ASSERT_GE(widths.size(), 2u);
  EXPECT_EQ(widths[0], LogWidth::Scalar);
  EXPECT_EQ(widths[1], LogWidth::Sse2);
  EXPECT_EQ(widths.back(), BestLogWidth());
}

}  // namespace
