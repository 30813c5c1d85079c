// Opening what has a size and can be read at any offset (a regular file or
// a block device), and reading from it at an offset.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ZvDescriptor.h"

// A positioned read with pread's contract.
using ReadAtFunction = ssize_t (*)(int fd, void* buffer, std::size_t count, off_t offset);

// A regular file or block device, open for reading, its size then and its
// status then (to tell afterwards whether it changed).
struct SizedInput {
  ZvDescriptor File;
  std::uint64_t Size = 0;
  struct stat Opened {};
};

// Opens path when it names a regular file or a block device (following
// links); anything else is refused before it is opened, so that a pipe's
// writer is not disturbed, and checked again on the open descriptor (a path
// swapped for a FIFO meanwhile is not waited on). nullopt, with the reason
// for the user in error, when path cannot be read so.
std::optional<SizedInput> OpenSizedInput(const std::string& path, std::string* error);

// Reads count bytes at offset into buffer, continuing short and interrupted
// reads. Returns how many were read, fewer than count only at the end of the
// file, or -1 after a failed read (errno says why).
ssize_t ReadFullyAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, ReadAtFunction readAt = ::pread);
