// The machine-readable records of a histogram: one JSON object per file (JSON
// Lines) and CSV rows. vistrel-stat --format and the window's export write
// exactly these bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "ByteHistogram.h"
#include "FileType.h"
#include "Regions.h"
#include "SerialFigures.h"

// The version of the JSON records' layout, written as "schema" in each;
// share/vistrel/record.schema.json describes it.
inline constexpr int kRecordSchema = 1;

// What a record stands for: one file (or range, or stream), or the sum of
// several (--total, --merge). A file named "total" is still a file.
enum class RecordKind { File, Total };

// Comparison figures a JSON record can carry besides the counts.
struct RecordComparison {
  // "record": "file" or "total"
  RecordKind Kind = RecordKind::File;
  // "compare": {"reference": Reference, "divergence": Divergence}
  std::optional<std::string> Reference;
  std::optional<double> ReferenceDivergence;  // null when either side is empty
  // "closest": {"name": Closest, "divergence": ClosestDivergence}
  std::optional<QString> Closest;
  double ClosestDivergence = 0;
  // "entropy_map": [block entropies], when the count recorded a map
  std::optional<std::vector<double>> EntropyMap;
  // "serial_correlation" and "monte_carlo_pi", each null when undefined
  std::optional<SerialFigures> Serial;
  // "pairs": the 65536 byte-pair counts, index a * 256 + b
  std::optional<std::vector<std::uint64_t>> Pairs;
  // "occurrence_map": the count of one value in each map block
  std::optional<std::vector<std::uint64_t>> OccurrenceMap;
  // "type" and "mime": what libmagic names the bytes, each null when it
  // names nothing (the inner nullopt); both left out without Type.
  std::optional<std::optional<FileType>> Type;
  // "regions": [{"offset", "length", "entropy", "chi_square",
  // "chi_square_p", "mean", "kind", "closest": {"name", "divergence"} or
  // null, and "fill" for a constant region}], in file order
  std::optional<std::vector<Region>> Regions;
  // "isa": {"name", "endian", "bits", "confidence", "second"} or null for
  // bytes that are no code; left out without Isa. Each machine-code region
  // with an instruction set has one too.
  std::optional<std::optional<InstructionSetGuess>> Isa;
};

// One JSON object on one line, ending in a line feed, its members in this
// order: path, record ("file" or "total"), schema (kRecordSchema), size,
// counts (256 numbers), entropy, chi_square, chi_square_p, mean, distinct,
// peak_value, peak_count, printable_share and zero_share (shares are
// fractions 0..1); then, when given, serial_correlation with monte_carlo_pi,
// type with mime, compare, closest, entropy_map, pairs, occurrence_map and
// regions. Counts are whole numbers; every figure that is a double is written
// as one, with a fraction or an exponent ("0.0", not "0"), with as many
// digits as it takes to read back the same double, and null where it is not
// finite. path is taken as bytes: UTF-8 is kept, and each byte that is not
// part of valid UTF-8 becomes the lone surrogate U+DC00 + byte (written
// \udcXX), the convention Python's surrogateescape reads back into the same
// bytes. Other texts (types, table names) are written the same way.
QByteArray JsonRecord(const std::string& path, const ByteHistogram& histogram, const RecordComparison& comparison = {});

// The header line of the CSV format, ending in a line feed.
std::string CsvHeader();

// 256 CSV rows "path,value,count,share", one for each byte value in order,
// each ending in a line feed; share is the fraction 0..1 of the sum of the
// counts, as short as reads back exactly. A path that is valid UTF-8 keeps
// its bytes; in one that is not, each byte outside valid UTF-8 is written
// \xNN (two lower-case hex digits) and each backslash \\, so that the rows
// are UTF-8 text any CSV reader takes and the bytes can be had back. The path
// is quoted (RFC 4180) when it holds a comma, a quote, a line break or a
// leading or trailing space, with quotes doubled.
std::string CsvRows(const std::string& path, const ByteHistogram& histogram);

// path's bytes as a string that JSON can carry, as JsonRecord describes.
QString PathForJson(const std::string& path);
