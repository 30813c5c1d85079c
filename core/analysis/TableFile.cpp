/*
 * Converts between a ByteHistogram and its stored table with shifts, so the machine's byte order
 * does not matter. Both directions fill a local buffer first, and touch the caller's histogram or
 * the file at path only once every check has passed.
 */
#include "TableFile.h"

#include <array>

#include "ZvFile.h"

namespace {

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

bool LoadTableFile(const std::string& path, ByteHistogram& histogram, std::string* error) {
  ZvFile file;
  if (!OpenForRead(path, file, kModeReadShared)) return Fail(error, file.ErrorText());
  std::array<unsigned char, kTableFileSize> bytes{};
  std::size_t got = 0;
  // A read may give fewer bytes than asked, so reading goes on until the array is full. A result
  // of 0 or less ends it, and Error() then tells a failure from a short file.
  while (got < bytes.size()) {
    const long n = ReadBlock(file, bytes.size() - got, bytes.data() + got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (file.Error()) return Fail(error, file.ErrorText());
  if (got < bytes.size()) {
    // A longer file is a table followed by bytes that are ignored; a
    // shorter one lacks counts.
    return Fail(error, "The table holds " + std::to_string(got) + " bytes: a table is its first " +
                           std::to_string(kTableFileSize) + " bytes (4 for each byte value), and bytes after them are ignored");
  }

  ByteHistogram table;
  for (int v = 0; v < 256; ++v) {
    const unsigned char* p = &bytes[4 * v];
    // Each byte is widened before its shift, since a high byte of 0x80 or more would not fit an
    // int once shifted by 24.
    table.Counts[v] = std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
                      std::uint64_t{p[3]} << 24;
    table.Total += static_cast<std::int64_t>(table.Counts[v]);
  }
  histogram = table;
  return true;
}

bool WriteTableFile(const std::string& path, const ByteHistogram& histogram, std::string* error) {
  std::array<char, kTableFileSize> bytes{};
  for (int v = 0; v < 256; ++v) {
    const std::uint64_t count = histogram.Counts[v];
    if (count > 0xFFFFFFFFu) {
      return Fail(error, "the count of byte value " + std::to_string(v) + " (" + std::to_string(count) +
                             ") does not fit in a table");
    }
    // Lowest byte first, as LoadTableFile reads them: a count of 513 becomes 1, 2, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[4 * v + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  }
  return ReplaceFile(path, {bytes.data(), bytes.size()}, error);
}
