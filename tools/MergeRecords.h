// vistrel-stat --merge: adds up the counts of the JSON records that
// --format json wrote, so that counts taken on many machines combine.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ByteHistogram.h"

// Adds the counts of every record line in each source ("-" for standard
// input) to sum. Empty lines are skipped; a source that cannot be read and a
// line that is no record are reported on stderr (source, line number,
// reason) and left out. Returns the exit status so far: 0, or 1 after any
// report. Stops between lines once stop reads true.
//
// Unless allowDuplicates, nothing is counted twice: a file record whose path
// was met before (a shard merged twice, a retried batch) and a total record
// (the sum of files that may be among the others) are reported naming both
// sources, left out, and make the status 1.
int MergeRecords(const std::vector<std::string>& sources, ByteHistogram& sum, const std::atomic<bool>* stop,
                 bool allowDuplicates = false);
