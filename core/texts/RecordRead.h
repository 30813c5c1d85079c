// Reading back the JSON records that JsonRecord writes, for summing counts
// taken on many machines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "ByteHistogram.h"
#include "RecordFormat.h"

// What a record line says of itself besides its counts.
struct RecordHeading {
  QString Path;  // as JSON carries it (bytes outside UTF-8 as lone surrogates)
  // "record"; a record without one (written before records carried it) is
  // a file, but for the path "total", which only a total had then.
  RecordKind Kind = RecordKind::File;
};

// HistogramFromJsonRecord's counts, with the record's path and kind; nullopt
// as there, and also for a "record" that is neither "file" nor "total".
std::optional<ByteHistogram> ReadJsonRecord(std::string_view line, RecordHeading& heading, std::string* error = nullptr);

// The histogram of one JSON record line: its "counts", 256 whole numbers
// from 0 to 2^63 - 1, read exactly. nullopt, with the reason in error, for a
// line that is no such record (bad JSON, no counts, a count that is not a
// whole number or is written with a fraction or an exponent, sizes that
// overflow, a "size" missing or not the sum of the counts).
std::optional<ByteHistogram> HistogramFromJsonRecord(std::string_view line, std::string* error = nullptr);

// Adds other's counts and total to sum; false, leaving sum unchanged, when
// a count or the total would pass 2^63 - 1.
bool AddHistogram(ByteHistogram& sum, const ByteHistogram& other);
