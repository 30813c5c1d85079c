/*
 * Runs FindByte on files written to a temporary directory and checks the returned status together
 * with the offset and the error text. The first test walks a table of searches over one file whose
 * matches lie at the edges of reads, so a result may not depend on how the file is cut into reads.
 * The second sends one request through a missing file, a failing read function and a stop flag in
 * turn, changing the request between the calls.
 */
#include "FindByte.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "TempDir.h"

namespace {

// Matches and starting points are given as multiples of the read size, so they stay on its edges
// if that size changes.
constexpr std::uint64_t kRead = kCountReadSize;

struct FindCase {
  const char* Name;
  FindDirection Direction;
  std::uint64_t From;
  std::uint64_t Begin;
  std::optional<std::uint64_t> End;
  std::optional<std::uint64_t> Expected;  // nullopt: NotFound
};

// A file of 'x' with 'A' at 5, 6, the last byte of the first read, and
// the first byte of the third read.
TEST(FindByte, FindsTheNearestByteInTheRange) {
  TempDir dir;
  std::string data(3 * kRead + 10, 'x');
  for (const std::uint64_t at : {std::uint64_t{5}, std::uint64_t{6}, kRead - 1, 2 * kRead}) data[at] = 'A';
  const std::string path = dir.Write("data", data);
  const auto fwd = FindDirection::Forward;
  const auto back = FindDirection::Backward;
  const FindCase cases[] = {
      {"at From", fwd, 5, 0, std::nullopt, 5},
      {"after From", fwd, 0, 0, std::nullopt, 5},
      {"next after a find", fwd, 6, 0, std::nullopt, 6},
      {"last byte of a read", fwd, 7, 0, std::nullopt, kRead - 1},
      {"a whole read further", fwd, kRead, 0, std::nullopt, 2 * kRead},
      {"none after the last", fwd, 2 * kRead + 1, 0, std::nullopt, std::nullopt},
      {"range end stops it", fwd, 7, 0, kRead - 1, std::nullopt},
      {"From past the end", fwd, data.size(), 0, std::nullopt, std::nullopt},
      {"back at From", back, 6, 0, std::nullopt, 6},
      {"back before From", back, 2 * kRead - 1, 0, std::nullopt, kRead - 1},
      {"back across reads", back, 3 * kRead + 9, 0, std::nullopt, 2 * kRead},
      {"none before the first", back, 4, 0, std::nullopt, std::nullopt},
      {"range begin stops it", back, kRead - 2, 7, std::nullopt, std::nullopt},
      {"From before the range", back, 3, 4, std::nullopt, std::nullopt},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FindRequest request;
    request.Path = path;
    request.Value = 'A';
    request.Direction = c.Direction;
    request.From = c.From;
    request.Begin = c.Begin;
    request.End = c.End;
    // Set beforehand so that the NotFound branch can see that the offset was left untouched.
    std::uint64_t offset = 12345;
    const FindStatus status = FindByte(request, offset);
    if (c.Expected) {
      EXPECT_EQ(status, FindStatus::Found);
      EXPECT_EQ(offset, *c.Expected);
    } else {
      EXPECT_EQ(status, FindStatus::NotFound);
      EXPECT_EQ(offset, 12345u);
    }
  }
}

// Has the signature of pread and fails as it does, with -1 and errno set; the test expects the
// text of that errno back.
ssize_t FailingRead(int, void*, std::size_t, off_t) {
  errno = EIO;
  return -1;
}

TEST(FindByte, ReportsFailureAndStop) {
  TempDir dir;
  FindRequest request;
  request.Path = dir / "missing";
  std::uint64_t offset = 0;
  std::string error;
  EXPECT_EQ(FindByte(request, offset, &error), FindStatus::Failed);
  EXPECT_FALSE(error.empty());

  request.Path = dir.Write("data", std::string(kRead * 2, 'x'));
  request.ReadAt = FailingRead;
  EXPECT_EQ(FindByte(request, offset, &error), FindStatus::Failed);
  EXPECT_EQ(error, std::strerror(EIO));

  // The real read is put back, so the read failure of the step before cannot end the search in
  // place of the stop flag.
  request.ReadAt = ::pread;
  const std::atomic<bool> stop = true;
  request.Stop = &stop;
  EXPECT_EQ(FindByte(request, offset, &error), FindStatus::Cancelled);
  EXPECT_EQ(error, "cancelled");
}

}  // namespace
