// The window's count: one file counted on a worker thread, with progress and
// cancel, its result handed back to the GUI thread as a value.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "CountFile.h"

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
  // What the worker shares with the GUI thread; the worker writes Outcome
  // once, under Mutex, and touches nothing else of the window or the job.
  struct Run {
    std::atomic<bool> Stop = false;
    std::mutex Mutex;
    std::condition_variable Done;
    std::optional<TCountOutcome> Outcome;
  };

  // Emits Finished for the current run when its outcome is in; joins it.
  void Deliver();
  void StopAndJoin();

  std::shared_ptr<Run> run_;
  std::jthread worker_;
  bool running_ = false;
};
