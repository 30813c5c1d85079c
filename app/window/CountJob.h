// The window's count: one file counted on a worker thread, with progress and
// cancel, its result handed back to the GUI thread as a value.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "CountFile.h"
#include "WorkerWakeup.h"

// How a count ended, as the GUI thread receives it.
struct TCountOutcome {
  CountRequest Request;  // as started; Progress and Stop are the job's own
  CountStatus Status = CountStatus::Failed;
  CountResult Result;    // Done only
  std::string Error;     // Failed only: the reason
};

class TCountJob : public QObject {
  Q_OBJECT
 public:
  explicit TCountJob(QObject* parent = nullptr);
  // Stops a running count and waits for its thread; no signal follows.
  ~TCountJob() override;

  // Starts counting request on a worker thread; a running count is stopped
  // first (its Finished comes as Cancelled before this returns).
  void Start(CountRequest request);

  // Asks the running count to stop; Finished(Cancelled) follows from the
  // event loop. Nothing when no count runs.
  void Cancel();

  // Cancel, and wait for the count's thread: its Finished (Cancelled, or
  // Done or Failed when it had just ended) is emitted before this returns.
  // The thread ends at its next read.
  void CancelAndWait();

  // True from Start until Finished has been emitted.
  bool Running() const { return running_; }

  // Waits up to timeout for the running count to end, without running the
  // event loop; when it ended, Finished is emitted before this returns and
  // the result is true.
  bool Wait(std::chrono::milliseconds timeout);

 signals:
  // On the GUI thread, at most a few dozen times a second while counting.
  void Progress(quint64 counted, quint64 length);
  // On the GUI thread, once per Start.
  void Finished(const TCountOutcome& outcome);

 private:
  // What the worker shares with the GUI thread: its progress in atomics,
  // its outcome once, under Mutex, then a wake. It touches nothing else of
  // the window or the job, and never calls into Qt.
  struct Run {
    std::atomic<bool> Stop = false;
    std::atomic<std::uint64_t> Counted = 0;
    std::atomic<std::uint64_t> Length = 0;
    std::atomic<bool> Reported = false;  // Counted and Length hold a report
    std::mutex Mutex;
    std::condition_variable Done;
    std::optional<TCountOutcome> Outcome;
  };

  // On each wake: the current run's progress, then its end when it came.
  void Woken();
  // Emits Finished for the current run when its outcome is in; joins it.
  void Deliver();
  void StopAndJoin();

  std::unique_ptr<TWorkerWakeup> wakeup_;
  std::shared_ptr<Run> run_;
  std::uint64_t shownCounted_ = 0;  // the progress last emitted for run_
  std::jthread worker_;
  bool running_ = false;
};
