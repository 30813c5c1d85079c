#include "CountFileBytes.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "ByteCounter.h"
#include "ZvFile.h"

namespace {

bool Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

std::string WhyNotAFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "Not a regular file";
}

}  // namespace

bool CountFileBytes(const std::string& path, ByteHistogram& histogram, std::string* error) {
  if (path.empty()) return Fail(error, std::strerror(ENOENT));
  ZvFile file;
  if (!OpenForRead(path, file, kModeReadShared)) {
    return Fail(error, file.Error() ? std::strerror(file.Error()) : WhyNotAFile(path));
  }

  // One buffer for the whole pass; the counter's tables live beside it.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockSize);
  const auto counter = std::make_unique<ByteCounter>();
  for (;;) {
    const long n = ReadBlock(file, kReadBlockSize, buffer.get());
    if (n <= 0) break;
    counter->Add({buffer.get(), static_cast<std::size_t>(n)});
  }
  if (file.Error() != 0) return Fail(error, std::strerror(file.Error()));

  histogram.Counts = counter->Counts();
  histogram.Total = static_cast<std::int64_t>(counter->Size());
  return true;
}
