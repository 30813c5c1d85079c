// Finding the next or the previous byte of one value in a file, reading only
// as far as the byte found, in positioned reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "CountFile.h"

enum class FindDirection { Forward, Backward };

struct FindRequest {
  std::string Path;
  int Value = 0;  // 0..255
  // Forward: the first byte at or after From; Backward: the last byte at or
  // before From.
  std::uint64_t From = 0;
  FindDirection Direction = FindDirection::Forward;
  // The search stays inside [Begin, End); without End up to the end of the
  // file.
  std::uint64_t Begin = 0;
  std::optional<std::uint64_t> End;
  // Checked between reads; once it reads true the search ends as Cancelled.
  const std::atomic<bool>* Stop = nullptr;
  // The system's pread unless a test puts a failing one in its place.
  ReadAtFunction ReadAt = ::pread;
};

enum class FindStatus { Found, NotFound, Failed, Cancelled };

// Searches the request's file. Found stores the byte's offset in offset;
// NotFound (also for a From outside the range) and the others leave it
// alone. Failed (open or read error) and Cancelled store the reason in error
// when it is given ("cancelled" for a stop).
FindStatus FindByte(const FindRequest& request, std::uint64_t& offset, std::string* error = nullptr);
