// Threads kept for the steps of one piece of work, each step run on all of
// them at once. Starting a thread costs tens of microseconds of system time
// (more on a paravirtualised machine, where each page-table change is a
// call to the host); work of many short steps, such as a regions split,
// starts its threads once instead of once a step.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ThreadTeam {
 public:
  // A team of size threads in all (at least 1): the one that calls Run, and
  // size - 1 helpers started here. Throws std::system_error when a thread
  // cannot be started.
  explicit ThreadTeam(std::size_t size);
  // Ends the helpers and waits for them.
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  std::size_t Size() const { return helpers_.size() + 1; }

  // Calls job(t) once for every t below Size() at the same time: t = 0 on
  // the calling thread, the others on the helpers, and returns once every
  // call has returned. One thread calls Run at a time. A job must not throw
  // on a helper (that ends the program, as on any thread); what it throws
  // on the calling thread is thrown from Run once the helpers are done.
  void Run(const std::function<void(std::size_t)>& job);

 private:
  void Serve(std::size_t t);

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::uint64_t round_ = 0;
  std::size_t busy_ = 0;
  bool ending_ = false;
  std::vector<std::jthread> helpers_;  // last: started once the rest is made
};
