// Counting a whole file into a histogram.
#pragma once

#include <atomic>
#include <string>

#include "ByteHistogram.h"

// Counts every byte of the regular file at path (CountFile with the threads
// it chooses and no map). On success replaces histogram with the counts and
// sets its Total to the number of bytes read. On failure (missing path, not
// a regular file, open or read error) returns false, leaves histogram
// exactly as it was and, when error is given, stores the system's reason
// there. Once stop (when given) is set the count ends, failing with the
// reason "cancelled".
bool CountFileBytes(const std::string& path, ByteHistogram& histogram, std::string* error = nullptr,
                    const std::atomic<bool>* stop = nullptr);
