#include "SeamScore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The cut a plain scan takes: the first t where the sum of ratio over
// span[0, t) is highest, 0 when none is above 0.
std::size_t ScannedCut(const std::vector<std::uint8_t>& span, const SeamRatios& ratio) {
  std::int64_t sum = 0;
  std::int64_t best = 0;
  std::size_t cut = 0;
  for (std::size_t t = 0; t < span.size(); ++t) {
    sum += ratio[span[t]];
    if (sum > best) {
      best = sum;
      cut = t + 1;
    }
  }
  return cut;
}

// Bytes drawn from the left side's values up to seam, then the right
// side's; where the sides share values (overlap), the sum wanders and can
// reach its top more than once.
std::vector<std::uint8_t> TwoSides(std::size_t size, std::size_t seam, int overlap, std::mt19937& rng) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t t = 0; t < size; ++t) {
    const int low = t < seam ? 0 : 128 - overlap;
    const int high = t < seam ? 127 + overlap : 255;
    bytes[t] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(low, std::min(high, 255))(rng));
  }
  return bytes;
}

// The cut skips the pieces that cannot hold the top; it must find what the
// plain scan finds: clear seams, unclear ones, ties between equal sums
// (ratios of few distinct sizes), spans that only fall or only climb, and
// lengths that are no whole number of pieces.
TEST(SeamScore, TheCutIsThatOfAPlainScan) {
  std::mt19937 rng(5);
  std::array<std::uint64_t, 256> left{}, right{};
  for (std::size_t v = 0; v < 256; ++v) {
    left[v] = v < 128 ? 1000 : 10;
    right[v] = v < 128 ? 10 : 1000;
  }
  const SeamRatios clear = LogRatios(left, right);
  SeamRatios ties{};
  for (std::size_t v = 0; v < 256; ++v) ties[v] = v < 128 ? 3 : -3;
  SeamRatios falling{};
  falling.fill(-1);
  SeamRatios climbing{};
  climbing.fill(2);
  struct Case {
    const char* name;
    const SeamRatios& ratio;
    int overlap;
  };
  const Case cases[] = {{"clear", clear, 0}, {"unclear", clear, 120}, {"ties", ties, 100},
                        {"falling", falling, 0}, {"climbing", climbing, 0}};
  for (const Case& c : cases) {
    for (const std::size_t size : {0, 1, 63, 64, 65, 1000, 8192}) {
      for (int trial = 0; trial < 20; ++trial) {
        const std::size_t seam = size == 0 ? 0 : rng() % (size + 1);
        const std::vector<std::uint8_t> span = TwoSides(size, seam, c.overlap, rng);
        ASSERT_EQ(BestCut(span, c.ratio), ScannedCut(span, c.ratio))
            << c.name << ", size " << size << ", seam " << seam << ", trial " << trial;
      }
    }
  }
}

TEST(SeamScore, RatiosAndScoresFavourTheSideTheBytesCameFrom) {
  std::array<std::uint64_t, 256> text{}, zeros{};
  for (const char c : std::string("the quick brown fox jumps over the lazy dog")) ++text[static_cast<std::uint8_t>(c)];
  zeros[0] = 4096;
  const SeamRatios ratio = LogRatios(text, zeros);
  const std::string words = "a brown dog";
  const std::vector<std::uint8_t> fromText(words.begin(), words.end());
  const std::vector<std::uint8_t> fromZeros(64, 0);
  EXPECT_GT(Score(fromText, ratio), 0);
  EXPECT_LT(Score(fromZeros, ratio), 0);
  // Exact in any order: a word at a time equals a byte at a time.
  std::int64_t sum = 0;
  for (const std::uint8_t b : fromText) sum += ratio[b];
  EXPECT_EQ(Score(fromText, ratio), sum);
  std::vector<std::uint8_t> joined = fromText;
  joined.insert(joined.end(), fromZeros.begin(), fromZeros.end());
  EXPECT_EQ(BestCut(joined, ratio), fromText.size());
}

}  // namespace
