/*
 * Checks how far read buffers start from a page boundary, relative to the file position read into
 * them. The first two tests measure MakeReadBuffer and For directly. The last runs CountFile and
 * FindByte over a 6 MiB file with RecordingRead as their read function, which tallies good and
 * misplaced reads in two counters. Those counters outlive a run, so they are zeroed before each
 * one.
 */
#include "PlacedBuffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "CountFile.h"
#include "FindByte.h"
#include "TempDir.h"

namespace {

TEST(PlacedBuffer, LiesHalfAPagePastTheFirstReadsPageOffset) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{4096},
                                 std::size_t{(256 << 10) + 3}}) {
    // Only the remainder within a page shifts the start, so the positions lie around half a page
    // and at both ends of one.
    for (const std::uint64_t pos : {0ULL, 1ULL, 2047ULL, 2048ULL, 4095ULL, 4096ULL * 3 + 100, (1ULL << 40) + 17}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " first read at " << pos);
      const PlacedBuffer buffer = MakeReadBuffer(size, pos);
      ASSERT_TRUE(buffer);
      EXPECT_EQ(buffer.size(), size);
      EXPECT_EQ(PagePlacement(buffer.get(), pos), kReadPlacement);
      // Every byte is the buffer's own (the sanitizer build checks).
      if (size > 0) std::memset(buffer.get(), 0xA5, size);
    }
  }
}

TEST(PlacedBuffer, ReadsAtAnyPositionKeepThePlacement) {
  // The slack is the room For has to move the start; the last two checks hold 100 bytes inside the
  // buffer wherever it lands.
  const PlacedBuffer buffer = MakeReadBuffer(100 + kReadSlack);
  for (const std::uint64_t pos : {0ULL, 1ULL, 2048ULL, 4095ULL, 4097ULL, (1ULL << 33) + 4000}) {
    SCOPED_TRACE(pos);
    std::uint8_t* const at = buffer.For(pos);
    EXPECT_EQ(PagePlacement(at, pos), kReadPlacement);
    EXPECT_GE(at, buffer.get());
    EXPECT_LE(at + 100, buffer.get() + buffer.size());
  }
}

// Every read the count and find make lands in a placed buffer: a read that
// went into memory from elsewhere (malloc's 16 bytes past a page) would
// make the system's copy several times slower on some processors.
std::atomic<int> g_reads{0};
std::atomic<int> g_misplaced{0};

// Passes the call on to pread unchanged and judges the address against the offset. Runs with
// several threads may call it at once, hence the atomic counters.
ssize_t RecordingRead(int fd, void* buffer, std::size_t count, off_t offset) {
  const ssize_t n = ::pread(fd, buffer, count, offset);
  // A read at the end of the file copies nothing, wherever it goes.
  if (n <= 0) return n;
  ++g_reads;
  if (PagePlacement(buffer, static_cast<std::uint64_t>(offset)) != kReadPlacement) ++g_misplaced;
  return n;
}

TEST(PlacedBuffer, CountAndFindReadIntoPlacedBuffers) {
  TempDir dir;
  std::string bytes(std::size_t{6} << 20, '\0');
  std::mt19937 rng(3);
  for (char& c : bytes) c = static_cast<char>(rng() % 200);
  // The random bytes stay below 200, so 250 occurs only here and both search directions must end
  // at this position.
  bytes[5'000'001] = static_cast<char>(250);
  const std::string path = dir.Write("bytes.bin", bytes);

  struct Case {
    int Threads;
    bool ReadAhead;
    std::uint64_t Offset;
    std::uint32_t MapBlocks;
  };
  for (const Case c : {Case{1, false, 0, 0}, Case{1, true, 0, 0}, Case{2, false, 100, 0}, Case{2, true, 4095, 0},
                       Case{3, true, 1, 64}, Case{1, false, 2049, 7}}) {
    SCOPED_TRACE(testing::Message() << c.Threads << " threads, read-ahead " << c.ReadAhead << ", offset "
                                    << c.Offset << ", map " << c.MapBlocks);
    g_reads = 0;
    g_misplaced = 0;
    CountRequest request;
    request.Path = path;
    request.Offset = c.Offset;
    request.Threads = c.Threads;
    request.ReadAhead = c.ReadAhead;
    request.MapBlocks = c.MapBlocks;
    request.ReadAt = RecordingRead;
    CountResult result;
    ASSERT_EQ(CountFile(request, result), CountStatus::Done);
    // The count runs from Offset to the end: with 4095 it is 6,291,456 - 4,095 = 6,287,361 bytes.
    EXPECT_EQ(result.Histogram.Total, static_cast<std::int64_t>(bytes.size() - c.Offset));
    EXPECT_GT(g_reads.load(), 0);
    EXPECT_EQ(g_misplaced.load(), 0);
  }

  for (const FindDirection direction : {FindDirection::Forward, FindDirection::Backward}) {
    g_reads = 0;
    g_misplaced = 0;
    FindRequest request;
    request.Path = path;
    request.Value = 250;
    request.Direction = direction;
    // Starts on opposite sides of the value, so that each search has to read over a million bytes
    // to reach it.
    request.From = direction == FindDirection::Forward ? 3 : bytes.size() - 5;
    request.ReadAt = RecordingRead;
    std::uint64_t found = 0;
    ASSERT_EQ(FindByte(request, found), FindStatus::Found);
    EXPECT_EQ(found, 5'000'001u);
    EXPECT_GT(g_reads.load(), 0);
    EXPECT_EQ(g_misplaced.load(), 0);
  }
}

}  // namespace
