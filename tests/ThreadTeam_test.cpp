// The threads a regions split keeps for its steps.
#include "ThreadTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Each round calls the job once for each place, at the same time on
// distinct threads (the caller's at place 0), and Run returns only after
// every call did; what one round's calls write, the caller reads after it.
TEST(ThreadTeam, EachRoundRunsEveryPlaceOnceOnThreadsOfTheirOwn) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    SCOPED_TRACE(size);
    ThreadTeam team(size);
    ASSERT_EQ(team.Size(), size);
    for (int round = 0; round < 200; ++round) {
      std::vector<int> calls(size, 0);
      std::vector<std::thread::id> ids(size);
      std::atomic<std::size_t> arrived{0};
      team.Run([&](std::size_t t) {
        ++calls[t];
        ids[t] = std::this_thread::get_id();
        // Every place waits for all the others: the calls run together.
        ++arrived;
        while (arrived.load() < size) std::this_thread::yield();
      });
      for (std::size_t t = 0; t < size; ++t) EXPECT_EQ(calls[t], 1) << "place " << t << ", round " << round;
      EXPECT_EQ(ids[0], std::this_thread::get_id());
      for (std::size_t t = 1; t < size; ++t) EXPECT_NE(ids[t], ids[0]);
    }
  }
}

// What the calling thread's part throws comes out of Run once the helpers
// are done with the job, and the team runs the next round as before.
TEST(ThreadTeam, AThrowOnTheCallingThreadWaitsForTheHelpers) {
  ThreadTeam team(3);
  std::atomic<int> helpersDone{0};
  EXPECT_THROW(team.Run([&](std::size_t t) {
    if (t == 0) throw std::runtime_error("stop");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++helpersDone;
  }),
               std::runtime_error);
  EXPECT_EQ(helpersDone.load(), 2);
  std::atomic<int> calls{0};
  team.Run([&](std::size_t) { ++calls; });
  EXPECT_EQ(calls.load(), 3);
}

}  // namespace
