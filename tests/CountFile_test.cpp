#include "CountFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Entropy.h"
#include "ProcessorCount.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Bytes that depend on their position and on the number of their read, so
// that a lost, repeated or shifted read changes the counts.
std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<char>(i * 7 + i / kCountReadSize * 13 + (i % kCountReadSize == 0 ? 101 : 0));
  }
  return data;
}

ByteHistogram Expected(std::string_view data) {
  ByteHistogram histogram;
  for (const char c : data) ++histogram.Counts[static_cast<std::uint8_t>(c)];
  histogram.Total = static_cast<std::int64_t>(data.size());
  return histogram;
}

CountResult Sentinel() {
  CountResult result;
  for (std::size_t v = 0; v < 256; ++v) result.Histogram.Counts[v] = 1000 + v;
  result.Histogram.Total = 4242;
  result.Length = 77;
  result.EntropyMap = {1.5};
  return result;
}

void ExpectUntouched(const CountResult& result) {
  const CountResult sentinel = Sentinel();
  EXPECT_EQ(result.Histogram, sentinel.Histogram);
  EXPECT_EQ(result.Length, sentinel.Length);
  EXPECT_EQ(result.EntropyMap, sentinel.EntropyMap);
}

CountResult MustCount(const CountRequest& request) {
  CountResult result;
  std::string error;
  EXPECT_EQ(CountFile(request, result, &error), CountStatus::Done) << error;
  return result;
}

// Every thread count, with and without a map, gives the counts of the bytes,
// whatever the size: empty, one byte, a read +-1, sizes that do not divide
// by the thread count, and one that takes a reading thread's ring round
// more than once.
class CountFileSplits : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CountFileSplits, EveryThreadCountAndMapGivesTheSameCounts) {
  TempDir dir;
  const std::string data = Pattern(GetParam());
  CountRequest request;
  request.Path = dir.Write("data", data);
  std::vector<double> firstMap;
  // 7 blocks keep their counts; 70000 (tiny blocks, or one per byte) only
  // their entropy.
  for (const std::uint32_t mapBlocks : {0u, 7u, 70000u}) {
    for (const auto& [threads, readAhead] : {std::pair{1, false}, {1, true}, {2, false}, {2, true}, {3, true}, {8, false}}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << ", map " << mapBlocks << ", read-ahead " << readAhead);
      request.Threads = threads;
      request.MapBlocks = mapBlocks;
      request.ReadAhead = readAhead;
      const CountResult result = MustCount(request);
      EXPECT_EQ(result.Histogram, Expected(data));
      EXPECT_EQ(result.Length, data.size());
      EXPECT_FALSE(result.Changed);
      if (mapBlocks == 0 || data.empty()) {
        EXPECT_TRUE(result.EntropyMap.empty());
        EXPECT_EQ(result.Blocks.Grid.Blocks, 0u);
        continue;
      }
      const BlockGrid& grid = result.Blocks.Grid;
      EXPECT_EQ(grid, BlockGrid::For(data.size(), mapBlocks));
      ASSERT_EQ(result.EntropyMap.size(), grid.Blocks);
      ASSERT_EQ(result.Blocks.Counts.size(), grid.Blocks <= kMaxCountedBlocks ? grid.Blocks : 0u);
      if (threads == 1) {
        firstMap = result.EntropyMap;
        for (std::uint64_t i = 0; i < grid.Blocks; ++i) {
          const ByteHistogram own = Expected(std::string_view(data).substr(grid.Begin(i), grid.Size(i)));
          ASSERT_EQ(result.EntropyMap[i], ShannonEntropy(own.Counts)) << i;
          if (result.Blocks.Kept()) {
            ASSERT_EQ(result.Blocks.Counts[i], own.Counts) << i;
          }
        }
      }
      EXPECT_EQ(result.EntropyMap, firstMap);  // exactly: the same bytes make each block
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AwkwardSizes, CountFileSplits,
                         ::testing::Values(0, 1, 5, kCountReadSize - 1, kCountReadSize, kCountReadSize + 1,
                                           3 * kCountReadSize + 1, 1'000'003, 21 * kCountReadSize + 5));

// Drops the bytes of path from offset (a multiple of the page size) on out
// of the page cache; false when the system keeps them (a file system in
// memory). Asked with mincore, which unlike a read starts no read-ahead
// that would bring them back before the count reads them.
bool DropFromCache(const std::string& path, std::uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);  // only clean pages can be dropped
  ::posix_fadvise(fd, static_cast<off_t>(offset), 0, POSIX_FADV_DONTNEED);
  struct stat st{};
  bool dropped = false;
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > offset) {
    const std::size_t length = static_cast<std::size_t>(st.st_size) - offset;
    void* const at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (at != MAP_FAILED) {
      std::vector<unsigned char> resident((length + 4095) / 4096);
      dropped = ::mincore(at, length, resident.data()) == 0 &&
                std::none_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
      ::munmap(at, length);
    }
  }
  ::close(fd);
  return dropped;
}

// Threads of this process.
std::size_t ThreadsNow() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// One counting thread with a core to spare reads a cached file itself, and
// starts a reading thread at the first read the page cache cannot serve:
// the whole file, or its second half, dropped from the cache. Every way
// counts every byte once.
TEST(CountFileReadAhead, StartsAtTheFirstReadThePageCacheCannotServe) {
  if (UsableProcessors() < 2) GTEST_SKIP() << "no core to spare for reading ahead";
  TempDir dir;
  const std::string data = Pattern(2 * kMinBytesForReadAhead + 12345);
  struct Case {
    const char* Name;
    std::optional<std::uint64_t> DropFrom;  // none: all cached
    bool ReadsAhead;
  };
  for (const Case& c : {Case{"cached", std::nullopt, false}, Case{"none cached", 0, true},
                        Case{"first half cached", kMinBytesForReadAhead, true}}) {
    SCOPED_TRACE(c.Name);
    CountRequest request;
    request.Path = dir.Write("data", data);
    request.Threads = 1;
    if (c.DropFrom && !DropFromCache(request.Path, *c.DropFrom)) GTEST_SKIP() << "the page cache keeps the file";
    // A watcher notes the most threads seen while the count runs.
    std::atomic<bool> done = false;
    std::atomic<std::size_t> most = 0;
    std::jthread watcher([&] {
      while (!done) most = std::max(most.load(), ThreadsNow());
    });
    while (most == 0) std::this_thread::yield();
    const std::size_t before = most;
    CountResult result;
    std::string error;
    const CountStatus status = CountFile(request, result, &error);
    done = true;
    watcher.join();
    ASSERT_EQ(status, CountStatus::Done) << error;
    EXPECT_EQ(result.Histogram, Expected(data));
    EXPECT_EQ(most > before, c.ReadsAhead);
  }
}

TEST(CountFile, ChoosesOneThreadForSmallRangesAndAFewForLargeOnes) {
  EXPECT_EQ(ChooseThreads(0), 1);
  EXPECT_EQ(ChooseThreads(kMinBytesForThreads - 1), 1);
  EXPECT_GE(ChooseThreads(std::uint64_t{1} << 40), 1);
  EXPECT_LE(ChooseThreads(std::uint64_t{1} << 40), kMaxChosenThreads);
  EXPECT_EQ(MapBlocksFor(0), 1u);
  EXPECT_EQ(MapBlocksFor(kMinMapBlockSize * 10), 10u);
  EXPECT_EQ(MapBlocksFor(kMinMapBlockSize * 10 + 1), 10u);
  EXPECT_EQ(MapBlocksFor(kMinMapBlockSize * 11 - 1), 10u);
  EXPECT_EQ(MapBlocksFor(std::uint64_t{1} << 40), kMaxMapBlocks);
}

// A range counts exactly the bytes a copy of it holds.
TEST(CountFileRange, CountsTheExtractedBytes) {
  TempDir dir;
  constexpr std::uint64_t kSize = 3 * kCountReadSize + 5;
  const std::string data = Pattern(kSize);
  CountRequest request;
  request.Path = dir.Write("data", data);
  const struct {
    std::uint64_t offset;
    std::optional<std::uint64_t> length;
  } cases[] = {
      {0, 1000},         {0, 0},       {0, std::nullopt}, {12345, 200'000}, {kSize - 1, 1},
      {kSize, 0},        {kSize, std::nullopt},           {kSize - 1001, std::nullopt},
      {kCountReadSize - 1, 2 * kCountReadSize + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", length " << c.length.value_or(-1));
    request.Offset = c.offset;
    request.Length = c.length;
    const std::string_view expected = std::string_view(data).substr(c.offset, c.length.value_or(std::string::npos));
    for (const int threads : {1, 2}) {
      request.Threads = threads;
      const CountResult result = MustCount(request);
      EXPECT_EQ(result.Histogram, Expected(expected));
      EXPECT_EQ(result.Length, expected.size());
    }
  }
}

TEST(CountFileRange, PastTheEndIsAClearErrorThatChangesNothing) {
  TempDir dir;
  CountRequest request;
  request.Path = dir.Write("data", "0123456789");
  const struct {
    std::uint64_t offset;
    std::optional<std::uint64_t> length;
    const char* reason;
  } cases[] = {
      {11, std::nullopt, "The range starts past the end of the file (10 bytes)"},
      {11, 0, "The range starts past the end of the file (10 bytes)"},
      {0, 11, "The range ends past the end of the file (10 bytes)"},
      {9, 2, "The range ends past the end of the file (10 bytes)"},
      {5, UINT64_MAX, "The range ends past the end of the file (10 bytes)"},
  };
  for (const auto& c : cases) {
    request.Offset = c.offset;
    request.Length = c.length;
    CountResult result = Sentinel();
    std::string error;
    EXPECT_EQ(CountFile(request, result, &error), CountStatus::Failed);
    EXPECT_EQ(error, c.reason);
    ExpectUntouched(result);
  }
}

// Makes a sparse file of size bytes, all holes but its last byte.
std::string SparseFile(const TempDir& dir, std::uint64_t size) {
  const std::string path = dir / "sparse";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, "x", 1, static_cast<off_t>(size - 1)), 1);
  ::close(fd);
  return path;
}

TEST(CountFileStop, EndsALargeCountPromptlyAndChangesNothing) {
  TempDir dir;
  CountRequest request;
  request.Path = SparseFile(dir, std::uint64_t{1} << 40);  // hours of holes
  std::atomic<bool> stop = false;
  request.Stop = &stop;
  for (const int threads : {1, 2}) {
    for (const std::uint32_t map : {0u, kMaxMapBlocks}) {
      request.Threads = threads;
      request.MapBlocks = map;
      request.ReadAhead = threads == 1;  // a reader waiting for a full ring must end too
      stop = false;
      std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop = true;
      });
      CountResult result = Sentinel();
      std::string error;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(CountFile(request, result, &error), CountStatus::Cancelled);
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
      EXPECT_EQ(error, "cancelled");
      ExpectUntouched(result);
    }
  }
}

TEST(CountFileStop, AStopRequestedBeforeTheStartReadsNothing) {
  TempDir dir;
  std::atomic<bool> stop = true;
  CountRequest request;
  request.Path = dir.Write("data", "abc");
  request.Stop = &stop;
  CountResult result = Sentinel();
  EXPECT_EQ(CountFile(request, result), CountStatus::Cancelled);
  ExpectUntouched(result);
}

// Reads fail with EIO from the middle of the file on, which is inside the
// second of two ranges.
ssize_t FailInSecondHalf(int fd, void* buffer, std::size_t count, off_t offset) {
  if (offset >= 2 * static_cast<off_t>(kCountReadSize)) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, count, offset);
}

TEST(CountFileErrors, AReadErrorInTheSecondRangeFailsTheWholeCount) {
  TempDir dir;
  CountRequest request;
  request.Path = dir.Write("data", Pattern(4 * kCountReadSize));
  request.ReadAt = FailInSecondHalf;
  for (const auto& [map, readAhead] : {std::pair{0u, false}, {16u, false}, {0u, true}, {16u, true}}) {
    SCOPED_TRACE(testing::Message() << "map " << map << ", read-ahead " << readAhead);
    request.Threads = 2;
    request.MapBlocks = map;
    request.ReadAhead = readAhead;
    CountResult result = Sentinel();
    std::string error;
    EXPECT_EQ(CountFile(request, result, &error), CountStatus::Failed);
    EXPECT_EQ(error, std::strerror(EIO));
    ExpectUntouched(result);
  }
}

ssize_t SlowRead(int fd, void* buffer, std::size_t count, off_t offset) {
  std::this_thread::sleep_for(2ms);
  return ::pread(fd, buffer, count, offset);
}

TEST(CountFileProgress, RisesAtAFewDozenCallsASecondAndEndsAtTheSize) {
  TempDir dir;
  const std::string data = Pattern(96 * kCountReadSize + 17);  // ~200 ms of slow reads on one thread
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    CountRequest request;
    request.Path = dir.Write("data", data);
    request.Threads = threads;
    request.ReadAt = SlowRead;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::uint64_t> seen;
    request.Progress = [&](std::uint64_t counted, std::uint64_t length) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_EQ(length, data.size());
      seen.push_back(counted);
    };
    const auto start = std::chrono::steady_clock::now();
    MustCount(request);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), data.size());
    EXPECT_LE(seen.size(), static_cast<std::size_t>(elapsed / kProgressInterval) + 2);
  }
}

// Reads of the thread that called CountFile wait, as when something else
// takes its core; the bytes each kind of thread read are noted.
std::thread::id g_slowThread;
std::atomic<std::uint64_t> g_slowBytes, g_otherBytes;

ssize_t SlowOnTheCaller(int fd, void* buffer, std::size_t count, off_t offset) {
  const bool slow = std::this_thread::get_id() == g_slowThread;
  // Far slower than a count of 256 KiB, even under ThreadSanitizer on a
  // busy machine.
  if (slow) std::this_thread::sleep_for(50ms);
  const ssize_t n = ::pread(fd, buffer, count, offset);
  if (n > 0) (slow ? g_slowBytes : g_otherBytes) += static_cast<std::uint64_t>(n);
  return n;
}

// A plain count's threads take pieces of the range in turn: a thread that
// gets less time counts less, instead of holding up the count with a fixed
// half (which the slow thread would read here in about two seconds).
TEST(CountFileBalance, AThreadThatGetsLessTimeCountsLess) {
  TempDir dir;
  const std::string data = Pattern(32 * kCountReadSize + 3);
  for (const auto& [threads, grows] : {std::pair{2, false}, {3, false}, {2, true}}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, length " << (grows ? "to the end" : "given"));
    CountRequest request;
    request.Path = dir.Write("data", data);
    request.Threads = threads;
    request.ReadAhead = false;
    if (!grows) request.Length = data.size();
    request.ReadAt = SlowOnTheCaller;
    g_slowThread = std::this_thread::get_id();
    g_slowBytes = 0;
    g_otherBytes = 0;
    const CountResult result = MustCount(request);
    EXPECT_EQ(result.Histogram, Expected(data));
    EXPECT_EQ(g_slowBytes + g_otherBytes, data.size());
    EXPECT_LE(g_slowBytes * 8, data.size() * 3) << g_slowBytes << " of " << data.size();
  }
}

// The file under count changes at the read of its first byte, before any
// other read goes ahead: it grows, or shrinks.
std::string g_changingPath;
std::atomic<bool> g_changed;
enum class Change { Grow, Shrink } g_change;

ssize_t ChangeAtFirstRead(int fd, void* buffer, std::size_t count, off_t offset) {
  if (offset == 0 && !g_changed) {
    std::this_thread::sleep_for(20ms);  // a later modification time, whatever the clock's step
    if (g_change == Change::Grow) {
      const int writer = ::open(g_changingPath.c_str(), O_WRONLY | O_APPEND);
      EXPECT_EQ(::write(writer, "zzzzz", 5), 5);
      ::close(writer);
    } else {
      EXPECT_EQ(::truncate(g_changingPath.c_str(), 1000), 0);
    }
    g_changed = true;
  }
  while (!g_changed) std::this_thread::sleep_for(1ms);
  return ::pread(fd, buffer, count, offset);
}

TEST(CountFileChanges, AFileChangedWhileReadIsCountedAsReadAndNoted) {
  TempDir dir;
  const std::string data = Pattern(3 * kCountReadSize);
  for (const int threads : {1, 2}) {
    // Without a map: the reading thread is the one that sees the change, or,
    // without one, the threads that take pieces of the range in turn.
    for (const auto& [map, readAhead] : {std::pair{0u, true}, {5u, false}, {0u, false}}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << ", map " << map << ", read-ahead " << readAhead);
      CountRequest request;
      request.Path = g_changingPath = dir.Write("data", data);
      request.Threads = threads;
      request.MapBlocks = map;
      request.ReadAhead = readAhead;
      request.ReadAt = ChangeAtFirstRead;

      g_changed = false;
      g_change = Change::Grow;
      CountResult grown = MustCount(request);
      EXPECT_TRUE(grown.Changed);
      // Without a map what the file grew by is counted too; with one the
      // count keeps to the length its blocks were cut from, so that they
      // (and the regions on them) cover exactly the bytes counted.
      EXPECT_EQ(grown.Histogram, Expected(map == 0 ? data + "zzzzz" : data));
      EXPECT_EQ(grown.Length, data.size());
      if (map != 0) {
        ByteHistogram inBlocks;
        for (const BlockCountsArray& block : grown.Blocks.Counts) {
          for (std::size_t v = 0; v < 256; ++v) inBlocks.Counts[v] += block[v];
        }
        for (const std::uint64_t count : inBlocks.Counts) inBlocks.Total += static_cast<std::int64_t>(count);
        EXPECT_EQ(inBlocks, grown.Histogram);
      }

      g_changingPath = dir.Write("data", data);
      g_changed = false;
      g_change = Change::Shrink;
      CountResult shrunk = MustCount(request);
      EXPECT_TRUE(shrunk.Changed);
      EXPECT_EQ(shrunk.Histogram, Expected(data.substr(0, 1000)));
    }
  }
}

// The same bytes as an English text.
std::string Text(std::size_t size) {
  static constexpr std::string_view kWords[] = {"the ", "of ", "and ", "a ", "to ", "in ", "is ", "byte ",
                                                "file ", "value ", "count ", "which ", "shows ", "\n"};
  std::string text;
  std::mt19937 rng(7);
  while (text.size() < size) text += kWords[rng() % std::size(kWords)];
  text.resize(size);
  return text;
}

TEST(CountFileMap, ZeroTextAndRandomBlocksSitWhereTheyAre) {
  TempDir dir;
  constexpr std::size_t kPiece = 64 * 1024;
  std::string random(kPiece, '\0');
  std::mt19937_64 rng(3);
  for (char& c : random) c = static_cast<char>(rng());
  const std::string data = std::string(kPiece, '\0') + Text(kPiece) + random;
  CountRequest request;
  request.Path = dir.Write("data", data);
  request.MapBlocks = MapBlocksFor(data.size());  // 48 blocks of 4 KiB
  for (const int threads : {1, 2}) {
    request.Threads = threads;
    const CountResult result = MustCount(request);
    ASSERT_EQ(result.EntropyMap.size(), 48u);
    EXPECT_EQ(result.Blocks.Grid.Size(0), kMinMapBlockSize);
    for (std::size_t i = 0; i < 48; ++i) {
      SCOPED_TRACE(i);
      const double e = result.EntropyMap[i];
      if (i < 16) EXPECT_EQ(e, 0.0);
      else if (i < 32) EXPECT_TRUE(e > 3.5 && e < 5) << e;
      else EXPECT_GT(e, 7.9);
    }
  }
}

// Blocks of a megabyte or more go through the pair counter, merged once a
// block: each block's entropy must still be that of its own bytes alone, its
// first half's counts those of its first half, its head its first bytes,
// and the whole count that of every byte, whatever the thread split.
TEST(CountFileMap, LargeBlocksMatchTheirOwnBytes) {
  TempDir dir;
  const std::size_t piece = kPairKernelMapBlockSize + 12345;
  std::string random(piece, '\0');
  std::mt19937_64 rng(5);
  for (char& c : random) c = static_cast<char>(rng() % 200);
  const std::string data = Text(piece) + std::string(piece, '\0') + random + Pattern(piece / 3);
  CountRequest request;
  request.Path = dir.Write("data", data);
  request.MapBlocks = 3;
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    request.Threads = threads;
    const CountResult result = MustCount(request);
    EXPECT_EQ(result.Histogram, Expected(data));
    const BlockGrid& grid = result.Blocks.Grid;
    ASSERT_GE(grid.Size(0), kPairKernelMapBlockSize);
    ASSERT_EQ(result.EntropyMap.size(), 3u);
    ASSERT_EQ(result.Blocks.Counts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string_view block = std::string_view(data).substr(grid.Begin(i), grid.Size(i));
      EXPECT_DOUBLE_EQ(result.EntropyMap[i], ShannonEntropy(Expected(block).Counts)) << i;
      EXPECT_EQ(result.Blocks.Counts[i], Expected(block).Counts) << i;
      const HalfCountsArray* half = result.Blocks.HalfOf(i);
      ASSERT_NE(half, nullptr) << i;
      const ByteHistogram expected = Expected(block.substr(0, result.Blocks.Middle(i) - grid.Begin(i)));
      EXPECT_TRUE(std::equal(half->begin(), half->end(), expected.Counts.begin())) << i;
      const std::span<const std::uint8_t> head = result.Blocks.HeadOf(i);
      ASSERT_EQ(head.size(), kBlockHeadBytes) << i;
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()),
                block.substr(0, kBlockHeadBytes))
          << i;
    }
  }
  // Blocks below a megabyte keep no halves (what they would save is small)
  // and no heads.
  request.MapBlocks = 4;
  EXPECT_TRUE(MustCount(request).Blocks.Halves.empty());
  EXPECT_TRUE(MustCount(request).Blocks.HeadOf(0).empty());
  EXPECT_EQ(MapBlocksFor(kPairKernelMapBlockSize * kMinPairMapBlocks - 1), kMaxMapBlocks);
  EXPECT_EQ(MapBlocksFor(std::uint64_t{1} << 30), 1024u);
}

TEST(CountStream, CountsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string data = Pattern(3 * kCountReadSize + 5);
  std::jthread writer([&] {
    EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
  });
  ByteHistogram histogram;
  EXPECT_EQ(CountStream(fds[0], nullptr, histogram), CountStatus::Done);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(histogram, Expected(data));
}

}  // namespace
