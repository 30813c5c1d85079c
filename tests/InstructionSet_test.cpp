// The instruction set of machine code from its byte pairs, on real code the
// tables were not made from: the .text of libgcc_s of four processors (the
// libgcc-s1-*-cross packages and the system's own, whose truth readelf
// tells), and on real non-code, which must be named "none".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CountFile.h"
#include "ElfSection.h"
#include "InstructionSet.h"
#include "PairCostRows.h"
#include "PairCounts.h"
#include "Regions.h"
#include "ReferenceTables.h"
#include "TempDir.h"

#ifndef VISTREL_ISA_FOLDER
#error "VISTREL_ISA_FOLDER must name the build's InstructionSets folder"
#endif

namespace {

const std::vector<InstructionSetTable>& Sets() {
  static const std::vector<InstructionSetTable> sets = LoadInstructionSets(VISTREL_ISA_FOLDER);
  return sets;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Output(const std::string& command) { return CommandOutput(command); }

std::string Section(const std::string& path, const std::string& name) { return ElfSection(path, name); }

std::span<const std::uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

struct CodeCase {
  const char* Library;  // libgcc_s of one processor
  const char* Name;
  const char* Endian;
  int Bits;
};

const CodeCase kCode[] = {
    {"/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", "x86-64", "little", 64},
    {"/usr/aarch64-linux-gnu/lib/libgcc_s.so.1", "arm64", "little", 64},
    {"/usr/riscv64-linux-gnu/lib/libgcc_s.so.1", "riscv64", "little", 64},
    {"/usr/s390x-linux-gnu/lib/libgcc_s.so.1", "s390x", "big", 64},
};

class HeldOutCode : public ::testing::TestWithParam<CodeCase> {};

// The whole .text, and each of its 16 KiB pieces (code of one or two
// functions, or a stretch of hand-written assembly), get the right set.
TEST_P(HeldOutCode, WholeTextAndItsPiecesAreNamedRight) {
  ASSERT_GT(Sets().size(), 20u);
  const std::string text = Section(GetParam().Library, ".text");
  ASSERT_GT(text.size(), 32'768u) << GetParam().Library;
  const std::optional<InstructionSetGuess> whole = NameInstructionSetOf(Bytes(text), Sets());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Name, GetParam().Name);
  EXPECT_EQ(whole->Endian, GetParam().Endian);
  EXPECT_EQ(whole->Bits, GetParam().Bits);
  EXPECT_GT(whole->Confidence, 0.99);
  EXPECT_FALSE(whole->Second.empty());
  auto rightPieces = [&](std::size_t size, int& pieces) {
    int right = 0;
    pieces = 0;
    for (std::size_t at = 0; at + size <= text.size(); at += size, ++pieces) {
      const std::optional<InstructionSetGuess> piece = NameInstructionSetOf(Bytes(text.substr(at, size)), Sets());
      right += piece && piece->Name == GetParam().Name && piece->Endian == GetParam().Endian;
    }
    return right;
  };
  int pieces = 0;
  const int right16 = rightPieces(16384, pieces);
  EXPECT_EQ(right16, pieces);
  // Of the 4 KiB pieces, one of hand-written assembly or stubs may go
  // astray; all were named right when this floor was set.
  const int right4 = rightPieces(4096, pieces);
  std::printf("%s: %d of %d pieces of 4 KiB named right\n", GetParam().Name, right4, pieces);
  EXPECT_GE(right4 * 100, pieces * 95) << right4 << " of " << pieces;
}

INSTANTIATE_TEST_SUITE_P(Libgcc, HeldOutCode, ::testing::ValuesIn(kCode), [](const ::testing::TestParamInfo<CodeCase>& param) {
  std::string name = param.param.Name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// Linkage stubs: a library's PLT (readelf's .plt) is code, though nothing
// like its functions: each entry the same few instructions with other
// addresses (x86's jmp, push, jmp; sparc64's sethi and branch among nops).
// The whole section and each of its 16 KiB pieces get its set. Pieces of
// 4 KiB are too short for the stub tables to tell from data (most are
// refused); none may get another set.
struct StubCase {
  const char* Library;
  const char* Name;
  const char* Endian;
};

const StubCase kStubs[] = {
    {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "x86-64", "little"},
    {"/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6", "x86-64", "little"},
    {"/usr/i686-linux-gnu/lib/libstdc++.so.6", "x86", "little"},
    {"/usr/sparc64-linux-gnu/lib/libstdc++.so.6", "sparc64", "big"},
};

class LinkageStubs : public ::testing::TestWithParam<StubCase> {};

TEST_P(LinkageStubs, APltIsCodeOfItsSet) {
  const std::string plt = Section(GetParam().Library, ".plt");
  ASSERT_GE(plt.size(), 16'384u) << GetParam().Library;
  const std::optional<InstructionSetGuess> whole = NameInstructionSetOf(Bytes(plt), Sets());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Name, GetParam().Name);
  EXPECT_EQ(whole->Endian, GetParam().Endian);
  EXPECT_GT(whole->Confidence, 0.99);
  for (const std::size_t size : {std::size_t{16384}, std::size_t{4096}}) {
    int right = 0, wrong = 0, pieces = 0;
    for (std::size_t at = 0; at + size <= plt.size(); at += size, ++pieces) {
      const std::optional<InstructionSetGuess> piece = NameInstructionSetOf(Bytes(plt.substr(at, size)), Sets());
      const bool named = piece && piece->Name == GetParam().Name && piece->Endian == GetParam().Endian;
      right += named;
      wrong += piece && !named;
    }
    SCOPED_TRACE(size);
    std::printf("%s: %d of %d pieces of %zu bytes named right\n", GetParam().Library, right, pieces, size);
    EXPECT_EQ(wrong, 0);
    if (size == 16384) {
      EXPECT_EQ(right, pieces);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Plt, LinkageStubs, ::testing::ValuesIn(kStubs), [](const ::testing::TestParamInfo<StubCase>& param) {
  std::string name = std::string(param.param.Name) + "_" + std::filesystem::path(param.param.Library).stem().string();
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

std::string Licences() {
  std::string all;
  for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "Artistic", "MPL-2.0"}) {
    all += ReadAll(std::string("/usr/share/common-licenses/") + name);
  }
  return all;
}

// Real non-code of the kinds a firmware image holds besides code: none of
// it may get an instruction set, at 4 KiB and whole.
TEST(InstructionSetOfNonCode, IsNone) {
  TempDir dir;
  const std::string text = Licences();
  ASSERT_GT(text.size(), 65'536u);
  const std::string textPath = dir.Write("text", text);
  std::mt19937_64 rng(32);
  std::string random(262'144, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"English text", text},
      {"UTF-16 text (iconv)", Output("iconv -f UTF-8 -t UTF-16LE '" + textPath + "'")},
      {"gzip of text", Output("gzip -9c '" + textPath + "'")},
      {"random", random},
      {"zeros", std::string(65'536, '\0')},
      {"0xFF padding", std::string(65'536, '\xFF')},
      // The tables learnt only code: the data of the same libraries is new.
      {".rodata of arm64 libc", Section("/usr/aarch64-linux-gnu/lib/libc.so.6", ".rodata")},
      {".rodata of x86-64 libc", Section("/usr/lib/x86_64-linux-gnu/libc.so.6", ".rodata")},
      {".rodata of s390x libm", Section("/usr/s390x-linux-gnu/lib/libm.so.6", ".rodata")},
  };
  // Whole, none is named; of the 4 KiB pieces of all of them at most 0.5%.
  int named = 0, pieces = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_GT(c.Bytes.size(), 1024u);
    EXPECT_FALSE(NameInstructionSetOf(Bytes(c.Bytes), Sets()));
    for (std::size_t at = 0; at + 4096 <= c.Bytes.size() && at < 256 * 4096; at += 4096, ++pieces) {
      named += NameInstructionSetOf(Bytes(c.Bytes.substr(at, 4096)), Sets()).has_value();
    }
  }
  EXPECT_GT(pieces, 200);
  std::printf("%d of %d pieces of 4 KiB of non-code named\n", named, pieces);
  EXPECT_LE(named * 200, pieces) << named << " of " << pieces;
  // Too few pairs to tell: none, whatever they are.
  EXPECT_FALSE(NameInstructionSetOf(Bytes(Section(kCode[0].Library, ".text").substr(0, 200)), Sets()));
  EXPECT_FALSE(NameInstructionSetOf(Bytes(Section(kCode[0].Library, ".text")), {}));
}

// A firmware image of three processors' code: three regions of machine
// code, each named after its processor, although their kinds are alike.
TEST(InstructionSetOfRegions, ThreeProcessorsGiveThreeRegions) {
  TempDir dir;
  std::vector<std::uint64_t> starts;
  const std::string data = ThreeProcessorsCode(&starts);
  const std::string path = dir.Write("firmware", data);
  CountRequest request;
  request.Path = path;
  request.MapBlocks = MapBlocksFor(data.size());
  CountResult counted;
  std::string error;
  ASSERT_EQ(CountFile(request, counted, &error), CountStatus::Done) << error;
  const std::vector<ReferenceTable> tables = LoadReferenceTables(VISTREL_TABLE_FOLDER);
  ASSERT_FALSE(tables.empty());
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, tables, ::pread, nullptr, &Sets());
  ASSERT_EQ(regions.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kCode[i].Name);
    const Region& region = regions[static_cast<std::size_t>(i)];
    EXPECT_EQ(region.Kind, RegionKind::MachineCode);
    ASSERT_TRUE(region.Isa);
    EXPECT_EQ(region.Isa->Name, kCode[i].Name);
    // The seams fall within a few KiB of the true ones.
    EXPECT_NEAR(static_cast<double>(region.Offset), static_cast<double>(starts[static_cast<std::size_t>(i)]), 4096.0);
  }
  // Without sets the regions carry none.
  for (const Region& region : FindRegions(path, 0, counted.Blocks, tables)) EXPECT_FALSE(region.Isa);
}

// The instruction set readelf tells of an ELF file: "mips little", ...
std::string ElfInstructionSet(const std::string& elf) {
  const std::string header = Output("readelf -h '" + elf + "'");
  auto field = [&](const std::string& key) {
    const std::size_t at = header.find(key + ":");
    if (at == std::string::npos) return std::string();
    const std::size_t start = header.find_first_not_of(' ', at + key.size() + 1);
    return header.substr(start, header.find('\n', start) - start);
  };
  const bool wide = field("Class") == "ELF64";
  const std::string machine = field("Machine");
  const std::string endian = field("Data").find("little") != std::string::npos ? "little" : "big";
  const bool r6 = field("Flags").find("r6") != std::string::npos;
  std::string name;
  if (machine.starts_with("MIPS")) name = std::string(wide ? "mips64" : "mips") + (r6 ? "-r6" : "");
  if (machine == "PowerPC") name = "powerpc";
  if (machine == "PowerPC64") name = "powerpc64";
  if (machine == "RISC-V") name = wide ? "riscv64" : "riscv32";
  if (machine == "Intel 80386") name = "x86";
  if (machine.find("X86-64") != std::string::npos) name = "x86-64";
  if (machine == "ARM") name = "arm";
  if (machine == "AArch64") name = "arm64";
  return name.empty() ? "unknown " + machine : name + " " + endian;
}

// Headerless firmware: U-Boot for QEMU's boards of eight processors, each
// a raw image of code and data beside the ELF file it was made from, whose
// header tells the truth. Every region of 16 KiB or more that gets an
// instruction set gets the firmware's, and such regions cover most of the
// image (the rest is read-only data, tables and strings).
TEST(InstructionSetOfFirmware, UBootImagesAreNamedAfterTheirProcessor) {
  const std::string root = "/usr/lib/u-boot/";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "u-boot-qemu is not installed (scripts/deps.sh)";
  const std::vector<ReferenceTable> tables = LoadReferenceTables(VISTREL_TABLE_FOLDER);
  ASSERT_FALSE(tables.empty());
  int images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string image = (entry.path() / "u-boot.bin").string();
    const std::string elf = (entry.path() / "uboot.elf").string();
    if (!std::filesystem::is_regular_file(image) || !std::filesystem::is_regular_file(elf)) continue;
    SCOPED_TRACE(image);
    ++images;
    const std::string truth = ElfInstructionSet(elf);
    CountRequest request;
    request.Path = image;
    request.MapBlocks = MapBlocksFor(std::filesystem::file_size(image));
    CountResult counted;
    std::string error;
    ASSERT_EQ(CountFile(request, counted, &error), CountStatus::Done) << error;
    std::uint64_t code = 0;
    for (const Region& region : FindRegions(image, 0, counted.Blocks, tables, ::pread, nullptr, &Sets())) {
      if (!region.Isa || region.Length < 16384) continue;
      EXPECT_EQ(region.Isa->Name + " " + region.Isa->Endian, truth) << "at " << region.Offset;
      code += region.Length;
    }
    EXPECT_GT(code * 2, std::filesystem::file_size(image)) << truth;
  }
  EXPECT_GE(images, 8);
}

// A table file that is not whole or not one is refused with a reason, and
// left out of a folder's tables; the shipped ones all read.
// Tables are costed several at a time: every count of tables (a whole
// group, a group and some, fewer than a group) gets each table's exact
// cost, the pairs at both ends of the table and counts far above a
// sample's included, as a plain sum over all 65536 pairs gives it.
TEST(InstructionSetScores, EveryNumberOfTablesGetsItsExactCosts) {
  ASSERT_GE(Sets().size(), 9u);
  std::vector<std::uint64_t> pairs(kPairCount, 0);
  {
    PairCounter counter;
    counter.Add(Bytes(Section("/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", ".text")));
    pairs = counter.Counts();
  }
  pairs[0] += std::uint64_t{1} << 40;
  pairs[kPairCount - 1] += 12345;
  for (std::size_t tables = 1; tables <= 9; ++tables) {
    SCOPED_TRACE(tables);
    const std::vector<InstructionSetTable> sets(Sets().begin(), Sets().begin() + static_cast<std::ptrdiff_t>(tables));
    std::vector<double> cost;
    for (const InstructionSetTable& set : sets) {
      std::uint64_t eighths = 0;
      for (std::size_t i = 0; i < kPairCount; ++i) eighths += pairs[i] * set.Cost[i];
      cost.push_back(static_cast<double>(eighths) / 8.0);
    }
    const InstructionSetScores scores = ScoreInstructionSets(pairs, sets);
    const auto best = std::min_element(cost.begin(), cost.end());
    ASSERT_FALSE(sets[static_cast<std::size_t>(best - cost.begin())].Name.starts_with("riscv"));
    EXPECT_EQ(scores.Best, best - cost.begin());
    EXPECT_EQ(scores.BestBits, *best / static_cast<double>(scores.Pairs));
    std::vector<double> sorted = cost;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(scores.TypicalBits, sorted[sorted.size() / 4] / static_cast<double>(scores.Pairs));
    if (scores.Second >= 0) {
      EXPECT_EQ(scores.Margin, cost[static_cast<std::size_t>(scores.Second)] - *best);
    }
  }
}

// The pairs of bytes, and the indices of those that occur, in order.
struct CountedPairs {
  std::vector<std::uint64_t> Pairs;
  std::vector<std::uint32_t> Occurring;
};

CountedPairs CountPairs(const std::string& bytes) {
  CountedPairs counted;
  PairCounter counter;
  counter.Add(Bytes(bytes));
  counted.Pairs = counter.Counts();
  for (std::size_t i = 0; i < kPairCount; ++i) {
    if (counted.Pairs[i] != 0) counted.Occurring.push_back(static_cast<std::uint32_t>(i));
  }
  return counted;
}

// Tables side by side summed by each kernel this processor runs, against a
// plain sum a table at a time: widths of one group of lanes, of a group
// and one more, of the shipped tables, and of more groups than one slice
// takes (the shipped tables twice over, the copies' costs reversed), on
// the pairs of real code; and a count as large as the sums allow.
TEST(PairCostRows, EveryWidthSumsAsAPlainLoop) {
  ASSERT_GE(Sets().size(), 17u);
  std::vector<InstructionSetTable> doubled = Sets();
  for (const InstructionSetTable& set : Sets()) {
    InstructionSetTable copy = set;
    std::reverse(copy.Cost.begin(), copy.Cost.end());
    doubled.push_back(copy);
  }
  const CountedPairs code = CountPairs(Section("/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", ".text").substr(0, 65536));
  CountedPairs largest;
  largest.Pairs.assign(kPairCount, 0);
  largest.Pairs[0xFFFF] = 0xFFFFFFFFu / 255;
  largest.Occurring = {0xFFFF};
  ASSERT_TRUE(PairCostsFit(largest.Pairs[0xFFFF]));
  ASSERT_FALSE(PairCostsFit(largest.Pairs[0xFFFF] + 1));
  for (const std::size_t tables : {std::size_t{1}, std::size_t{16}, std::size_t{17}, Sets().size(), doubled.size()}) {
    std::vector<InstructionSetTable> sets(doubled.begin(), doubled.begin() + static_cast<std::ptrdiff_t>(tables));
    for (InstructionSetTable& set : sets) set.Stubs = false;
    sets.back().Cost[0xFFFF] = 255;
    const std::shared_ptr<const PairCostRows> rows = PairCostRowsOf(sets);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->Tables.size(), tables);
    for (const CountedPairs* counted : {&code, static_cast<const CountedPairs*>(&largest)}) {
      std::vector<std::uint64_t> counts;
      for (const std::uint32_t i : counted->Occurring) counts.push_back(counted->Pairs[i]);
      for (const CountKernel kernel : SupportedKernels()) {
        SCOPED_TRACE(std::to_string(tables) + " tables, " + std::string(KernelName(kernel)));
        std::vector<std::uint32_t> eighths(rows->Lanes, 12345);
        SumPairCosts(*rows, counted->Occurring, counts, eighths.data(), kernel);
        for (std::size_t t = 0; t < tables; ++t) {
          std::uint64_t plain = 0;
          for (std::size_t i = 0; i < kPairCount; ++i) plain += counted->Pairs[i] * sets[t].Cost[i];
          ASSERT_EQ(eighths[t], plain) << "table " << t;
        }
        for (std::size_t t = tables; t < rows->Lanes; ++t) ASSERT_EQ(eighths[t], 0u) << "unused lane " << t;
      }
    }
  }
}

// A sample's pairs, counted and listed by each kernel this processor runs,
// against a plain count: spread pieces of real code (libgcc's .text, cut
// where readelf says), pieces too short to hold a pair, a run of zeros, and
// every one of the 65536 pairs; the tables are left as they must be found
// again (the marks all 0, the counts cleared where listed), and the lists
// are written over what lay in their room.
TEST(PairCostRows, SamplePairsAreCountedAndListedAsAPlainCount) {
  const std::string code = Section("/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", ".text");
  ASSERT_GE(code.size(), 4 * 16384u);
  std::string every;
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    every += static_cast<char>(pair >> 8);
    every += static_cast<char>(pair & 255);
  }
  const std::string zeros(5000, '\0');
  const std::vector<std::vector<std::string_view>> samples = {
      {std::string_view(code).substr(0, 16384), std::string_view(code).substr(code.size() / 3, 16384),
       std::string_view(code).substr(code.size() / 2, 16384), std::string_view(code).substr(code.size() - 16384)},
      {std::string_view(code).substr(100, 65535)},
      {std::string_view(code).substr(7, 1), std::string_view(), std::string_view(code).substr(9, 2)},
      {zeros, std::string_view(code).substr(0, 300)},
      {every},
  };
  for (const CountKernel kernel : SupportedKernels()) {
    std::vector<std::uint64_t> counts(kPairCount, 0), marks(kPairCount / 64, 0);
    // What a sample before left in the room for the lists.
    std::vector<std::uint32_t> occurring(kPairCount, 7);
    std::vector<std::uint64_t> occurringCounts(kPairCount, 9);
    for (std::size_t s = 0; s < samples.size(); ++s) {
      SCOPED_TRACE(std::string(KernelName(kernel)) + ", sample " + std::to_string(s));
      std::vector<std::uint64_t> plain(kPairCount, 0);
      std::vector<std::span<const std::uint8_t>> pieces;
      for (const std::string_view piece : samples[s]) {
        pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
          ++plain[static_cast<std::uint8_t>(piece[i]) << 8 | static_cast<std::uint8_t>(piece[i + 1])];
        }
      }
      std::vector<std::uint32_t> listed;
      for (std::size_t i = 0; i < kPairCount; ++i) {
        if (plain[i] != 0) listed.push_back(static_cast<std::uint32_t>(i));
      }
      const std::size_t found =
          CountSamplePairs(pieces, counts.data(), marks.data(), occurring.data(), occurringCounts.data(), kernel);
      ASSERT_EQ(counts, plain);
      ASSERT_EQ(std::vector<std::uint32_t>(occurring.begin(), occurring.begin() + static_cast<std::ptrdiff_t>(found)),
                listed);
      for (std::size_t k = 0; k < found; ++k) ASSERT_EQ(occurringCounts[k], plain[occurring[k]]) << k;
      ASSERT_EQ(std::count(marks.begin(), marks.end(), 0u), static_cast<std::ptrdiff_t>(marks.size()));
      for (std::size_t k = 0; k < found; ++k) counts[occurring[k]] = 0;
    }
  }
}

// Rows are made again when the tables change, even in the same vector, and
// given again while they are the same, even in another vector.
TEST(PairCostRows, FollowTheTablesTheyWereMadeOf) {
  std::vector<InstructionSetTable> sets = Sets();
  const std::shared_ptr<const PairCostRows> first = PairCostRowsOf(sets);
  ASSERT_TRUE(first);
  const std::vector<InstructionSetTable> same = Sets();
  EXPECT_EQ(PairCostRowsOf(same), first);
  const std::size_t lane = 0;
  const std::size_t table = first->Tables[lane];
  sets[table].Cost[0x1234] = static_cast<std::uint8_t>(sets[table].Cost[0x1234] ^ 0x55);
  const std::shared_ptr<const PairCostRows> changed = PairCostRowsOf(sets);
  ASSERT_TRUE(changed);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->Rows[0x1234 * changed->Lanes + lane], sets[table].Cost[0x1234]);
  EXPECT_EQ(first->Rows[0x1234 * first->Lanes + lane], Sets()[table].Cost[0x1234]);
  // A table that is not whole, or no ordinary table: no rows.
  sets[table].Cost.pop_back();
  EXPECT_FALSE(PairCostRowsOf(sets));
  std::vector<InstructionSetTable> stubs;
  for (const InstructionSetTable& set : Sets()) {
    if (set.Stubs) stubs.push_back(set);
  }
  EXPECT_FALSE(PairCostRowsOf(stubs));
}

// Scores from the occurring pairs and the rows are those of the dense
// counts in every field: on code (named by the tables), on text (refused by
// them, then put to the stub tables), on a PLT (named by a stub table), and
// on counts too large for the rows' sums.
TEST(InstructionSetScores, OccurringPairsAndRowsScoreAsTheDenseCounts) {
  const std::shared_ptr<const PairCostRows> rows = PairCostRowsOf(Sets());
  ASSERT_TRUE(rows);
  CountedPairs huge = CountPairs(Section("/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", ".text"));
  huge.Pairs[huge.Occurring.front()] += std::uint64_t{1} << 40;
  const std::pair<const char*, CountedPairs> cases[] = {
      {"code", CountPairs(Section("/usr/aarch64-linux-gnu/lib/libgcc_s.so.1", ".text").substr(0, 65536))},
      {"text", CountPairs(Licences().substr(0, 65536))},
      {"plt", CountPairs(Section("/usr/lib/x86_64-linux-gnu/libstdc++.so.6", ".plt").substr(0, 16384))},
      {"huge", huge},
  };
  for (const auto& [name, counted] : cases) {
    SCOPED_TRACE(name);
    const InstructionSetScores dense = ScoreInstructionSets(counted.Pairs, Sets());
    for (const PairCostRows* with : {rows.get(), static_cast<const PairCostRows*>(nullptr)}) {
      std::vector<std::uint64_t> counts;
      for (const std::uint32_t i : counted.Occurring) counts.push_back(counted.Pairs[i]);
      for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "with their counts listed" : "with their counts looked up");
        const InstructionSetScores sparse =
            listed ? ScoreInstructionSets(counted.Pairs, counted.Occurring, counts, Sets(), with)
                   : ScoreInstructionSets(counted.Pairs, counted.Occurring, Sets(), with);
        EXPECT_EQ(sparse.Pairs, dense.Pairs);
        EXPECT_EQ(sparse.BestBits, dense.BestBits);
        EXPECT_EQ(sparse.SingleBits, dense.SingleBits);
        EXPECT_EQ(sparse.TypicalBits, dense.TypicalBits);
        EXPECT_EQ(sparse.Best, dense.Best);
        EXPECT_EQ(sparse.Second, dense.Second);
        EXPECT_EQ(sparse.Margin, dense.Margin);
        EXPECT_EQ(sparse.StubPairs, dense.StubPairs);
        EXPECT_EQ(sparse.StubBits, dense.StubBits);
        EXPECT_EQ(sparse.StubSingleBits, dense.StubSingleBits);
        EXPECT_EQ(sparse.Stub, dense.Stub);
        EXPECT_EQ(sparse.StubSecond, dense.StubSecond);
        EXPECT_EQ(sparse.StubMargin, dense.StubMargin);
      }
    }
  }
}

TEST(InstructionSetTables, BadFilesAreRefusedAndLeftOut) {
  const std::string good = ReadAll(std::string(VISTREL_ISA_FOLDER) + "/x86-64.isa");
  InstructionSetTable table;
  std::string error;
  ASSERT_TRUE(ParseInstructionSet(good, table, error)) << error;
  EXPECT_EQ(table.Name, "x86-64");
  EXPECT_EQ(table.Cost.size(), kInstructionSetTableSize);
  EXPECT_FALSE(table.Stubs);
  ASSERT_TRUE(ParseInstructionSet(ReadAll(std::string(VISTREL_ISA_FOLDER) + "/x86-64-stubs.isa"), table, error));
  EXPECT_EQ(table.Name, "x86-64");
  EXPECT_TRUE(table.Stubs);
  const std::size_t header = good.find("\n\n") + 2;
  const struct {
    const char* What;
    std::string Bytes;
  } bad[] = {
      {"empty", ""},
      {"a reference table", std::string(1024, '\1')},
      {"short", good.substr(0, good.size() - 1)},
      {"long", good + "x"},
      {"no byte order", "vistrel instruction set 1\nname x\nbits 8\n\n" + good.substr(header)},
      {"no name", "vistrel instruction set 1\nendian big\nbits 8\n\n" + good.substr(header)},
  };
  TempDir dir;
  for (const auto& b : bad) {
    SCOPED_TRACE(b.What);
    error.clear();
    EXPECT_FALSE(ParseInstructionSet(b.Bytes, table, error));
    EXPECT_FALSE(error.empty());
    dir.Write(std::string(b.What) + ".isa", b.Bytes);
  }
  dir.Write("good.isa", good);
  const std::vector<InstructionSetTable> loaded = LoadInstructionSets(dir.Path());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].Name, "x86-64");
  EXPECT_TRUE(LoadInstructionSets(dir / "missing").empty());
  EXPECT_EQ(InstructionSetFolder("/opt/share/vistrel/Generated/"), "/opt/share/vistrel/InstructionSets/");
}

}  // namespace
