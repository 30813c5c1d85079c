#include "TypeJob.h"

TTypeJob::TTypeJob(QObject* parent) : QObject(parent) {}

TTypeJob::~TTypeJob() = default;

void TTypeJob::Start(std::string path, std::uint64_t offset, std::optional<std::uint64_t> length) {
  // A question cannot be stopped inside libmagic: the last one's thread is
  // waited for, which is short next to a count.
  run_.Start(
      [path = std::move(path), offset, length](const std::atomic<bool>&) {
        return length ? SystemMagic().OfRange(path, offset, *length) : SystemMagic().OfFile(path);
      },
      [this](const std::optional<FileType>& type) { emit Finished(type); });
}
