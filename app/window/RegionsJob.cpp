#include "RegionsJob.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The stop flag of the job running on this thread. FindRegions reads with a
// plain function; once the flag is set, every read fails, and the split
// ends at once with its seams on block boundaries (a result nobody takes).
thread_local const std::atomic<bool>* tStop = nullptr;

ssize_t StoppableRead(int fd, void* buffer, std::size_t count, off_t offset) {
  if (tStop != nullptr && tStop->load(std::memory_order_relaxed)) {
    errno = ECANCELED;
    return -1;
  }
  return ::pread(fd, buffer, count, offset);
}

}  // namespace

TRegionsJob::TRegionsJob(QObject* parent) : QObject(parent) {}

TRegionsJob::~TRegionsJob() = default;

void TRegionsJob::Start(std::string path, BlockCounts blocks,
                        std::shared_ptr<const std::vector<ReferenceTable>> tables) {
  run_.Start(
      [path = std::move(path), blocks = std::move(blocks), tables = std::move(tables)](const std::atomic<bool>& stop) {
        tStop = &stop;
        std::vector<Region> regions = FindRegions(path, 0, blocks, *tables, StoppableRead);
        tStop = nullptr;
        return regions;
      },
      [this](std::vector<Region> regions) {
        regions_ = std::move(regions);
        emit Finished();
      });
}

void TRegionsJob::Cancel() { run_.Drop(); }
