/*
 * Checks reading and writing of table files: 256 unsigned 32-bit counts in byte value order,
 * little-endian, 1024 bytes in all. The reading tests use bytes built by hand, so they do not
 * depend on the writer, and load into a prefilled histogram to show whether it was replaced or
 * left alone. The writing tests cover the round trip, a count that does not fit, and targets that
 * cannot be replaced.
 */
#include "TableFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace {

// Count v fills bytes 4v to 4v+3, lowest byte first: 0x01020304 is stored as 04 03 02 01. An entry
// that does not fit whole is left as filler, so with size 1023 the last count, which needs byte
// 1023, is not written.
std::string LittleEndianTable(const std::array<std::uint32_t, 256>& counts, std::size_t size = kTableFileSize) {
  std::string bytes(size, '\x5A');
  for (int v = 0; v < 256 && 4 * v + 3 < static_cast<int>(size); ++v) {
    for (int i = 0; i < 4; ++i) bytes[4 * v + i] = static_cast<char>(counts[v] >> (8 * i));
  }
  return bytes;
}

ByteHistogram Sentinel() {
  ByteHistogram h;
  h.Counts.fill(77);
  h.Total = 77 * 256;
  return h;
}

TEST(TableFile, ReadsLittleEndianCountsAndSumsThemIn64Bits) {
  TempDir dir;
  std::array<std::uint32_t, 256> counts{};
  counts[0] = 0xFFFFFFFFu;
  counts[1] = 0x01020304u;
  counts[255] = 0xFFFFFFFFu;
  // Bytes after the table are ignored.
  const std::string path = dir.Write("t.vtb", LittleEndianTable(counts) + "trailing bytes");
  ByteHistogram h = Sentinel();
  ASSERT_TRUE(LoadTableFile(path, h));
  EXPECT_EQ(h.Counts[0], 0xFFFFFFFFu);
  EXPECT_EQ(h.Counts[1], 0x01020304u);
  EXPECT_EQ(h.Counts[2], 0u);
  // The sum is 8606843650, which 32 bits cannot hold.
  EXPECT_EQ(h.Total, 2 * 4294967295LL + 0x01020304);
}

TEST(TableFile, AllZeroTableHasTotalZero) {
  TempDir dir;
  ByteHistogram h = Sentinel();
  ASSERT_TRUE(LoadTableFile(dir.Write("zero.vtb", std::string(1024, '\0')), h));
  EXPECT_EQ(h, ByteHistogram{});
}

TEST(TableFile, RefusesWhatIsNoWholeTableAndKeepsTheHistogram) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub.vtb");
  // The file of 1023 bytes is one short of a table. /dev/zero could deliver 1024 bytes, yet it
  // must be refused as well.
  const std::string cases[] = {
      dir.Write("short.vtb", LittleEndianTable({}, 1023)),
      dir.Write("empty.vtb", ""),
      dir / "missing.vtb",
      dir / "sub.vtb",
      "/dev/zero",
  };
  for (const std::string& path : cases) {
    ByteHistogram h = Sentinel();
    std::string error;
    EXPECT_FALSE(LoadTableFile(path, h, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
    EXPECT_EQ(h, Sentinel()) << path;
  }
}

TEST(TableFile, WriteThenLoadGivesTheSameCounts) {
  TempDir dir;
  ByteHistogram h;
  // The factor is 2^24 + 43, so the top byte follows v and the low bytes vary too: 1 gives
  // 0x0100002B, 2 gives 0x02000056.
  for (int v = 0; v < 256; ++v) h.Counts[v] = static_cast<std::uint64_t>(v) * 16777259u % 4294967296u;
  for (const auto c : h.Counts) h.Total += static_cast<std::int64_t>(c);
  const std::string path = dir / "out.vtb";
  ASSERT_TRUE(WriteTableFile(path, h));
  EXPECT_EQ(std::filesystem::file_size(path), kTableFileSize);
  ByteHistogram back;
  ASSERT_TRUE(LoadTableFile(path, back));
  EXPECT_EQ(back, h);
}

TEST(TableFile, CountsPast32BitsAreRefusedAndNothingIsWritten) {
  TempDir dir;
  const std::string old = dir.Write("old.vtb", "previous contents");
  ByteHistogram h;
  // This is 2^32, one more than the largest count an entry can hold.
  h.Counts[3] = 4294967296u;
  std::string error;
  EXPECT_FALSE(WriteTableFile(old, h, &error));
  EXPECT_NE(error.find("byte value 3"), std::string::npos) << error;
  EXPECT_FALSE(WriteTableFile(dir / "new.vtb", h));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.vtb"));
  std::ifstream in(old, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous contents");
}

TEST(TableFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  // The target is a folder: the rename fails after the data was written.
  std::filesystem::create_directory(dir / "taken.vtb");
  // The entry inside keeps the folder from being empty, so a rename cannot replace it.
  std::filesystem::create_directory(dir / "taken.vtb/inside");
  EXPECT_FALSE(WriteTableFile(dir / "taken.vtb", ByteHistogram{}));
  EXPECT_FALSE(WriteTableFile(dir / "no/such/folder.vtb", ByteHistogram{}));
  int entries = 0;
  // The iterator does not descend, so "inside" is not counted, while a temporary left beside the
  // target would make it 2.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);  // only the folder
}

}  // namespace
