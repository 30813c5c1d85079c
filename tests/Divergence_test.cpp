/*
 * Checks the distance between two byte histograms, in an exact and a quick form, and the reference
 * tables built on it. The divergence cases go from hand-worked fractions to pairs of real file
 * sections, where the two forms are held against each other. The later cases rank the byte values
 * whose shares differ, then write tables into a temporary folder and load them back, by folder or
 * one at a time. Small builders make the histograms, so an expected value can be worked out from
 * the counts beside it.
 */
#include "Divergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceTables.h"
#include "ShellRun.h"
#include "TableFile.h"
#include "TempDir.h"

namespace {

// Values not listed stay at 0, and a value listed twice keeps its last count, since this assigns.
// Each v is used as an index unchecked, so it must be a byte value.
ByteCounts Counts(std::initializer_list<std::pair<int, std::uint64_t>> counts) {
  ByteCounts c{};
  for (const auto& [v, n] : counts) c[v] = n;
  return c;
}

// With 2^50 for each of 256 values the sum is 2^58, which still fits in 64 bits.
ByteCounts Uniform(std::uint64_t each) {
  ByteCounts c{};
  c.fill(each);
  return c;
}

TEST(JensenShannonDivergence, MatchesWorkedValues) {
  struct Case {
    const char* name;
    ByteCounts a, b;
    double expected;
  };
  // The results are in bits, from 0 for equal shares to 1 for no value in common. In the disjoint
  // case m is half of p or q wherever either is set, so each log2 is 1 and the halves add up to 1.
  // One empty side counts as fully different, two empty sides as equal. The "one against two" sum
  // comes to about 0.311.
  const Case cases[] = {
      {"identical", Counts({{1, 5}, {2, 7}}), Counts({{1, 5}, {2, 7}}), 0.0},
      {"same shares, other size", Counts({{1, 5}, {2, 7}}), Counts({{1, 500}, {2, 700}}), 0.0},
      {"uniform at two sizes", Uniform(1), Uniform(std::uint64_t{1} << 50), 0.0},
      {"disjoint", Counts({{0, 3}, {1, 9}}), Counts({{2, 1}}), 1.0},
      // p = (1/2, 1/2, 0), q = (1/2, 0, 1/2), m = (1/2, 1/4, 1/4):
      // each half contributes 1/2 * 1/2 log2 2.
      {"half overlapping", Counts({{0, 1}, {1, 1}}), Counts({{0, 4}, {2, 4}}), 0.5},
      // p = (1, 0), q = (1/2, 1/2), m = (3/4, 1/4).
      {"one against two", Counts({{7, 10}}), Counts({{7, 3}, {8, 3}}),
       0.5 * std::log2(4.0 / 3) + 0.25 * std::log2(2.0 / 3) + 0.25},
      {"both empty", ByteCounts{}, ByteCounts{}, 0.0},
      {"one empty", ByteCounts{}, Counts({{1, 1}}), 1.0},
  };
  // Both forms must be symmetric, so each case also runs with its arguments swapped.
  for (const Case& c : cases) {
    EXPECT_NEAR(JensenShannonDivergence(c.a, c.b), c.expected, 1e-15) << c.name;
    EXPECT_NEAR(JensenShannonDivergence(c.b, c.a), c.expected, 1e-15) << c.name << ", swapped";
    EXPECT_NEAR(QuickJensenShannonDivergence(c.a, c.b), c.expected, 1e-15) << c.name << ", quick";
    EXPECT_NEAR(QuickJensenShannonDivergence(c.b, c.a), c.expected, 1e-15) << c.name << ", quick, swapped";
  }
}

// The counts of the sections of a real program, cut where readelf says,
// and of real text in UTF-8 and, from iconv, UTF-16: neighbours as alike
// and as unlike as the regions of files weigh. The quick divergence is
// within 1e-14 of the long double one for each pair, and 0 for equal shares.
TEST(QuickJensenShannonDivergence, AgreesWithTheLongDoubleOneOnRealSections) {
  const TempDir dir;
  // The sed step strips the "[ n]" index, whose inner blank would otherwise shift awk's fields;
  // after it, fields 4 and 5 are a section's file offset and size. NOBITS sections take up no
  // bytes in the file, so they are left out.
  const ShellResult made = RunShell(
      "readelf -SW /usr/bin/bash | sed -n 's/^ *\\[ *[0-9]*\\] //p' | awk '$2 != \"NOBITS\" && $5 != \"000000\" "
      "{ print $4, $5 }' > sections && iconv -f UTF-8 -t UTF-16LE /usr/share/common-licenses/GPL-3 > gpl16 && "
      "iconv -f UTF-8 -t UTF-16BE /usr/share/common-licenses/GPL-2 > gpl2be",
      "", dir.Path());
  ASSERT_EQ(made.status, 0) << made.err;
  auto countOf = [](const std::string& path, std::uint64_t offset, std::uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    ByteCounts c{};
    // Only the bytes really read are counted, so size may exceed what the file holds. The cast
    // keeps bytes from 0x80 up from becoming negative indexes.
    for (const char b : bytes.substr(0, static_cast<std::size_t>(in.gcount()))) ++c[static_cast<unsigned char>(b)];
    return c;
  };
  std::vector<ByteCounts> parts;
  std::ifstream sections(dir / "sections");
  std::string offset, size;
  while (sections >> offset >> size) {
    // readelf prints both numbers in hex without a 0x prefix, hence the explicit base 16.
    parts.push_back(countOf("/usr/bin/bash", std::stoull(offset, nullptr, 16), std::stoull(size, nullptr, 16)));
  }
  // A pipeline's status is that of its last command, so a failed readelf can leave an empty list
  // and status 0; this count notices it.
  ASSERT_GE(parts.size(), 20u) << "bash's sections";
  for (const std::string& path : {std::string("/usr/share/common-licenses/GPL-3"), dir / "gpl16", dir / "gpl2be"}) {
    parts.push_back(countOf(path, 0, 1 << 20));
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Tripled counts have the same shares at another size, and the result must be exactly 0, not
    // merely close.
    ByteCounts thrice = parts[i];
    for (std::uint64_t& n : thrice) n *= 3;
    EXPECT_EQ(QuickJensenShannonDivergence(parts[i], thrice), 0.0) << i;
    for (std::size_t j = 0; j < parts.size(); ++j) {
      EXPECT_NEAR(QuickJensenShannonDivergence(parts[i], parts[j]), JensenShannonDivergence(parts[i], parts[j]), 1e-14)
          << i << " against " << j;
    }
  }
}

TEST(LargestDifferences, OrdersByTheShareGap) {
  // Shares a: 0 -> 0.5, 1 -> 0.25, 2 -> 0.25; b: 0 -> 0.25, 1 -> 0.25, 3 -> 0.5.
  const auto d = LargestDifferences(Counts({{0, 2}, {1, 1}, {2, 1}}), Counts({{0, 1}, {1, 1}, {3, 2}}), 5);
  ASSERT_EQ(d.size(), 3u) << "value 1 has the same share in both";
  EXPECT_EQ(d[0].Value, 3);
  EXPECT_EQ(d[0].Share, 0.0);
  EXPECT_EQ(d[0].ReferenceShare, 0.5);
  EXPECT_EQ(d[1].Value, 0);
  EXPECT_EQ(d[2].Value, 2);
  EXPECT_EQ(LargestDifferences(Counts({{0, 2}}), Counts({{1, 2}}), 1).size(), 1u);
}

TEST(ReferenceTables, LoadsTheTablesOfAFolderAndFindsTheClosest) {
  TempDir dir;
  ByteHistogram text, zeros, spread;
  for (int v = 'a'; v <= 'z'; ++v) text.Counts[v] = 100;
  zeros.Counts[0] = 1000;
  spread.Counts.fill(4);
  ASSERT_TRUE(WriteTableFile(dir / "Text.vtb", text));
  ASSERT_TRUE(WriteTableFile(dir / "Zeros.vtb", zeros));
  ASSERT_TRUE(WriteTableFile(dir / "Spread.vtb", spread));
  // The next three entries must be passed over without failing the load: a malformed table, a file
  // with another extension and a folder named like a table.
  dir.Write("Short.vtb", "too short");
  dir.Write("notes.txt", std::string(1024, 'x'));
  std::filesystem::create_directory(dir / "Folder.vtb");

  const std::vector<ReferenceTable> tables = LoadReferenceTables(dir.Path());
  // Tables come back ordered by title, the file name without its extension, not in the order they
  // were written.
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].Title, "Spread");
  EXPECT_EQ(tables[1].Title, "Text");
  EXPECT_EQ(tables[2].Title, "Zeros");
  EXPECT_EQ(tables[1].Path, dir / "Text.vtb");

  ByteHistogram mostlyZero;
  mostlyZero.Counts[0] = 900;
  mostlyZero.Counts[1] = 100;
  auto closest = FindClosestTable(mostlyZero, tables);
  ASSERT_TRUE(closest);
  EXPECT_EQ(closest->Table->Title, "Zeros");
  EXPECT_GT(closest->Divergence, 0.0);

  ByteHistogram word;
  // 16 letters and 3 spaces: Text has no spaces, yet it is still nearer than the even spread.
  for (const char c : std::string("the quick brown fox")) word.Counts[static_cast<unsigned char>(c)] += 1;
  closest = FindClosestTable(word, tables);
  ASSERT_TRUE(closest);
  EXPECT_EQ(closest->Table->Title, "Text");

  // An empty histogram or an empty list has no closest table, and a missing folder loads as no
  // tables.
  EXPECT_FALSE(FindClosestTable(ByteHistogram{}, tables));
  EXPECT_FALSE(FindClosestTable(word, {}));
  EXPECT_TRUE(LoadReferenceTables(dir / "missing").empty());
}

TEST(ReferenceTables, LoadReferenceReadsATableOrCountsAFile) {
  TempDir dir;
  ByteHistogram table;
  table.Counts[7] = 70'000;
  ASSERT_TRUE(WriteTableFile(dir / "Sevens.vtb", table));
  dir.Write("plain.bin", "aab");
  dir.Write("Short.vtb", "too short");
  // Only a name ending in ".vtb" is read as a table: these 1024 bytes are
  // counted as any other file.
  dir.Write("vtb", std::string(1024, 'x'));

  ByteHistogram histogram;
  std::string error;
  ASSERT_TRUE(LoadReference(dir / "Sevens.vtb", histogram, error)) << error;
  EXPECT_EQ(histogram.Counts[7], 70'000u);
  // Only Counts was filled in above, so this also checks that Total agrees with the counts after
  // loading.
  EXPECT_EQ(histogram.Total, 70'000);
  ASSERT_TRUE(LoadReference(dir / "plain.bin", histogram, error)) << error;
  EXPECT_EQ(histogram.Counts['a'], 2u);
  EXPECT_EQ(histogram.Counts['b'], 1u);
  // The same histogram is reused, so 3 shows that the counts replace the earlier 70'000 instead of
  // adding to them.
  EXPECT_EQ(histogram.Total, 3);
  ASSERT_TRUE(LoadReference(dir / "vtb", histogram, error)) << error;
  EXPECT_EQ(histogram.Counts['x'], 1024u);

  // What cannot be read leaves the histogram as it was and says why.
  const ByteHistogram before = histogram;
  for (const std::string& bad : {dir / "Short.vtb", dir / "missing.bin", dir / "missing.vtb", dir.Path()}) {
    SCOPED_TRACE(bad);
    // Cleared each round, so that a message left by the previous path cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(LoadReference(bad, histogram, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(histogram, before);
  }
}

}  // namespace
