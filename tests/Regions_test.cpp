// Regions of files composed of known parts: where the seams fall, what each
// part is named, and that every figure is the part's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "CountFile.h"
#include "Divergence.h"
#include "Regions.h"
#include "ReferenceTables.h"
#include "TempDir.h"

#include "ShellRun.h"
#include "ShippedTables.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// size bytes of source, repeated as often as it takes.
std::string Repeat(const std::string& source, std::size_t size) {
  std::string out;
  while (!source.empty() && out.size() < size) out += source;
  out.resize(size);
  return out;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// The licence texts every Debian system has: plain English prose.
const std::string& Prose() {
  static const std::string text = [] {
    std::string all;
    for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "Artistic", "MPL-2.0"}) {
      all += ReadAll(std::string("/usr/share/common-licenses/") + name);
    }
    return all;
  }();
  return text;
}

// Machine code of an ordinary optimised build, from the middle of the
// shell's file (every Debian system has /bin/bash). Not this test's own:
// a sanitizer build's instrumented code is unlike what users count.
std::string MachineCode(std::size_t size) {
  const std::string self = ReadAll("/bin/bash");
  return self.substr(std::min(self.size() / 4, self.size() - std::min(self.size(), size)), size);
}

std::string Utf16(const std::string& text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return std::string(reinterpret_cast<const char*>(s.utf16()), static_cast<std::size_t>(s.size()) * 2);
}

std::string Base64Lines(const std::string& bytes) {
  const QByteArray base64 = QByteArray::fromStdString(bytes).toBase64();
  std::string out;
  for (qsizetype i = 0; i < base64.size(); i += 76) out += base64.mid(i, 76).toStdString() + "\n";
  return out;
}

std::string Deflated(const std::string& bytes) {
  const QByteArray packed = qCompress(QByteArray::fromStdString(bytes), 9);
  return packed.mid(4).toStdString();  // without qCompress's length prefix
}

struct Part {
  RegionKind Kind;
  std::string Bytes;
};

// Known parts of odd sizes, so that no seam falls on a block boundary.
std::vector<Part> KnownParts() {
  const std::string prose = Prose();
  return {
      {RegionKind::Constant, std::string(200'003, '\0')},
      {RegionKind::Text, Repeat(prose, 300'007)},
      {RegionKind::RandomLike, RandomBytes(250'009, 1)},
      {RegionKind::MachineCode, MachineCode(260'011)},
      {RegionKind::Compressed, Deflated(Repeat(prose, 2'000'000) + MachineCode(1'000'000)).substr(0, 240'017)},
      {RegionKind::Utf16Text, Utf16(Repeat(prose, 140'013))},
      {RegionKind::Base64, Base64Lines(RandomBytes(180'000, 2)).substr(0, 230'021)},
      {RegionKind::Constant, std::string(210'029, '\xFF')},
  };
}

ByteHistogram Expected(std::string_view data) {
  ByteHistogram histogram;
  for (const char c : data) ++histogram.Counts[static_cast<std::uint8_t>(c)];
  histogram.Total = static_cast<std::int64_t>(data.size());
  return histogram;
}

CountResult Count(const std::string& path, std::uint32_t blocks, std::uint64_t offset = 0,
                  std::optional<std::uint64_t> length = std::nullopt) {
  CountRequest request;
  request.Path = path;
  request.Offset = offset;
  request.Length = length;
  request.MapBlocks = blocks;
  CountResult result;
  std::string error;
  EXPECT_EQ(CountFile(request, result, &error), CountStatus::Done) << error;
  return result;
}

// Every region is contiguous, covers the range exactly, and has the
// figures of its own bytes.
void ExpectExactCover(const std::vector<Region>& regions, const std::string& data, std::uint64_t offset) {
  std::uint64_t at = offset;
  for (const Region& region : regions) {
    SCOPED_TRACE(testing::Message() << "region at " << region.Offset);
    ASSERT_EQ(region.Offset, at);
    ASSERT_GT(region.Length, 0u);
    const ByteHistogram own = Expected(std::string_view(data).substr(region.Offset, region.Length));
    EXPECT_EQ(region.Histogram, own);
    const ByteFigures figures = ComputeByteFigures(own);
    EXPECT_EQ(region.Figures.Entropy, figures.Entropy);
    EXPECT_EQ(region.Figures.ChiSquare, figures.ChiSquare);
    EXPECT_EQ(region.Figures.ChiSquareP, figures.ChiSquareP);
    EXPECT_EQ(region.Figures.Mean, figures.Mean);
    at += region.Length;
  }
  EXPECT_EQ(at, data.size());
}

// The regions' lengths sum to the count's total, and their counts to its
// counts: they tile exactly the bytes counted, from the range's start.
void ExpectTilesTheCount(const std::vector<Region>& regions, const CountResult& counted, std::uint64_t offset = 0) {
  ByteHistogram sum;
  std::uint64_t at = offset;
  for (const Region& region : regions) {
    EXPECT_EQ(region.Offset, at);
    at += region.Length;
    for (std::size_t v = 0; v < 256; ++v) sum.Counts[v] += region.Histogram.Counts[v];
    sum.Total += region.Histogram.Total;
  }
  EXPECT_EQ(at - offset, static_cast<std::uint64_t>(counted.Histogram.Total));
  EXPECT_EQ(sum, counted.Histogram);
}

struct Composition {
  std::uint32_t Blocks;  // 0: the map the window asks for
  int Rounds;            // the known parts, this many times over
};

class RegionsOfKnownParts : public ::testing::TestWithParam<Composition> {};

// The map the window asks for (4 KiB blocks here), and coarse blocks of a
// few hundred KiB, which the seams must cross at a finer grain, also in a
// file long enough for its seams to be refined on several threads.
TEST_P(RegionsOfKnownParts, SeamsFallWithin4KiBAndEachPartIsNamed) {
  ASSERT_FALSE(Tables().empty());
  ASSERT_FALSE(Prose().empty());
  TempDir dir;
  std::vector<Part> parts;
  for (int round = 0; round < GetParam().Rounds; ++round) {
    for (Part& part : KnownParts()) parts.push_back(std::move(part));
  }
  std::string data;
  for (const Part& part : parts) data += part.Bytes;
  const std::string path = dir.Write("composed", data);
  const std::uint32_t blocks = GetParam().Blocks ? GetParam().Blocks : MapBlocksFor(data.size());
  const CountResult counted = Count(path, blocks);
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables());
  ExpectExactCover(regions, data, 0);
  ExpectTilesTheCount(regions, counted);
  ASSERT_EQ(regions.size(), parts.size());
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "part " << i << ", " << RegionKindName(parts[i].Kind));
    const Region& region = regions[i];
    const std::int64_t off = static_cast<std::int64_t>(region.Offset) - static_cast<std::int64_t>(start);
    EXPECT_LE(std::abs(off), 4096) << region.Offset << " for " << start;
    if (parts[i].Kind == RegionKind::Compressed) {
      // Compressed or random-like, by the chi-square test of its bytes.
      EXPECT_TRUE(region.Kind == RegionKind::Compressed || region.Kind == RegionKind::RandomLike);
      EXPECT_EQ(region.Kind == RegionKind::Compressed, region.Figures.ChiSquareP < kCompressedChiSquareP);
    } else {
      EXPECT_EQ(RegionKindName(region.Kind), RegionKindName(parts[i].Kind)) << region.Closest;
    }
    start += parts[i].Bytes.size();
  }
  EXPECT_EQ(regions.front().Fill, 0);
  EXPECT_EQ(regions.back().Fill, 0xFF);
  EXPECT_EQ(regions[1].Fill, -1);
  EXPECT_EQ(regions[1].Closest, "English Text");
}

INSTANTIATE_TEST_SUITE_P(Grids, RegionsOfKnownParts,
                         ::testing::Values(Composition{0, 1}, Composition{9, 1}, Composition{27, 3}));

// A whole program (its code with its tables, strings and data, so of no
// sure kind) between random bytes is a part of its own, also on blocks as
// coarse as a large file's, where the program's sections are not apart: a
// change of two bits a byte is real, however alike a mix of the two looks.
TEST(Regions, AWholeProgramBetweenRandomBytesIsAPartOfItsOwn) {
  ASSERT_FALSE(Tables().empty());
  TempDir dir;
  const std::string program = Repeat(ReadAll("/bin/bash"), 8'000'007);
  const std::uint64_t first = 10'000'017, second = first + program.size();
  const std::string data = RandomBytes(first, 5) + program + RandomBytes(10'000'029, 6);
  const std::string path = dir.Write("program", data);
  const CountResult counted = Count(path, static_cast<std::uint32_t>(data.size() >> 18));  // blocks of 256 KiB
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables());
  ExpectExactCover(regions, data, 0);
  for (const std::uint64_t boundary : {first, second}) {
    SCOPED_TRACE(testing::Message() << "boundary " << boundary);
    EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const Region& r) {
      return std::abs(static_cast<std::int64_t>(r.Offset) - static_cast<std::int64_t>(boundary)) <= 4096;
    }));
  }
  for (const Region& region : regions) {
    SCOPED_TRACE(testing::Message() << "region at " << region.Offset << ", " << RegionKindName(region.Kind));
    // No region holds much of both.
    const std::uint64_t end = region.Offset + region.Length;
    const std::uint64_t inProgram = std::min(end, second) - std::min(std::max(region.Offset, first), std::min(end, second));
    EXPECT_TRUE(inProgram <= 4096 || region.Length - inProgram <= 4096) << inProgram << " of " << region.Length;
  }
}

// Each region of machine code carries the instruction set that naming its
// range on its own gives (the regions sample the same pieces), in a short
// region read whole and in long ones read in pieces.
TEST(Regions, CodeRegionsAreNamedAsTheirRangesAre) {
  const std::vector<InstructionSetTable> sets = LoadInstructionSets(VISTREL_ISA_FOLDER);
  ASSERT_FALSE(sets.empty());
  TempDir dir;
  const std::string data = RandomBytes(300'001, 7) + MachineCode(40'003) + std::string(100'000, '\0') +
                           MachineCode(700'001) + Repeat(Prose(), 200'003) + MachineCode(500'009);
  const std::string path = dir.Write("code", data);
  const CountResult counted = Count(path, MapBlocksFor(data.size()));
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables(), ::pread, nullptr, &sets);
  ExpectExactCover(regions, data, 0);
  int named = 0;
  for (const Region& region : regions) {
    if (region.Kind != RegionKind::MachineCode) continue;
    SCOPED_TRACE(testing::Message() << "region at " << region.Offset << " of " << region.Length << " bytes");
    const std::optional<InstructionSetGuess> alone = NameRangeInstructionSet(path, region.Offset, region.Length, sets);
    ASSERT_EQ(region.Isa.has_value(), alone.has_value());
    if (!alone) continue;
    ++named;
    EXPECT_EQ(region.Isa->Name, alone->Name);
    EXPECT_EQ(region.Isa->Endian, alone->Endian);
    EXPECT_EQ(region.Isa->Confidence, alone->Confidence);
    EXPECT_EQ(region.Isa->Second, alone->Second);
  }
  EXPECT_GE(named, 3);
}

// Noise does not split a uniform part; an empty range has no region.
TEST(Regions, AUniformFileIsOneRegionAndAnEmptyOneNone) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    RegionKind kind;
  };
  const Case cases[] = {
      {"random", RandomBytes(std::size_t{64} << 20, 7), RegionKind::RandomLike},
      {"zeros", std::string(std::size_t{1} << 20, '\0'), RegionKind::Constant},
      {"text", Repeat(Prose(), std::size_t{3} << 20), RegionKind::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes);
    const CountResult counted = Count(path, MapBlocksFor(c.bytes.size()));
    const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables());
    ExpectTilesTheCount(regions, counted);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].Length, c.bytes.size());
    EXPECT_EQ(regions[0].Histogram, counted.Histogram);
    EXPECT_EQ(regions[0].Kind, c.kind) << RegionKindName(regions[0].Kind);
  }
  const std::string empty = dir.Write("empty", "");
  EXPECT_TRUE(FindRegions(empty, 0, Count(empty, 1).Blocks, Tables()).empty());
  // Without per-block counts (a map past kMaxCountedBlocks) there is nothing to split.
  EXPECT_TRUE(FindRegions(dir / "zeros", 0, Count(dir / "zeros", kMaxCountedBlocks + 1).Blocks, Tables()).empty());
}

// A range of a file: regions in file offsets, covering just the range.
TEST(Regions, ARangeIsSplitInFileOffsets) {
  TempDir dir;
  const std::string data = RandomBytes(100'000, 3) + std::string(150'000, '\0') + Repeat(Prose(), 120'000);
  const std::string path = dir.Write("ranged", data);
  const std::uint64_t offset = 50'000;
  const std::uint64_t length = 300'000;
  const CountResult counted = Count(path, MapBlocksFor(length), offset, length);
  const std::vector<Region> regions = FindRegions(path, offset, counted.Blocks, Tables());
  ExpectTilesTheCount(regions, counted, offset);
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[1].Offset, 100'000u);
  EXPECT_EQ(regions[2].Offset, 250'000u);
  EXPECT_EQ(regions[2].Offset + regions[2].Length, offset + length);
  std::uint64_t at = offset;
  for (const Region& region : regions) {
    EXPECT_EQ(region.Offset, at);
    EXPECT_EQ(region.Histogram, Expected(std::string_view(data).substr(region.Offset, region.Length)));
    at += region.Length;
  }
}

// Bytes that cannot be read again, or that changed since the count, leave
// the seams on their blocks: the regions still cover the range, with the
// counts of the blocks.
TEST(Regions, AFileThatCannotBeReadAgainKeepsTheSeamsOnTheBlocks) {
  TempDir dir;
  const std::string data = std::string(100'001, '\0') + RandomBytes(100'003, 4);
  const std::string path = dir.Write("changing", data);
  const CountResult counted = Count(path, MapBlocksFor(data.size()));
  const auto failing = [](int, void*, std::size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  const auto other = [](int, void* buffer, std::size_t count, off_t) -> ssize_t {
    std::memset(buffer, 'x', count);
    return static_cast<ssize_t>(count);
  };
  for (const ReadAtFunction readAt : {static_cast<ReadAtFunction>(failing), static_cast<ReadAtFunction>(other)}) {
    const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables(), readAt);
    ExpectTilesTheCount(regions, counted);
    ASSERT_EQ(regions.size(), 2u);
    const BlockGrid& grid = counted.Blocks.Grid;
    EXPECT_EQ(regions[1].Offset, grid.Begin(grid.IndexOf(regions[1].Offset)));
    EXPECT_LE(regions[1].Offset - 100'001 + grid.Size(0), 2 * grid.Size(0));
    EXPECT_EQ(regions[0].Length + regions[1].Length, data.size());
    ByteHistogram sum = regions[0].Histogram;
    for (std::size_t v = 0; v < 256; ++v) sum.Counts[v] += regions[1].Histogram.Counts[v];
    sum.Total += regions[1].Histogram.Total;
    EXPECT_EQ(sum, counted.Histogram);
  }
  // A file removed since the count is no different.
  std::filesystem::remove(path);
  EXPECT_EQ(FindRegions(path, 0, counted.Blocks, Tables()).size(), 2u);
}

// Reads through this are summed, to see what a split reads.
std::atomic<std::uint64_t> g_bytesRead{0};
std::atomic<std::uint64_t> g_reads{0};

ssize_t CountingRead(int fd, void* buffer, std::size_t count, off_t offset) {
  const ssize_t got = ::pread(fd, buffer, count, offset);
  if (got > 0) g_bytesRead += static_cast<std::uint64_t>(got);
  ++g_reads;
  return got;
}

// In blocks of a MiB or more the count keeps the counts of each block's
// first half, so a cut is counted from the nearest of its block's start,
// middle and end. Here each cut lies near a block's middle: the split reads
// less than half of what counting from the block's ends takes, for the same
// regions with the same exact counts.
TEST(Regions, CutsInLargeBlocksAreCountedFromTheNearestKnownCounts) {
  TempDir dir;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t seam1 = kMiB * 29 / 20;  // 0.45 into the second block
  const std::size_t seam2 = kMiB * 71 / 20;  // 0.55 into the fourth
  const std::string data =
      std::string(seam1, '\0') + Repeat(Prose(), seam2 - seam1) + RandomBytes(6 * kMiB - seam2, 6);
  const std::string path = dir.Write("large", data);
  const CountResult counted = Count(path, 6);
  ASSERT_EQ(counted.Blocks.Halves.size(), 6u);
  g_bytesRead = 0;
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables(), CountingRead);
  const std::uint64_t readWithHalves = g_bytesRead;
  ExpectExactCover(regions, data, 0);
  ExpectTilesTheCount(regions, counted);
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_LE(std::abs(static_cast<std::int64_t>(regions[1].Offset) - static_cast<std::int64_t>(seam1)), 4096);
  EXPECT_LE(std::abs(static_cast<std::int64_t>(regions[2].Offset) - static_cast<std::int64_t>(seam2)), 4096);

  BlockCounts withoutHalves = counted.Blocks;
  withoutHalves.Halves.clear();
  g_bytesRead = 0;
  const std::vector<Region> same = FindRegions(path, 0, withoutHalves, Tables(), CountingRead);
  ExpectTilesTheCount(same, counted);
  ASSERT_EQ(same.size(), regions.size());
  for (std::size_t i = 0; i < same.size(); ++i) {
    EXPECT_EQ(same[i].Offset, regions[i].Offset);
    EXPECT_EQ(same[i].Histogram, regions[i].Histogram);
  }
  EXPECT_LT(2 * readWithHalves, g_bytesRead.load()) << readWithHalves;
}

// Reads through this are kept, to see which bytes a split reads how often.
std::mutex g_spansLock;
std::vector<std::pair<std::uint64_t, std::uint64_t>> g_spans;

ssize_t RecordingRead(int fd, void* buffer, std::size_t count, off_t offset) {
  const ssize_t got = ::pread(fd, buffer, count, offset);
  if (got > 0) {
    const std::lock_guard<std::mutex> lock(g_spansLock);
    g_spans.emplace_back(offset, offset + got);
  }
  return got;
}

// Refining a seam reads the bytes around it; the regions' exact counts need
// the bytes from the nearest known counts to the seam; a signature is looked
// for at the seam. Each of those bytes is read once: here, with parts of
// more than two blocks and no runs to edge, no byte of the file is read
// twice.
TEST(Regions, NoByteAroundASeamIsReadTwice) {
  TempDir dir;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t seam1 = kMiB * 49 / 20;   // 0.45 into the third block: 51 KiB before its middle
  const std::size_t seam2 = kMiB * 111 / 20;  // 0.55 into the sixth: 51 KiB after its middle
  const std::string data =
      Repeat(Prose(), seam1) + RandomBytes(seam2 - seam1, 8) + Repeat(MachineCode(1'000'003), 8 * kMiB - seam2);
  const std::string path = dir.Write("seams", data);
  const CountResult counted = Count(path, 8);
  ASSERT_EQ(counted.Blocks.Halves.size(), 8u);
  g_spans.clear();
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables(), RecordingRead);
  ExpectExactCover(regions, data, 0);
  ExpectTilesTheCount(regions, counted);
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_LE(std::abs(static_cast<std::int64_t>(regions[1].Offset) - static_cast<std::int64_t>(seam1)), 4096);
  EXPECT_LE(std::abs(static_cast<std::int64_t>(regions[2].Offset) - static_cast<std::int64_t>(seam2)), 4096);
  std::sort(g_spans.begin(), g_spans.end());
  ASSERT_FALSE(g_spans.empty());
  for (std::size_t i = 1; i < g_spans.size(); ++i) {
    EXPECT_LE(g_spans[i - 1].second, g_spans[i].first)
        << "bytes " << g_spans[i].first << " to " << std::min(g_spans[i - 1].second, g_spans[i].second)
        << " read twice";
  }
}

// Real gzip, zstd and xz streams of bash (the xz one cut short), made with
// the compressors' levels, in parts of part bytes after a first part of
// random bytes: stream i starts part i + 1, and random bytes fill each part.
void StreamsInRandomBytes(const TempDir& dir, std::size_t part, const std::array<const char*, 3>& levels,
                          unsigned seed, std::string& data) {
  data = RandomBytes(part, seed);
  const std::string commands[] = {std::string("gzip ") + levels[0] + " -c /usr/bin/bash",
                                  std::string("zstd -q ") + levels[1] + " -c /usr/bin/bash",
                                  std::string("xz ") + levels[2] + " -c /usr/bin/bash | head -c 300000"};
  for (const std::string& command : commands) {
    const ShellResult made = RunShell(command, "", dir.Path());
    ASSERT_EQ(made.status, 0) << command;
    ASSERT_LT(made.out.size(), part);
    data += made.out + RandomBytes(part - made.out.size(), static_cast<unsigned>(data.size() / part));
  }
}

// The regions of StreamsInRandomBytes' streams start where the streams do,
// each with libmagic's type of its stream.
void ExpectStreamsTyped(const std::vector<Region>& regions, std::size_t part) {
  const char* types[] = {"gzip compressed data", "Zstandard compressed data", "XZ compressed data"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(types[i]);
    const auto at =
        std::find_if(regions.begin(), regions.end(), [&](const Region& r) { return r.Offset == (i + 1) * part; });
    ASSERT_NE(at, regions.end());
    EXPECT_NE(at->Type.find(types[i]), std::string::npos) << at->Type;
  }
}

// In blocks of a MiB or more the count keeps each block's first bytes too,
// and a signature at a block's start is looked for there, not read again:
// real gzip, zstd and xz streams, each at a block's start between random
// bytes, start regions of their types, the same as when the bytes are read,
// with fewer reads.
TEST(Regions, SignaturesAtBlockStartsAreFoundInTheBytesTheCountKept) {
  TempDir dir;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::string data;
  ASSERT_NO_FATAL_FAILURE(StreamsInRandomBytes(dir, kMiB, {"-9", "-19", "-9"}, 8, data));
  data += RandomBytes(2 * kMiB, 9);
  const std::string path = dir.Write("streams", data);
  const CountResult counted = Count(path, 6);
  ASSERT_EQ(counted.Blocks.Heads.size(), 6 * kBlockHeadBytes);
  for (std::uint64_t k = 0; k < 6; ++k) {
    const std::span<const std::uint8_t> head = counted.Blocks.HeadOf(k);
    ASSERT_EQ(head.size(), kBlockHeadBytes);
    EXPECT_EQ(0, std::memcmp(head.data(), data.data() + counted.Blocks.Grid.Begin(k), head.size())) << k;
  }
  std::vector<Region> found[2];
  std::uint64_t reads[2];
  for (const bool kept : {true, false}) {
    BlockCounts blocks = counted.Blocks;
    if (!kept) blocks.Heads.clear();
    g_reads = 0;
    found[kept] = FindRegions(path, 0, blocks, Tables(), CountingRead);
    reads[kept] = g_reads;
    ExpectExactCover(found[kept], data, 0);
  }
  ExpectStreamsTyped(found[1], kMiB);
  ASSERT_EQ(found[0].size(), found[1].size());
  for (std::size_t i = 0; i < found[0].size(); ++i) {
    EXPECT_EQ(found[0][i].Offset, found[1][i].Offset);
    EXPECT_EQ(found[0][i].Type, found[1][i].Type);
    EXPECT_EQ(found[0][i].Histogram, found[1][i].Histogram);
  }
  EXPECT_LT(reads[1], reads[0]);
}

// A file that shrinks while it is counted: its count holds what was read,
// and so do its regions, which end where the bytes ended.
std::string g_shrinkingPath;
std::uint64_t g_shrinkTo = 0;

ssize_t ShrinkAtFirstRead(int fd, void* buffer, std::size_t count, off_t offset) {
  if (!g_shrinkingPath.empty()) {
    EXPECT_EQ(::truncate(g_shrinkingPath.c_str(), static_cast<off_t>(g_shrinkTo)), 0);
    g_shrinkingPath.clear();
  }
  return ::pread(fd, buffer, count, offset);
}

// In blocks of a few KiB (a file of some MiB) the block starts to look at
// for signatures lie closer together than a read costs: they are read a
// run of them at a time. Real gzip, zstd and xz streams at block starts in
// random bytes each start a region of their type, found in far fewer reads
// than the blocks.
TEST(Regions, SignaturesAtTheStartsOfSmallBlocksAreReadManyBlocksAtATime) {
  TempDir dir;
  constexpr std::size_t kPart = std::size_t{3} << 19;  // 1.5 MiB: a multiple of the 4 KiB blocks
  std::string data;
  ASSERT_NO_FATAL_FAILURE(StreamsInRandomBytes(dir, kPart, {"-6", "-3", "-1"}, 10, data));
  const std::string path = dir.Write("streams", data);
  const CountResult counted = Count(path, MapBlocksFor(data.size()));
  ASSERT_EQ(counted.Blocks.Grid.Blocks, data.size() / 4096);
  g_reads = 0;
  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables(), CountingRead);
  ExpectExactCover(regions, data, 0);
  ExpectStreamsTyped(regions, kPart);
  EXPECT_LT(g_reads.load(), counted.Blocks.Grid.Blocks / 4);
}

TEST(Regions, AFileThatShrankWhileCountedHasTheRegionsOfWhatWasRead) {
  TempDir dir;
  const std::string data = std::string(100'001, '\0') + RandomBytes(100'003, 5) + Repeat(Prose(), 100'007);
  for (const std::uint64_t shrinkTo : {150'000u, 230'000u, 0u}) {
    SCOPED_TRACE(shrinkTo);
    CountRequest request;
    request.Path = g_shrinkingPath = dir.Write("shrinking", data);
    g_shrinkTo = shrinkTo;
    request.MapBlocks = MapBlocksFor(data.size());
    request.Threads = 1;
    request.ReadAt = ShrinkAtFirstRead;
    CountResult counted;
    ASSERT_EQ(CountFile(request, counted), CountStatus::Done);
    ASSERT_TRUE(counted.Changed);
    ASSERT_EQ(counted.Histogram.Total, static_cast<std::int64_t>(shrinkTo));
    const std::vector<Region> regions = FindRegions(request.Path, 0, counted.Blocks, Tables());
    ExpectTilesTheCount(regions, counted);
    if (shrinkTo == 0) {
      EXPECT_TRUE(regions.empty());
      continue;
    }
    ExpectExactCover(regions, data.substr(0, shrinkTo), 0);
    ASSERT_GE(regions.size(), 2u);
    EXPECT_EQ(regions[0].Kind, RegionKind::Constant);
    EXPECT_EQ(regions[1].Kind, RegionKind::RandomLike);
  }
}

// A file that shrank while several threads counted it: the first thread
// meets the end at `shortAt`, the second had read its whole part before. The
// count keeps the run of bytes from the start, and the regions tile it.
std::uint64_t g_endSeenAt = 0;
std::uint64_t g_endSeenUntil = 0;

ssize_t EndSeenEarlyByOneThread(int fd, void* buffer, std::size_t count, off_t offset) {
  const auto at = static_cast<std::uint64_t>(offset);
  if (at >= g_endSeenAt && at < g_endSeenUntil) return 0;
  if (at < g_endSeenAt && at + count > g_endSeenAt) count = static_cast<std::size_t>(g_endSeenAt - at);
  return ::pread(fd, buffer, count, offset);
}

TEST(Regions, AFileThatShrankUnderSeveralThreadsHasRegionsOfExactlyTheBytesCounted) {
  TempDir dir;
  const std::string data = std::string(300'001, '\0') + RandomBytes(300'007, 8) + Repeat(Prose(), 300'011);
  const std::string path = dir.Write("shrinking", data);
  for (const std::uint32_t map : {0u, 64u}) {
    SCOPED_TRACE(map);
    CountRequest request;
    request.Path = path;
    request.MapBlocks = map;
    request.Threads = 2;
    request.ReadAhead = false;
    // The first thread's part ends where the second's starts, at the middle
    // unit (map blocks, or reads without a map); it finds the end before.
    g_endSeenAt = 350'000;
    const BlockGrid units =
        BlockGrid::For(data.size(), map ? map : (data.size() + kCountReadSize - 1) / kCountReadSize);
    g_endSeenUntil = units.Begin(units.Blocks / 2);
    request.ReadAt = EndSeenEarlyByOneThread;
    CountResult counted;
    ASSERT_EQ(CountFile(request, counted), CountStatus::Done);
    EXPECT_EQ(counted.Histogram, Expected(std::string_view(data).substr(0, g_endSeenAt)));
    if (map == 0) continue;
    ByteHistogram inBlocks;
    for (std::uint64_t i = 0; i < counted.Blocks.Grid.Blocks; ++i) {
      for (std::size_t v = 0; v < 256; ++v) inBlocks.Counts[v] += counted.Blocks.Counts[i][v];
    }
    for (const std::uint64_t count : inBlocks.Counts) inBlocks.Total += static_cast<std::int64_t>(count);
    EXPECT_EQ(inBlocks, counted.Histogram);
    const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables());
    ExpectExactCover(regions, data.substr(0, g_endSeenAt), 0);
    ExpectTilesTheCount(regions, counted);
  }
}

// A stop set while the seams are read ends the split on every thread: no
// read starts once it is set, and no regions come back. A huge file's seams
// can take gigabytes of reading, which a cancel must not wait for.
std::atomic<bool> g_stopSplit{false};
std::atomic<int> g_splitReads{0};

ssize_t StopAtFirstRead(int fd, void* buffer, std::size_t count, off_t offset) {
  ++g_splitReads;
  g_stopSplit = true;
  return ::pread(fd, buffer, count, offset);
}

TEST(Regions, AStopEndsTheSplitOnEveryThread) {
  TempDir dir;
  // Sixty-four parts, so that both threads have seams to read.
  std::string data;
  for (unsigned part = 0; part < 64; ++part) {
    data += part % 2 == 0 ? std::string(65'536, '\0') : RandomBytes(65'536, part);
  }
  const std::string path = dir.Write("parts", data);
  const CountResult counted = Count(path, MapBlocksFor(data.size()));
  ASSERT_GT(FindRegions(path, 0, counted.Blocks, Tables()).size(), 32u);

  g_stopSplit = false;
  g_splitReads = 0;
  EXPECT_TRUE(FindRegions(path, 0, counted.Blocks, Tables(), StopAtFirstRead, &g_stopSplit).empty());
  // Reads that began before the flag was seen: at most one for each thread.
  EXPECT_GE(g_splitReads, 1);
  EXPECT_LE(g_splitReads, ChooseThreads(data.size()));
}

// A region's closest table and its divergence are those a comparison of its
// counts finds, and what taking every table exactly finds: for each table's
// own counts, for even mixes of two tables (close to a tie) and for the
// known parts.
TEST(Regions, NamingFindsTheClosestTableAsAComparisonDoes) {
  const std::vector<ReferenceTable>& tables = Tables();
  ASSERT_FALSE(tables.empty());
  std::vector<ByteHistogram> cases;
  for (const ReferenceTable& a : tables) {
    cases.push_back(a.Histogram);
    for (const ReferenceTable& b : tables) {
      const double na = static_cast<double>(a.Histogram.Total), nb = static_cast<double>(b.Histogram.Total);
      ByteHistogram mix;
      for (std::size_t v = 0; v < 256; ++v) {
        mix.Counts[v] = static_cast<std::uint64_t>(std::llround(
            1e6 * (static_cast<double>(a.Histogram.Counts[v]) / na + static_cast<double>(b.Histogram.Counts[v]) / nb)));
        mix.Total += static_cast<std::int64_t>(mix.Counts[v]);
      }
      cases.push_back(mix);
    }
  }
  for (const Part& part : KnownParts()) cases.push_back(Expected(part.Bytes));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Region region;
    region.Histogram = cases[i];
    NameRegion(region, tables);
    // Every table taken exactly, the first of the least on a tie.
    std::optional<ClosestTable> closest;
    for (const ReferenceTable& table : tables) {
      const double d = JensenShannonDivergence(cases[i].Counts, table.Histogram.Counts);
      if (!closest || d < closest->Divergence) closest = ClosestTable{&table, d};
    }
    ASSERT_TRUE(closest);
    EXPECT_EQ(region.Closest, closest->Table->Title);
    EXPECT_EQ(region.ClosestDivergence, closest->Divergence);
    const std::optional<ClosestTable> found = FindClosestTable(cases[i], tables);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Table, closest->Table);
    EXPECT_EQ(found->Divergence, closest->Divergence);
  }
}

// The kind follows the closest table one to one, and the chi-square test
// parts compressed from random-like; a table of the user's own gives other.
TEST(Regions, KindsFollowTheClosestTableAndTheChiSquareTest) {
  auto table = [](const char* title) {
    static std::deque<ReferenceTable> made;  // keeps every table where it is
    made.push_back({std::string(title) + ".vtb", title, {}});
    return ClosestTable{&made.back(), 0.01};
  };
  ByteFigures figures;
  figures.Distinct = 200;
  figures.ChiSquareP = 0.5;
  struct Case {
    const char* title;
    double p;
    RegionKind kind;
  };
  const Case cases[] = {
      {"English Text", 0.5, RegionKind::Text},          {"UTF-16 Text", 0.5, RegionKind::Utf16Text},
      {"Base64 Text", 0.5, RegionKind::Base64},         {"Machine Code", 0.5, RegionKind::MachineCode},
      {"Bitmap Pixels", 0.5, RegionKind::Bitmap},       {"Zero-Padded Binary", 0.5, RegionKind::PaddedBinary},
      {"Compressed Data", 0.001, RegionKind::Compressed}, {"Compressed Data", 0.5, RegionKind::RandomLike},
      {"Random Data", 0.009, RegionKind::Compressed},   {"Random Data", 0.01, RegionKind::RandomLike},
      {"My Firmware", 0.5, RegionKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << ", p " << c.p);
    figures.ChiSquareP = c.p;
    EXPECT_EQ(RegionKindName(KindOf(figures, table(c.title))), RegionKindName(c.kind));
  }
  EXPECT_EQ(KindOf(figures, std::nullopt), RegionKind::Other);
  figures.Distinct = 1;
  EXPECT_EQ(KindOf(figures, table("Random Data")), RegionKind::Constant);
}

}  // namespace
