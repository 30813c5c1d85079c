#include "CountFileBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

ByteHistogram Sentinel() {
  ByteHistogram histogram;
  for (std::size_t v = 0; v < 256; ++v) histogram.Counts[v] = 1000 + v;
  histogram.Total = 4242;
  return histogram;
}

// One less than 64 KiB, so that these blocks' boundaries fall everywhere
// but on the boundaries of the counter's own reads.
constexpr std::size_t kReadBlockSize = 65535;

// Bytes whose value depends on the position inside and the number of the
// 65535-byte block, so a lost, repeated or shifted block changes the counts.
std::string BlockPattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<char>(i * 7 + i / kReadBlockSize * 13 + (i % kReadBlockSize == 0 ? 101 : 0));
  }
  return data;
}

ByteHistogram Expected(const std::string& data) {
  ByteHistogram histogram;
  for (const char c : data) ++histogram.Counts[static_cast<std::uint8_t>(c)];
  histogram.Total = static_cast<std::int64_t>(data.size());
  return histogram;
}

class CountFileBytesSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CountFileBytesSizes, CountsEveryByteAcrossBlockBoundaries) {
  TempDir dir;
  const std::string data = BlockPattern(GetParam());
  const std::string path = dir.Write("data", data);
  ByteHistogram histogram = Sentinel();
  std::string error = "untouched";
  ASSERT_TRUE(CountFileBytes(path, histogram, &error));
  EXPECT_EQ(histogram, Expected(data));
  EXPECT_EQ(error, "untouched");
}

INSTANTIATE_TEST_SUITE_P(BlockBoundaries, CountFileBytesSizes,
                         ::testing::Values(0, 1, 7, 8, 9, kReadBlockSize - 1, kReadBlockSize,
                                           kReadBlockSize + 1, 2 * kReadBlockSize, 2 * kReadBlockSize + 1,
                                           1'000'003));

TEST(CountFileBytes, EmptyFileGivesZeroCountsAndTotal) {
  TempDir dir;
  ByteHistogram histogram = Sentinel();
  ASSERT_TRUE(CountFileBytes(dir.Write("empty", ""), histogram));
  EXPECT_EQ(histogram, ByteHistogram{});
}

// Every refusal leaves the histogram exactly as it was, so the caller keeps
// showing the previous file, and names the reason.
class CountFileBytesRefusals : public ::testing::Test {
 protected:
  void Expect(const std::string& path, const std::string& reason) {
    SCOPED_TRACE(path);
    ByteHistogram histogram = Sentinel();
    std::string error;
    EXPECT_FALSE(CountFileBytes(path, histogram, &error));
    EXPECT_EQ(histogram, Sentinel());
    EXPECT_EQ(error, reason);
    // The reason is optional.
    EXPECT_FALSE(CountFileBytes(path, histogram));
    EXPECT_EQ(histogram, Sentinel());
  }

  TempDir dir;
};

TEST_F(CountFileBytesRefusals, MissingPathsAndDirectories) {
  const std::string dangling = dir / "dangling";
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
  Expect(dir / "missing", std::strerror(ENOENT));
  Expect("", std::strerror(ENOENT));
  Expect(dangling, std::strerror(ENOENT));
  Expect(dir.Path(), std::strerror(EISDIR));
  Expect(dir.Write("file", "x") + "/", std::strerror(ENOTDIR));
}

// Neither a FIFO without a writer nor an endless device may be read as a
// file: the first would block forever, the second never end. Each says
// what it is.
TEST_F(CountFileBytesRefusals, FifoAndDevicesAtOnce) {
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto attempt = std::async(std::launch::async, [&] {
    Expect(fifo, "A pipe, socket or terminal is read as a stream, without ranges or a map");
  });
  if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "CountFileBytes blocked on a FIFO";
  }
  attempt.get();
  Expect("/dev/zero", "A character device is not counted: it may never end");
  Expect("/dev/null", "A character device is not counted: it may never end");
}

// /proc/self/mem opens as a regular file, and its first read fails with EIO.
TEST_F(CountFileBytesRefusals, ReadErrorPartWay) {
  if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "/proc/self/mem is not available";
  Expect("/proc/self/mem", std::strerror(EIO));
}

TEST(CountFileBytes, FileKeptOpenByAWriterIsCounted) {
  TempDir dir;
  const std::string path = dir.Write("shared", "abcabc");
  const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ByteHistogram histogram;
  EXPECT_TRUE(CountFileBytes(path, histogram));
  ::close(writer);
  EXPECT_EQ(histogram, Expected("abcabc"));
}

TEST(CountFileBytes, SymbolicLinkCountsItsTarget) {
  TempDir dir;
  const std::string target = dir.Write("target", "zzz");
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ByteHistogram histogram;
  ASSERT_TRUE(CountFileBytes(link, histogram));
  EXPECT_EQ(histogram, Expected("zzz"));
}

// SLOW (a few seconds): reads 4 GiB of holes of a sparse file, so that the
// count of value 0 passes 2^32 and the total passes the 32-bit range. A
// 32-bit counter anywhere on the way would wrap.
TEST(CountFileBytesLarge, SparseFileOver4GiBCountsExactly) {
  TempDir dir;
  constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
  const std::string path = dir / "sparse";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::array<std::uint8_t, 3> tail = {0x01, 0xFF, 0x01};
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), k4GiB), static_cast<ssize_t>(tail.size()));
  ::close(fd);

  ByteHistogram histogram = Sentinel();
  ASSERT_TRUE(CountFileBytes(path, histogram));
  ByteHistogram expected;
  expected.Counts[0] = std::uint64_t{1} << 32;
  expected.Counts[0x01] = 2;
  expected.Counts[0xFF] = 1;
  expected.Total = k4GiB + 3;
  EXPECT_EQ(histogram, expected);
}

}  // namespace
