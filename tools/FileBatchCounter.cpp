/*
 * Worker threads claim positions in chosen_ in rising order, count each file outside the lock and
 * store the outcome at the same position in done_, while Take hands outcomes to the caller in that
 * order. One mutex and one condition variable serve both sides: a stored outcome wakes Take, and a
 * taken one lets workers go further ahead.
 */
#include "FileBatchCounter.h"

#include <algorithm>
#include <system_error>
#include <utility>

FileBatchCounter::FileBatchCounter(const std::vector<std::string>& paths,
                                   const Wanted& wanted, const CountRequest& request,
                                   int workers, std::size_t ahead, Typer typer)
    : paths_(paths), request_(request), typer_(std::move(typer)), ahead_(std::max<std::size_t>(ahead, 1)) {
  request_.Threads = 1;
  request_.ReadAhead = false;
  request_.Progress = nullptr;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (wanted(paths[i])) chosen_.push_back(i);
  }
  // Sized before a worker starts, so storing an outcome never moves the slots.
  done_.resize(chosen_.size());
  if (chosen_.size() < 2) {
    chosen_.clear();  // one file is counted as well by the caller, on all threads
    return;
  }
  for (int w = 0; w < workers; ++w) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  // With no worker to fill done_, Take would wait forever; an empty chosen_ makes it return
  // nullopt instead.
  if (workers_.empty()) chosen_.clear();
}

FileBatchCounter::~FileBatchCounter() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  workers_.clear();  // joins
}

void FileBatchCounter::Work() {
  for (;;) {
    std::size_t position = 0;
    {
      std::unique_lock lock(mutex_);
      // With ahead_ 4 and taken_ 2, positions up to 5 may start; position 6 waits for the next
      // Take.
      changed_.wait(lock, [&] { return quit_ || next_ >= chosen_.size() || next_ < taken_ + ahead_; });
      if (quit_ || next_ >= chosen_.size()) return;
      position = next_++;
    }
    Outcome outcome;
    CountRequest request = request_;
    request.Path = paths_[chosen_[position]];
    outcome.Status = CountFile(request, outcome.Result, &outcome.Error);
    if (typer_ && outcome.Status == CountStatus::Done) outcome.Type = typer_(request.Path, outcome.Result);
    {
      const std::lock_guard lock(mutex_);
      done_[position] = std::move(outcome);
    }
    changed_.notify_all();
  }
}

std::optional<FileBatchCounter::Outcome> FileBatchCounter::Take(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (taken_ >= chosen_.size() || chosen_[taken_] != index) return std::nullopt;
  const std::size_t position = taken_;
  changed_.wait(lock, [&] { return done_[position].has_value(); });
  std::optional<Outcome> outcome = std::move(done_[position]);
  // A moved-from optional still holds a value, so reset empties the slot.
  done_[position].reset();
  ++taken_;
  lock.unlock();
  changed_.notify_all();
  return outcome;
}
