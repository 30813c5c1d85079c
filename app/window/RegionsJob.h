// Finding a counted file's regions (core FindRegions) on a worker thread,
// with cancel; the regions come back to the GUI thread as a value. One job
// at a time: a new one stops the last.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundRun.h"
#include "BlockCounts.h"
#include "ReferenceTables.h"
#include "Regions.h"

class TRegionsJob : public QObject {
  Q_OBJECT
 public:
  explicit TRegionsJob(QObject* parent = nullptr);
  // Stops a running job and waits for its thread; no signal follows.
  ~TRegionsJob() override;

  // Splits the file at path, whose whole count gave blocks, into regions
  // named with tables, on a worker. A running job is stopped first, and its
  // Finished never comes.
  // Code regions get their instruction set from sets when given.
  void Start(std::string path, BlockCounts blocks, std::shared_ptr<const std::vector<ReferenceTable>> tables,
             std::shared_ptr<const std::vector<InstructionSetTable>> sets = nullptr);
  // Stops a running job; no Finished follows.
  void Cancel();
  bool Running() const { return run_.Running(); }

  // The regions of the last job that finished.
  const std::vector<Region>& Regions() const { return regions_; }

 signals:
  // On the GUI thread, once per Start that was not replaced or cancelled;
  // Regions() holds its result.
  void Finished();

 private:
  std::vector<Region> regions_;
  BackgroundRun run_{this};  // last: its worker ends before regions_ goes
};
