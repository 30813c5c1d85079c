#include "FileLoader.h"

#include <QAction>
#include <algorithm>

#include "CountProgressBar.h"
#include "InputKind.h"
#include "ZvFile.h"

namespace {

// How long a start waits for the count of a small file before returning:
// long enough that its graph comes with the next paint (the window's first,
// for the command line's file), short enough not to be felt.
constexpr std::chrono::milliseconds kSmallFileWait(200);

}  // namespace

TFileLoader::TFileLoader(TStatusPanels* status, QAction* cancel, QObject* parent)
    : QObject(parent), job_(new TCountJob(this)), bar_(new TCountProgressBar(status)), cancel_(cancel) {
  connect(job_, &TCountJob::Progress, bar_, &TCountProgressBar::Update);
  connect(job_, &TCountJob::Finished, this, [this](const TCountOutcome& outcome) {
    bar_->Finished();
    cancel_->setEnabled(false);
    failed_ = outcome.Status == CountStatus::Failed;
    emit Finished(outcome);
  });
}

bool TFileLoader::Start(const std::string& path, const std::optional<ByteRange>& part) {
  CountRequest request;
  request.Path = path;
  request.Serial = TakeSerial && TakeSerial();
  // A block device's size is asked of the device, so that its map and
  // threads are chosen as a file's.
  auto bytes = static_cast<std::int64_t>(InputSize(path).value_or(0));
  if (part) {
    request.Offset = part->Begin;
    request.Length = part->End - part->Begin;
    bytes = static_cast<std::int64_t>(*request.Length);
  } else {
    // The entropy map is taken in the same pass, whether the strip is shown
    // or not, so that turning it on needs no second read.
    request.MapBlocks = MapBlocksFor(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
  }
  failed_ = false;
  job_->Start(std::move(request));
  bar_->Started([this] { return job_->Running(); });
  cancel_->setEnabled(true);
  if (bytes < static_cast<std::int64_t>(kMinBytesForThreads)) job_->Wait(kSmallFileWait);
  return !failed_;
}

void TFileLoader::PlaceProgress() {
  if (bar_->isVisible()) bar_->Place();
}
