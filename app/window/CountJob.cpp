#include "CountJob.h"

#include <QMetaObject>

TCountJob::TCountJob(QObject* parent) : QObject(parent) {}

TCountJob::~TCountJob() { StopAndJoin(); }

void TCountJob::StopAndJoin() {
  if (run_) run_->Stop = true;
  if (worker_.joinable()) worker_.join();
}

void TCountJob::Start(CountRequest request) {
  CancelAndWait();
  auto run = std::make_shared<Run>();
  run_ = run;
  running_ = true;
  request.Stop = &run->Stop;
  // Progress and the end come back as calls queued on this object: they run
  // on the GUI thread, only while the run they belong to is current, and
  // not at all once the job is gone (the destructor joins the worker first,
  // so the worker never outlives this object).
  request.Progress = [this, run](std::uint64_t counted, std::uint64_t length) {
    QMetaObject::invokeMethod(
        this,
        [this, run, counted, length] {
          if (run_ == run && running_) emit Progress(counted, length);
        },
        Qt::QueuedConnection);
  };
  worker_ = std::jthread([this, run, request = std::move(request)] {
    TCountOutcome outcome;
    outcome.Status = CountFile(request, outcome.Result, &outcome.Error);
    outcome.Request = request;
    outcome.Request.Progress = nullptr;
    outcome.Request.Stop = nullptr;
    {
      const std::lock_guard lock(run->Mutex);
      run->Outcome = std::move(outcome);
    }
    run->Done.notify_all();
    QMetaObject::invokeMethod(
        this,
        [this, run] {
          if (run_ == run) Deliver();
        },
        Qt::QueuedConnection);
  });
}

void TCountJob::Cancel() {
  if (running_ && run_) run_->Stop = true;
}

void TCountJob::CancelAndWait() {
  if (!running_) return;
  Cancel();
  if (worker_.joinable()) worker_.join();
  Deliver();
}

bool TCountJob::Wait(std::chrono::milliseconds timeout) {
  if (!running_) return true;
  {
    std::unique_lock lock(run_->Mutex);
    if (!run_->Done.wait_for(lock, timeout, [&] { return run_->Outcome.has_value(); })) return false;
  }
  Deliver();
  return true;
}

void TCountJob::Deliver() {
  if (!running_ || !run_) return;
  std::optional<TCountOutcome> outcome;
  {
    const std::lock_guard lock(run_->Mutex);
    outcome.swap(run_->Outcome);
  }
  if (!outcome) return;
  if (worker_.joinable()) worker_.join();
  running_ = false;
  emit Finished(*outcome);
}
