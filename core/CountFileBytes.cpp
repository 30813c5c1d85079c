#include "CountFileBytes.h"

#include <memory>

#include "ByteCounter.h"
#include "ZvFile.h"

namespace {

bool Fail(std::string* error, const ZvFile& file) {
  if (error) *error = file.ErrorText();
  return false;
}

}  // namespace

bool CountFileBytes(const std::string& path, ByteHistogram& histogram, std::string* error) {
  ZvFile file;
  if (!OpenForRead(path, file, kModeReadShared)) return Fail(error, file);

  // One buffer for the whole pass; the counter's tables live beside it.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockSize);
  const auto counter = std::make_unique<ByteCounter>();
  for (;;) {
    const long n = ReadBlock(file, kReadBlockSize, buffer.get());
    if (n <= 0) break;
    counter->Add({buffer.get(), static_cast<std::size_t>(n)});
  }
  if (file.Error() != 0) return Fail(error, file);

  histogram.Counts = counter->Counts();
  histogram.Total = static_cast<std::int64_t>(counter->Size());
  return true;
}
