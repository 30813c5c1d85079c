// Stored tables: 1024-byte files of 256 little-endian unsigned 32-bit counts,
// one per byte value, with no header.
#pragma once

#include <string>

#include "ByteHistogram.h"

inline constexpr std::size_t kTableFileSize = 1024;

// Reads the table at path. On success replaces histogram with its counts,
// Total being their sum; bytes after the first 1024 are ignored. A path that
// is no regular file, cannot be read, or holds fewer than 1024 bytes is
// refused: false, histogram untouched, the reason in error when given.
bool LoadTableFile(const std::string& path, ByteHistogram& histogram, std::string* error = nullptr);

// Writes histogram's counts as a table to path. A count above 4294967295
// cannot be stored: then nothing is written and false returned with the
// reason. A write that fails leaves no partial file behind.
bool WriteTableFile(const std::string& path, const ByteHistogram& histogram, std::string* error = nullptr);
