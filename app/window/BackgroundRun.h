// One piece of work at a time on a worker thread for an object of the GUI
// thread, its result handed back to that thread as a value. The window's
// searches, splits and questions that may take a while go through it, so
// the window never waits and workers never touch a widget.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "WorkerWakeup.h"

class BackgroundRun {
 public:
  // Results are delivered on owner's thread (the GUI thread); owner must
  // outlive this (make it a member of owner).
  explicit BackgroundRun(QObject* owner) : wakeup_(std::make_unique<TWorkerWakeup>()) {
    QObject::connect(wakeup_.get(), &TWorkerWakeup::Woken, owner, [this] { Woken(); });
  }
  // Stops the running work and waits for its thread; nothing is delivered.
  ~BackgroundRun() { StopAndJoin(); }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Runs work(stop) on a worker thread, where stop is set once the work is
  // no longer wanted; then deliver(result) on owner's thread, unless a later
  // Start, a Drop or the destructor came first. A running work is stopped
  // and waited for first, and its result is dropped.
  template <typename Work, typename Deliver>
  void Start(Work work, Deliver deliver) {
    StopAndJoin();
    using Result = decltype(work(std::declval<std::atomic<bool>&>()));
    auto run = std::make_shared<Run>();
    auto result = std::make_shared<std::optional<Result>>();
    // The worker puts the result in its place under the run's mutex and
    // wakes the GUI thread, which takes it under the same mutex: it never
    // calls into Qt, whose own locking the thread checkers cannot see.
    run->Deliver = [result, deliver = std::move(deliver)]() mutable { deliver(std::move(**result)); };
    run_ = run;
    running_ = true;
    const TWorkerWakeup* wakeup = wakeup_.get();
    worker_ = std::jthread([run, result, wakeup, work = std::move(work)]() mutable {
      auto made = work(run->Stop);
      {
        const std::lock_guard lock(run->Mutex);
        result->emplace(std::move(made));
        run->Ready = true;
      }
      wakeup->Wake();
    });
  }

  // Asks the running work to stop; what it returns is still delivered.
  void Stop() {
    if (run_) run_->Stop = true;
  }
  // Stops the running work; nothing is delivered.
  void Drop() {
    Stop();
    running_ = false;
  }
  // From Start until the result is delivered or dropped.
  bool Running() const { return running_; }

 private:
  struct Run {
    std::atomic<bool> Stop = false;
    std::mutex Mutex;
    bool Ready = false;  // under Mutex: the result is in
    std::function<void()> Deliver;  // the GUI thread's alone
  };

  void Woken() {
    if (!running_ || !run_) return;
    {
      const std::lock_guard lock(run_->Mutex);
      if (!run_->Ready) return;
    }
    if (worker_.joinable()) worker_.join();
    running_ = false;
    const std::function<void()> deliver = std::move(run_->Deliver);
    deliver();
  }

  void StopAndJoin() {
    Stop();
    if (worker_.joinable()) worker_.join();
    running_ = false;
  }

  std::unique_ptr<TWorkerWakeup> wakeup_;  // before the worker: it wakes through it
  std::shared_ptr<Run> run_;
  bool running_ = false;
  std::jthread worker_;  // last: joined before the rest goes
};
