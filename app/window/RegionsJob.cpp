/*
 * Runs FindRegions on a worker through run_, then stores the regions before emitting Finished, so
 * that a slot can read them at once.
 */
#include "RegionsJob.h"

#include <unistd.h>

TRegionsJob::TRegionsJob(QObject* parent) : QObject(parent) {}

TRegionsJob::~TRegionsJob() = default;

void TRegionsJob::Start(std::string path, BlockCounts blocks,
                        std::shared_ptr<const std::vector<ReferenceTable>> tables,
                        std::shared_ptr<const std::vector<InstructionSetTable>> sets) {
  // The worker's callable owns its path and counts and shares the tables; tables must not be null,
  // sets may be.
  run_.Start(
      [path = std::move(path), blocks = std::move(blocks), tables = std::move(tables),
       sets = std::move(sets)](const std::atomic<bool>& stop) {
        return FindRegions(path, 0, blocks, *tables, ::pread, &stop, sets ? sets.get() : nullptr);
      },
      [this](std::vector<Region> regions) {
        regions_ = std::move(regions);
        emit Finished();
      });
}

void TRegionsJob::Cancel() { run_.Drop(); }
