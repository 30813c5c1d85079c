// The record reader of vistrel-stat --merge on any line: no crash or hang;
// a line it takes agrees with itself (the total is the sum of the counts,
// none past 2^63 - 1), and the record JsonRecord writes of what it took
// reads back to the same counts.
//
// Input: the line, as is.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "FuzzCheck.h"
#include "RecordFormat.h"
#include "RecordRead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<ByteHistogram> read = HistogramFromJsonRecord(line);
  if (!read) return 0;
  std::uint64_t sum = 0;
  for (const std::uint64_t count : read->Counts) {
    FUZZ_CHECK(count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - sum);
    sum += count;
  }
  FUZZ_CHECK(read->Total >= 0 && static_cast<std::uint64_t>(read->Total) == sum);
  const QByteArray written = JsonRecord("fuzz", *read);
  const std::optional<ByteHistogram> again =
      HistogramFromJsonRecord(std::string_view(written.constData(), static_cast<std::size_t>(written.size())));
  FUZZ_CHECK(again && *again == *read);
  // Adding it to itself either fits or leaves the sum unchanged.
  ByteHistogram twice = *read;
  if (!AddHistogram(twice, *read)) FUZZ_CHECK(twice == *read);
  return 0;
}
