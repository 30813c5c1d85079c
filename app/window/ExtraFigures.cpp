/*
 * Want folds what is missing and what a running count already takes into one request, and Finished
 * keeps an outcome only if its path, offset and length still match the shown ones. SetShown sets
 * those three and clears the results, so it comes before Want.
 */
#include "ExtraFigures.h"

#include "CountJob.h"

TExtraFigures::TExtraFigures(QObject* parent) : QObject(parent), job_(new TCountJob(this)) {
  connect(job_, &TCountJob::Progress, this, &TExtraFigures::Progress);
  connect(job_, &TCountJob::Finished, this, &TExtraFigures::Finished);
}

void TExtraFigures::SetShown(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length,
                             std::optional<SerialFigures> serial) {
  // The old count is ended before the fields its outcome is compared with change.
  job_->CancelAndWait();
  path_ = path;
  offset_ = offset;
  length_ = length;
  serial_ = path.empty() ? std::nullopt : serial;
  pairs_.clear();
  cancelled_ = false;
  failed_ = false;
  emit Changed();
}

void TExtraFigures::Want(bool serial, bool pairs) {
  // From here on both flags mean "wanted and still missing": with serial_ at hand, Want(true,
  // true) goes on as pairs alone.
  serial = serial && !serial_;
  pairs = pairs && pairs_.empty();
  if (path_.empty() || cancelled_ || failed_ || (!serial && !pairs)) return;
  // A running count that takes all that is wanted goes on.
  if (job_->Running() && (countingSerial_ || !serial) && (countingPairs_ || !pairs)) return;
  CountRequest request;
  request.Path = path_;
  request.Offset = offset_;
  request.Length = length_;
  // With pairs being counted and serial now wanted, the new request takes both. The counting flags
  // outlive their count, so without Running() they would ask again for figures already taken.
  request.Serial = serial || (job_->Running() && countingSerial_);
  request.Pairs = pairs || (job_->Running() && countingPairs_);
  countingSerial_ = request.Serial;
  countingPairs_ = request.Pairs;
  job_->Start(std::move(request));
  emit Changed();
}

void TExtraFigures::Cancel() {
  cancelled_ = true;
  job_->Cancel();
}

bool TExtraFigures::Running() const { return job_->Running(); }

void TExtraFigures::Finished(const TCountOutcome& outcome) {
  const CountRequest& request = outcome.Request;
  const bool current = request.Path == path_ && request.Offset == offset_ && request.Length == length_;
  if (current && outcome.Status == CountStatus::Done) {
    // A count of pairs alone must leave serial_ as it is.
    if (request.Serial) serial_ = outcome.Result.Serial;
    if (request.Pairs) pairs_ = outcome.Result.Pairs;
  }
  if (current && outcome.Status == CountStatus::Failed) {
    // Blocks Want until SetShown; Resume does not clear it.
    failed_ = true;
    const QString what = request.Serial && request.Pairs ? QStringLiteral("the serial figures and byte pairs")
                         : request.Serial                ? QStringLiteral("the serial figures")
                                                         : QStringLiteral("the byte pairs");
    emit Failed(QStringLiteral("Cannot take %1 of \"%2\":\n%3")
                    .arg(what, QString::fromLocal8Bit(path_.c_str()), QString::fromLocal8Bit(outcome.Error.c_str())));
  }
  emit Changed();
}
