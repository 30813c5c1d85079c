// Table loading on any file: a file of at least 1024 bytes gives the 256
// little-endian counts of its first 1024 and their sum; a shorter one is
// refused and leaves the histogram as it was. What loads writes back to the
// same first 1024 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ByteHistogram.h"
#include "FuzzCheck.h"
#include "ScratchFolder.h"
#include "TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = ScratchFolder::Get().Write("fuzz.vtb", bytes);

  ByteHistogram histogram;
  histogram.Counts[7] = 77;
  histogram.Total = 77;
  const ByteHistogram before = histogram;
  std::string error;
  const bool loaded = LoadTableFile(path, histogram, &error);
  FUZZ_CHECK(loaded == (size >= kTableFileSize));
  if (!loaded) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(histogram.Counts == before.Counts && histogram.Total == before.Total);
    return 0;
  }

  std::int64_t total = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    std::uint64_t count = 0;
    for (std::size_t i = 4; i-- > 0;) count = count << 8 | data[4 * v + i];
    FUZZ_CHECK(histogram.Counts[v] == count);
    total += static_cast<std::int64_t>(count);
  }
  FUZZ_CHECK(histogram.Total == total);

  const std::string copy = ScratchFolder::Get().Path("copy.vtb");
  FUZZ_CHECK(WriteTableFile(copy, histogram));
  FUZZ_CHECK(ScratchFolder::Read(copy) == bytes.substr(0, kTableFileSize));
  return 0;
}
