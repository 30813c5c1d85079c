/*
 * Searches a range of a file for one byte value, a block at a time in either direction, and stops
 * at the first block with a match. FindByte clamps the range to the file's size, then reuses one
 * buffer for each read. Both loops return on a hit or an error; otherwise they fall through to the
 * shared ending, which separates cancellation from a miss.
 */
#include "FindByte.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "PlacedBuffer.h"
#include "SizedInput.h"

namespace {

FindStatus Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return FindStatus::Failed;
}

}  // namespace

FindStatus FindByte(const FindRequest& request, std::uint64_t& offset, std::string* error) {
  std::string reason;
  const std::optional<SizedInput> file = OpenSizedInput(request.Path, &reason);
  if (!file) return Fail(error, reason);
  const std::uint64_t size = file->Size;
  const std::uint64_t end = std::min(request.End.value_or(size), size);
  const std::uint64_t begin = request.Begin;
  // Also rejects an empty range or file, where end is at most begin. Afterwards From is below end,
  // so From + 1 below cannot overflow.
  if (request.From < begin || request.From >= end) return FindStatus::NotFound;
  const ReadAtFunction readAt = request.ReadAt ? request.ReadAt : ::pread;
  const auto value = static_cast<unsigned char>(request.Value);
  const PlacedBuffer buffer = MakeReadBuffer(kCountReadSize + kReadSlack);

  std::uint8_t* at = nullptr;  // where the last read went
  // Reads [from, to) whole to at; false after an error. got is fewer bytes at an
  // early end of the file.
  auto read = [&](std::uint64_t from, std::uint64_t to, std::size_t& got) -> bool {
    at = buffer.For(from);
    const ssize_t n = ReadFullyAt(file->File.Get(), at, to - from, from, readAt);
    got = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n >= 0;
  };
  auto stopped = [&] { return request.Stop && request.Stop->load(std::memory_order_relaxed); };

  if (request.Direction == FindDirection::Forward) {
    for (std::uint64_t pos = request.From; pos < end;) {
      if (stopped()) break;
      const std::uint64_t to = std::min(end, pos + kCountReadSize);
      std::size_t got = 0;
      if (!read(pos, to, got)) return Fail(error, std::strerror(errno));
      if (const void* hit = std::memchr(at, value, got)) {
        offset = pos + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - at);
        return FindStatus::Found;
      }
      if (got < to - pos) return FindStatus::NotFound;  // the file ended early
      pos = to;
    }
  } else {
    // pos is the exclusive end of what is left, so starting at From + 1 includes From itself.
    for (std::uint64_t pos = request.From + 1; pos > begin;) {
      if (stopped()) break;
      // Taking the minimum before subtracting keeps from at or above begin and avoids unsigned
      // wrap: begin 10 and pos 15 give from 10.
      const std::uint64_t from = pos - std::min(pos - begin, std::uint64_t{kCountReadSize});
      std::size_t got = 0;
      if (!read(from, pos, got)) return Fail(error, std::strerror(errno));
      if (const void* hit = ::memrchr(at, value, got)) {
        offset = from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - at);
        return FindStatus::Found;
      }
      // A short read does not end this direction, since earlier bytes may still exist.
      pos = from;
    }
  }
  if (!stopped()) return FindStatus::NotFound;
  if (error) *error = "cancelled";
  return FindStatus::Cancelled;
}
