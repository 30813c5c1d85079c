/*
 * Checks the figures computed from a byte histogram and the texts made from them. Small builders
 * make histograms whose figures can be worked by hand; ComputeByteFigures turns them into numbers,
 * which FigureTexts writes as labelled lines, while ComparisonTexts takes two histograms directly.
 * The numeric cases reach past 2^53 and 2^64, where doubles and 64-bit sums lose exactness. Texts
 * depend on the current locale, so each test that compares them sets one before formatting.
 */
#include "ByteFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "FigureTexts.h"
#include "LocaleGuard.h"

namespace {

// 256 counts of 2^56 make 2^64, one more than an unsigned 64-bit sum can hold.
constexpr std::uint64_t kTwo56 = std::uint64_t{1} << 56;
constexpr std::uint64_t kTwo60 = std::uint64_t{1} << 60;

ByteHistogram Uniform(std::uint64_t each) {
  ByteHistogram h;
  h.Counts.fill(each);
  // For 2^56 of each value the unsigned product wraps to 0 before the cast, so Total then says
  // nothing about the counts.
  h.Total = static_cast<std::int64_t>(each * 256);
  return h;
}

ByteHistogram Only(int value, std::uint64_t count) {
  ByteHistogram h;
  h.Counts[value] = count;
  h.Total = static_cast<std::int64_t>(count);
  return h;
}

// The two values must differ: with equal ones the second count would replace the first while Total
// still included both.
ByteHistogram Pair(int a, std::uint64_t ca, int b, std::uint64_t cb) {
  ByteHistogram h;
  h.Counts[a] = ca;
  h.Counts[b] = cb;
  h.Total = static_cast<std::int64_t>(ca + cb);
  return h;
}

// 100 of each value, but 32 values at 120 and 32 at 80: chi-square
// 64 * 20^2 / 100 = 256.
ByteHistogram Lumpy() {
  ByteHistogram h = Uniform(100);
  // The 20 added to each of 0 to 31 are taken from 224 to 255, so the sum stays 25600. The mean
  // drops by 20 * (7664 - 496) / 25600 = 5.6, from 127.5 to 121.9.
  for (int v = 0; v < 32; ++v) {
    h.Counts[v] = 120;
    h.Counts[255 - v] = 80;
  }
  return h;
}

// 2^56 of each value but one more 0 and one less 1: 2^64 bytes, past what a
// 64-bit sum holds. In double the +-1 vanish and chi-square comes out 0; the
// true value is 2 / 2^56.
ByteHistogram NearlyUniformPast64Bits() {
  ByteHistogram h = Uniform(kTwo56);
  // One up and one down keep the sum at exactly 2^64, and moving one byte from value 1 to value 0
  // lowers the mean by 2^-64. Neither value is printable, so the printable share stays 98/256.
  h.Counts[0] += 1;
  h.Counts[1] -= 1;
  h.Total = 0;  // 2^64 does not fit; the figures must not rely on Total
  return h;
}

// A histogram with the figures expected of it. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct FigureCase {
  std::string name;
  ByteHistogram histogram;
  int distinct;
  double entropy;
  double chiSquare;
  double p;  // Q(255/2, chi/2), the regularized upper incomplete gamma, worked with mpmath
  double mean;
  // The smallest value among equals: 0 for Uniform, and 0 for Lumpy, where 0 to 31 all share the
  // top count of 120.
  int peakValue;
  double peakShare;
  double printableShare;
  double zeroShare;
};

void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

class ByteFiguresTest : public ::testing::TestWithParam<FigureCase> {};

TEST_P(ByteFiguresTest, MatchWorkedValues) {
  const FigureCase& c = GetParam();
  const ByteFigures f = ComputeByteFigures(c.histogram);
  // Size is the one figure here compared with Total; in the case past 64 bits that is 0 while the
  // shares below still have to be right.
  EXPECT_EQ(f.Size, c.histogram.Total);
  EXPECT_EQ(f.Distinct, c.distinct);
  // Entropy sums logarithms, so it gets an absolute tolerance. The figures under EXPECT_DOUBLE_EQ
  // must agree within four units in the last place, which also suits a chi-square near 7e20.
  EXPECT_NEAR(f.Entropy, c.entropy, 1e-12);
  // Saving is measured against 8 bits a byte: one repeated byte has entropy 0 and saves
  // everything, two equally frequent values have entropy 1 and save 7/8.
  EXPECT_NEAR(f.SavingShare, 1 - c.entropy / 8, 1e-12);
  EXPECT_DOUBLE_EQ(f.ChiSquare, c.chiSquare);
  EXPECT_NEAR(f.ChiSquareP, c.p, 1e-12);
  EXPECT_DOUBLE_EQ(f.Mean, c.mean);
  EXPECT_EQ(f.PeakValue, c.peakValue);
  EXPECT_EQ(f.PeakCount, c.histogram.Counts[c.peakValue]);
  EXPECT_DOUBLE_EQ(f.PeakShare, c.peakShare);
  EXPECT_DOUBLE_EQ(f.PrintableShare, c.printableShare);
  EXPECT_DOUBLE_EQ(f.ZeroShare, c.zeroShare);
}

INSTANTIATE_TEST_SUITE_P(
    Histograms, ByteFiguresTest,
    ::testing::Values(
        // 95 printable characters plus tab, line feed and carriage return.
        FigureCase{"Uniform", Uniform(4), 256, 8.0, 0.0, 1.0, 127.5, 0, 1.0 / 256, 98.0 / 256, 1.0 / 256},
        // chi-square = 256 * sum(c^2) / N - N.
        FigureCase{"OneRepeatedByte", Only('A', 1000), 1, 0.0, 255000.0, 0.0, 65.0, 'A', 1.0, 1.0, 0.0},
        FigureCase{"HalfAndHalf", Pair(0, 512, 255, 512), 2, 1.0, 130048.0, 0.0, 127.5, 0, 0.5, 0.0, 0.5},
        FigureCase{"Lumpy", Lumpy(), 256, 7.9927376486136672, 256.0, 0.470608867627167076, 121.9, 0, 120.0 / 25600,
                   9860.0 / 25600, 120.0 / 25600},
        // 3 * 2^60 + 2^60 = 2^62 bytes: a quarter zeros, three quarters 'a'.
        FigureCase{"PastTwoToThe53", Pair('a', 3 * kTwo60, 0, kTwo60), 2, 0.81127812445913286, 2544.0 * 0x1p58, 0.0,
                   97.0 * 0.75, 'a', 0.75, 0.75, 0.25},
        FigureCase{"PastSixtyFourBits", NearlyUniformPast64Bits(), 256, 8.0, 0x1p-55, 1.0, 127.5 - 0x1p-64, 0,
                   (kTwo56 + 1) * 0x1p-64, 98.0 / 256, (kTwo56 + 1) * 0x1p-64}),
    [](const auto& p) { return p.param.name; });

TEST(ByteFigures, EmptyHistogramHasEveryFigureDefined) {
  const ByteFigures f = ComputeByteFigures(ByteHistogram{});
  EXPECT_TRUE(f.Empty());
  // No figure may come from dividing by the zero count. SavingShare is 0 here too, although 1 - 0
  // / 8 would give 1.
  for (const double x : {f.Entropy, f.SavingShare, f.ChiSquare, f.Mean, f.PeakShare, f.PrintableShare, f.ZeroShare}) {
    EXPECT_EQ(x, 0.0);
  }
  // A chi-square of 0 is no deviation at all, so its upper tail probability is 1.
  EXPECT_EQ(f.ChiSquareP, 1.0);
  EXPECT_EQ(f.Distinct, 0);
  EXPECT_EQ(f.PeakCount, 0u);

  const LocaleGuard locale("en_US");
  const std::vector<FigureText> texts = FigureTexts(f);
  ASSERT_EQ(texts.size(), 9u);
  QStringList lines;
  for (const FigureText& t : texts) lines << t.Label + QStringLiteral(": ") + t.Text;
  // Figures without a meaning for no bytes read n/a, while shares and entropy are written as
  // zeros.
  EXPECT_EQ(lines.join(u'\n').toStdString(),
            "Size: 0 bytes\nDistinct values: 0\nEntropy: 0.000000 bits per byte\nOrder-0 saving: 0.00%\n"
            "Chi-square: n/a\nMean value: n/a\nPeak: n/a\nPrintable ASCII: 0.00%\nZero bytes: 0.00%");
}

// A table's Total may disagree with its counts (a file that grew while being
// read); the distribution figures follow the counts.
TEST(ByteFigures, SharesFollowTheCountsNotTotal) {
  ByteHistogram h = Pair(0, 1, 'x', 3);
  // The counts add up to 4: one zero byte gives 1/4 and three 'x' give 3/4, whereas dividing by
  // 1000 would give 0.001 and 0.003.
  h.Total = 1000;
  const ByteFigures f = ComputeByteFigures(h);
  EXPECT_EQ(f.Size, 1000);
  EXPECT_DOUBLE_EQ(f.ZeroShare, 0.25);
  EXPECT_DOUBLE_EQ(f.PeakShare, 0.75);
}

struct TextCase {
  const char* locale;
  const char* expected;
};

class FigureTextsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FigureTextsTest, UseTheLocalesSeparators) {
  const LocaleGuard locale(GetParam().locale);
  ByteHistogram h = Lumpy();
  // Value 200 lies outside both changed ranges of Lumpy, so it held 100; Total drops those and
  // gains the new count, giving 1,260,067. The peak share is then 1234567 / 1260067, or 97.98%.
  h.Counts[200] = 1234567;
  h.Total = 25600 - 100 + 1234567;
  QStringList lines;
  for (const FigureText& t : FigureTexts(ComputeByteFigures(h))) lines << t.Label + QStringLiteral(": ") + t.Text;
  EXPECT_EQ(lines.join(u'\n').toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FigureTextsTest,
    ::testing::Values(TextCase{"en_US",
                               "Size: 1,260,067 bytes\nDistinct values: 256\nEntropy: 0.304404 bits per byte\n"
                               "Order-0 saving: 96.19%\nChi-square: 308393715.53 (p = 0.0000)\nMean value: 198.4133\n"
                               "Peak: 200 ($C8), 1,234,567 times, 97.98%\nPrintable ASCII: 0.78%\nZero bytes: 0.01%"},
                      TextCase{"de_DE",
                               "Size: 1.260.067 bytes\nDistinct values: 256\nEntropy: 0,304404 bits per byte\n"
                               "Order-0 saving: 96,19%\nChi-square: 308393715,53 (p = 0,0000)\nMean value: 198,4133\n"
                               "Peak: 200 ($C8), 1.234.567 times, 97,98%\nPrintable ASCII: 0,78%\nZero bytes: 0,01%"}),
    [](const auto& p) { return std::string(p.param.locale); });

// Divergence runs from 0 for equal shares to 1 for histograms with no value in common. The values
// that differ most are listed by the gap between their shares, equal gaps by ascending value and
// at most five, with the shown histogram's share before the reference's.
TEST(ComparisonTexts, NameDivergenceAndTheValuesThatDifferMost) {
  const LocaleGuard locale("en_US");
  ByteHistogram tenValues;
  for (int v = 0; v < 10; ++v) tenValues.Counts[v] = 1;
  tenValues.Total = 10;
  ByteHistogram half = Only(0, 1);
  half.Counts[1] = 1;
  // Only set Total to 1, so it has to be raised along with the second count.
  half.Total = 2;
  struct Case {
    const char* name;
    ByteHistogram histogram, reference;
    const char* divergence;
    const char* differences;
  };
  const Case cases[] = {
      // Equal shares of files of any sizes do not differ.
      {"same shares", Only('A', 10), Only('A', 1000), "0.0000", "none"},
      {"disjoint", Only(0, 5), Only(1, 7), "1.0000", "$00: 100.00% vs 0.00%\n$01: 0.00% vs 100.00%"},
      // Shares (1/2, 1/2) against (1, 0): (1/2 log2(2/3) + 1/2 + log2(4/3)) / 2.
      {"worked pair", half, Only(0, 3), "0.3113", "$00: 50.00% vs 100.00%\n$01: 50.00% vs 0.00%"},
      // Ten values of a tenth against all 256 evenly: ten equal gaps, the
      // first five by value listed.
      {"listed five", Uniform(3), tenValues, "0.8799",
       "$00: 0.39% vs 10.00%\n$01: 0.39% vs 10.00%\n$02: 0.39% vs 10.00%\n$03: 0.39% vs 10.00%\n"
       "$04: 0.39% vs 10.00%"},
      {"nothing shown", ByteHistogram{}, Only(1, 7), "n/a", "n/a"},
      {"empty reference", Only(1, 7), ByteHistogram{}, "n/a", "n/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FigureText> texts = ComparisonTexts(QStringLiteral("Compressed Data"), c.histogram, c.reference);
    // Fatal, because the lines below index all three texts.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].Label.toStdString() + ": " + texts[0].Text.toStdString(), "Compared with: Compressed Data");
    EXPECT_EQ(texts[1].Label.toStdString(), "Divergence");
    EXPECT_EQ(texts[1].Text.toStdString(), c.divergence);
    EXPECT_EQ(texts[2].Label.toStdString(), "Differs most");
    EXPECT_EQ(texts[2].Text.toStdString(), c.differences);
  }
  // Set while the en_US guard is still alive; locals are destroyed in reverse order, so this one
  // ends first. The same worked pair must now come out with decimal commas.
  const LocaleGuard german("de_DE");
  const std::vector<FigureText> texts = ComparisonTexts(QStringLiteral("x"), half, Only(0, 3));
  EXPECT_EQ(texts[1].Text.toStdString(), "0,3113");
  EXPECT_EQ(texts[2].Text.toStdString(), "$00: 50,00% vs 100,00%\n$01: 50,00% vs 0,00%");
}

}  // namespace
