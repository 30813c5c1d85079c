/*
 * Searches a file for one byte value, forward or backward from a starting offset, one buffer of at
 * most kCountReadSize bytes at a time. The requested range is first clipped to the size of the
 * opened file. Both directions then walk it through the same read step, and the first hit ends the
 * search. offset is written only on Found, and error only on failure or cancellation.
 */
#include "FindByte.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "ZvFile.h"

namespace {

FindStatus Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return FindStatus::Failed;
}

}  // namespace

FindStatus FindByte(const FindRequest& request, std::uint64_t& offset, std::string* error) {
  ZvFile file;
  if (!OpenForRead(request.Path, file, kModeReadShared)) return Fail(error, file.ErrorText());
  struct stat info {};
  if (::fstat(file.Descriptor(), &info) != 0) return Fail(error, std::strerror(errno));
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t end = std::min(request.End.value_or(size), size);
  const std::uint64_t begin = request.Begin;
  // A start outside [begin, end) is NotFound rather than a failure, which also covers an empty
  // file or range. Past this check From is below end, so From + 1 cannot wrap.
  if (request.From < begin || request.From >= end) return FindStatus::NotFound;
  const ReadAtFunction readAt = request.ReadAt ? request.ReadAt : ::pread;
  const auto value = static_cast<unsigned char>(request.Value);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCountReadSize);

  // Reads [from, to) whole (short reads are continued); false after an error
  // or at an early end of the file, with the bytes read in got.
  auto read = [&](std::uint64_t from, std::uint64_t to, std::size_t& got) -> bool {
    got = 0;
    while (from + got < to) {
      const ssize_t n = readAt(file.Descriptor(), buffer.get() + got, to - from - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return true;
  };
  auto stopped = [&] { return request.Stop && request.Stop->load(std::memory_order_relaxed); };

  if (request.Direction == FindDirection::Forward) {
    for (std::uint64_t pos = request.From; pos < end;) {
      if (stopped()) break;
      const std::uint64_t to = std::min(end, pos + kCountReadSize);
      std::size_t got = 0;
      if (!read(pos, to, got)) return Fail(error, std::strerror(errno));
      if (const void* hit = std::memchr(buffer.get(), value, got)) {
        offset = pos + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - buffer.get());
        return FindStatus::Found;
      }
      if (got < to - pos) return FindStatus::NotFound;  // the file ended early
      pos = to;
    }
  } else {
    // pos is the exclusive end of what is left to search, so it starts one past From to include
    // that byte. With begin 0, From 9 and a buffer of 4 the blocks would be [6, 10), [2, 6) and
    // [0, 2).
    for (std::uint64_t pos = request.From + 1; pos > begin;) {
      if (stopped()) break;
      const std::uint64_t from = pos - std::min(pos - begin, std::uint64_t{kCountReadSize});
      std::size_t got = 0;
      if (!read(from, pos, got)) return Fail(error, std::strerror(errno));
      // The last match in the block is the one nearest the start of a backward search.
      if (const void* hit = ::memrchr(buffer.get(), value, got)) {
        offset = from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - buffer.get());
        return FindStatus::Found;
      }
      pos = from;
    }
  }
  if (!stopped()) return FindStatus::NotFound;
  if (error) *error = "cancelled";
  return FindStatus::Cancelled;
}
