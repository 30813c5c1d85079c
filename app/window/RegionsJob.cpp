#include "RegionsJob.h"

#include <unistd.h>

TRegionsJob::TRegionsJob(QObject* parent) : QObject(parent) {}

TRegionsJob::~TRegionsJob() = default;

void TRegionsJob::Start(std::string path, BlockCounts blocks,
                        std::shared_ptr<const std::vector<ReferenceTable>> tables) {
  run_.Start(
      [path = std::move(path), blocks = std::move(blocks), tables = std::move(tables)](const std::atomic<bool>& stop) {
        return FindRegions(path, 0, blocks, *tables, ::pread, &stop);
      },
      [this](std::vector<Region> regions) {
        regions_ = std::move(regions);
        emit Finished();
      });
}

void TRegionsJob::Cancel() { run_.Drop(); }
