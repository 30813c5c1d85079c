/*
 * Hands jobs to waiting helpers by round number: Run publishes the job and a new round_ under
 * mutex_, each Serve loop takes a round it has not seen, and the last helper done wakes Run.
 */
#include "ThreadTeam.h"

#include <exception>

ThreadTeam::ThreadTeam(std::size_t size) {
  try {
    for (std::size_t t = 1; t < size; ++t) helpers_.emplace_back([this, t] { Serve(t); });
  } catch (...) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    start_.notify_all();
    throw;  // the helpers started are joined as helpers_ goes
  }
}

ThreadTeam::~ThreadTeam() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  start_.notify_all();
  helpers_.clear();
}

void ThreadTeam::Run(const std::function<void(std::size_t)>& job) {
  if (helpers_.empty()) {
    job(0);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    busy_ = helpers_.size();
    ++round_;
  }
  start_.notify_all();
  std::exception_ptr failure;
  try {
    job(0);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waited for even when job(0) threw, because helpers may still be calling the caller's
    // function through the pointer.
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void ThreadTeam::Serve(std::size_t t) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(std::size_t)>* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing rounds lets a helper that was not yet waiting at the notify still find the job,
      // and keeps it from running one twice.
      start_.wait(lock, [&] { return ending_ || round_ != seen; });
      if (ending_) return;
      seen = round_;
      job = job_;
    }
    (*job)(t);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}
