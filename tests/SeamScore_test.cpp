#include "SeamScore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ShellRun.h"
#include "TempDir.h"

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

// Each kernel's sums and cuts against plain loops, exactly: ratios of real
// sections (bash's .text against its .rodata, cut where readelf says;
// GPL-3 against its UTF-16 from iconv), ratios at the limits of the vector
// code's range and beyond it (which the portable code takes), random ones;
// spans of real code across the sections' boundary, of random bytes (every
// value, both halves of the lookups), of 0x7F and 0x80 (either side of the
// top bit that picks the half), every length around the 64 bytes of a step.
TEST(SeamScore, EveryKernelSumsAndCutsAsAPlainLoop) {
  const TempDir dir;
  const ShellResult made = RunShell(
      "readelf -SW /usr/bin/bash | sed -n 's/^ *\\[ *[0-9]*\\] //p' | awk '$1 == \".text\" || $1 == \".rodata\" "
      "{ print $1, $4, $5 }' > sections && iconv -f UTF-8 -t UTF-16LE /usr/share/common-licenses/GPL-3 > gpl16",
      "", dir.Path());
  ASSERT_EQ(made.status, 0) << made.err;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<std::uint8_t> bash = read("/usr/bin/bash");
  auto countsOf = [](const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size) {
    std::array<std::uint64_t, 256> c{};
    for (std::size_t i = from; i < from + size && i < bytes.size(); ++i) ++c[bytes[i]];
    return c;
  };
  std::ifstream sections(dir / "sections");
  std::string name, offset, size;
  std::size_t textEnd = 0;
  std::array<std::uint64_t, 256> text{}, rodata{};
  while (sections >> name >> offset >> size) {
    const std::size_t at = std::stoull(offset, nullptr, 16), length = std::stoull(size, nullptr, 16);
    (name == ".text" ? text : rodata) = countsOf(bash, at, length);
    if (name == ".text") textEnd = at + length;
  }
  ASSERT_GT(textEnd, 0u);
  const std::vector<std::uint8_t> gpl = read("/usr/share/common-licenses/GPL-3"), gpl16 = read(dir / "gpl16");

  std::mt19937_64 rng(11);
  SeamRatios random{}, top{}, bottom{}, mixed{}, beyond{};
  for (std::size_t v = 0; v < 256; ++v) {
    random[v] = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 39)) - (std::int64_t{1} << 38);
    top[v] = (std::int64_t{1} << 39) - 1;
    bottom[v] = -(std::int64_t{1} << 39);
    mixed[v] = v % 2 ? top[v] : bottom[v];
    beyond[v] = v == 200 ? std::int64_t{1} << 45 : -static_cast<std::int64_t>(v);
  }
  const std::pair<const char*, SeamRatios> ratios[] = {
      {"bash .text | .rodata", LogRatios(text, rodata)},
      {"GPL-3 | its UTF-16", LogRatios(countsOf(gpl, 0, gpl.size()), countsOf(gpl16, 0, gpl16.size()))},
      {"random", random}, {"top", top}, {"bottom", bottom}, {"mixed", mixed}, {"beyond the vector code's range", beyond}};

  std::vector<std::uint8_t> noise(80 * 1024);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(rng());
  const std::pair<const char*, std::vector<std::uint8_t>> spans[] = {
      {"bash across .text | .rodata", {bash.begin() + static_cast<std::ptrdiff_t>(textEnd - 40000),
                                       bash.begin() + static_cast<std::ptrdiff_t>(textEnd + 40000)}},
      {"random", noise},
      {"0x7F", std::vector<std::uint8_t>(9000, 0x7F)},
      {"0x80", std::vector<std::uint8_t>(9000, 0x80)}};
  for (const CountKernel kernel : SupportedKernels()) {
    for (const auto& [ratioName, ratio] : ratios) {
      for (const auto& [spanName, whole] : spans) {
        std::vector<std::size_t> lengths = {whole.size(), 4096, 4096 + 13, 8192 + 64};
        for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
        for (const std::size_t n : lengths) {
          if (n > whole.size()) continue;
          const std::vector<std::uint8_t> span(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
          std::int64_t sum = 0;
          for (const std::uint8_t b : span) sum += ratio[b];
          ASSERT_EQ(Score(span, ratio, kernel), sum)
              << KernelName(kernel) << ", " << ratioName << ", " << spanName << ", " << n << " bytes";
          ASSERT_EQ(BestCut(span, ratio, kernel), ScannedCut(span, ratio))
              << KernelName(kernel) << ", " << ratioName << ", " << spanName << ", " << n << " bytes";
        }
      }
    }
  }
}

}  // namespace
