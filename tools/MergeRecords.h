// vistrel-stat --merge: adds up the counts of the JSON records that
// --format json wrote, so that counts taken on many machines combine.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "ByteHistogram.h"

// The longest record line read, in bytes: a record with every option
// (pairs, a map, regions) takes a few MiB; a longer line is no record, and
// reading on would only fill the memory.
inline constexpr std::size_t kMaxRecordLine = std::size_t{16} << 20;

// Adds the counts of every record line in each source ("-" for standard
// input, unless namesOnStandardInput: then the names came from there) to
// sum. Empty lines are skipped; a source that cannot be read (a character
// device, a folder), a line that is no record and a line longer than
// kMaxRecordLine (which ends the reading of its source) are reported on
// stderr (source, line number, reason) and left out. Returns the exit status
// so far: 0, or 1 after any report. Stops between lines once stop reads
// true.
//
// Unless allowDuplicates, nothing is counted twice: a file record whose path
// was met before (a shard merged twice, a retried batch) and a total record
// (the sum of files that may be among the others) are reported naming both
// sources, left out, and make the status 1.
int MergeRecords(const std::vector<std::string>& sources, ByteHistogram& sum, const std::atomic<bool>* stop,
                 bool namesOnStandardInput = false, bool allowDuplicates = false);
