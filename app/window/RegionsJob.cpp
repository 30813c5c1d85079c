#include "RegionsJob.h"

#include <QMetaObject>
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

TRegionsJob::~TRegionsJob() { StopAndJoin(); }

void TRegionsJob::StopAndJoin() {
  if (run_) run_->Stop = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

void TRegionsJob::Start(std::string path, BlockCounts blocks,
                        std::shared_ptr<const std::vector<ReferenceTable>> tables) {
  StopAndJoin();
  auto run = std::make_shared<Run>();
  run_ = run;
  running_ = true;
  // The result comes back as a call queued on this object: it runs on the
  // GUI thread, only while its run is current, and never once the job is
  // gone (the destructor joins the worker first).
  worker_ = std::jthread([this, run, path = std::move(path), blocks = std::move(blocks), tables = std::move(tables)] {
    tStop = &run->Stop;
    std::vector<Region> regions = FindRegions(path, 0, blocks, *tables, StoppableRead);
    tStop = nullptr;
    if (run->Stop) return;
    QMetaObject::invokeMethod(
        this,
        [this, run, regions = std::move(regions)]() mutable {
          if (run_ != run || !running_) return;
          running_ = false;
          regions_ = std::move(regions);
          emit Finished();
        },
        Qt::QueuedConnection);
  });
}

void TRegionsJob::Cancel() {
  if (run_) run_->Stop = true;
  running_ = false;
}
