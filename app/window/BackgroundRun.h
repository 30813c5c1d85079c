// One piece of work at a time on a worker thread for an object of the GUI
// thread, its result handed back to that thread as a value. The window's
// searches, splits and questions that may take a while go through it, so
// the window never waits and workers never touch a widget.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

class BackgroundRun {
 public:
  // Results come back as calls queued on owner, which must outlive this
  // (make it a member of owner).
  explicit BackgroundRun(QObject* owner) : owner_(owner) {}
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
    auto run = std::make_shared<Run>();
    run_ = run;
    running_ = true;
    worker_ = std::jthread([this, run, work = std::move(work), deliver = std::move(deliver)]() mutable {
      auto result = work(run->Stop);
      QMetaObject::invokeMethod(
          owner_,
          [this, run, deliver = std::move(deliver), result = std::move(result)]() mutable {
            if (run_ != run || !running_) return;
            running_ = false;
            deliver(std::move(result));
          },
          Qt::QueuedConnection);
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
  };

  void StopAndJoin() {
    Stop();
    if (worker_.joinable()) worker_.join();
    running_ = false;
  }

  QObject* const owner_;
  std::shared_ptr<Run> run_;
  bool running_ = false;
  std::jthread worker_;  // last: joined before the rest goes
};
