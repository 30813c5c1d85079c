#include "CountJob.h"

TCountJob::TCountJob(QObject* parent) : QObject(parent), wakeup_(std::make_unique<TWorkerWakeup>()) {
  connect(wakeup_.get(), &TWorkerWakeup::Woken, this, &TCountJob::Woken);
}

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
  shownCounted_ = 0;
  request.Stop = &run->Stop;
  // The worker hands progress and its end over through the run and a wake;
  // the GUI thread takes them from the run that is current when it wakes,
  // so a wake of a run that was replaced or stopped shows nothing. The job
  // outlives the worker: the destructor joins it.
  const TWorkerWakeup* wakeup = wakeup_.get();
  request.Progress = [run, wakeup](std::uint64_t counted, std::uint64_t length) {
    run->Length.store(length, std::memory_order_relaxed);
    run->Counted.store(counted, std::memory_order_release);
    run->Reported.store(true, std::memory_order_release);
    wakeup->Wake();
  };
  worker_ = std::jthread([run, wakeup, request = std::move(request)] {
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
    wakeup->Wake();
  });
}

void TCountJob::Woken() {
  if (!running_ || !run_) return;
  if (run_->Reported.load(std::memory_order_acquire)) {
    const std::uint64_t counted = run_->Counted.load(std::memory_order_acquire);
    const std::uint64_t length = run_->Length.load(std::memory_order_relaxed);
    if (counted != shownCounted_) {
      shownCounted_ = counted;
      emit Progress(counted, length);
    }
  }
  // A slot of Progress may have started another count.
  if (running_ && run_) Deliver();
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
