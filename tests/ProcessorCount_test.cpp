// The thread count follows what the process may use: its CPU affinity
// (taskset -c 0 means one thread) and its cgroup's CPU quota.
#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <thread>

#include "CountFile.h"
#include "ProcessorCount.h"

namespace {

TEST(ProcessorCount, OneProcessorInTheAffinityMaskMeansOneThread) {
  // On a thread of its own, so that the test's other threads keep theirs.
  std::optional<int> usable, chosen, small;
  bool pinned = false;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    pinned = ::sched_setaffinity(0, sizeof set, &set) == 0;
    usable = UsableProcessors();
    chosen = ChooseThreads(std::uint64_t{1} << 40);
    small = ChooseThreads(1);
  }).join();
  ASSERT_TRUE(pinned);
  EXPECT_EQ(usable, 1);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(small, 1);
  // Unpinned, the count is what the system grants, never more than it has.
  EXPECT_GE(UsableProcessors(), 1);
  EXPECT_LE(UsableProcessors(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ProcessorCount, ACgroupQuotaIsRoundedUpToWholeProcessors) {
  const struct {
    const char* CpuMax;
    std::optional<int> Processors;
  } cases[] = {
      {"max 100000", std::nullopt}, {"-1 100000", std::nullopt},  // v2 and v1 spellings of no limit
      {"100000 100000", 1},         {"50000 100000", 1},          {"150000 100000", 2},
      {"400000 100000", 4},         {"1 1000000", 1},             {"", std::nullopt},
      {"100000", std::nullopt},     {"100000 0", std::nullopt},   {"abc 100000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CpuMax);
    EXPECT_EQ(ProcessorsOfQuota(c.CpuMax), c.Processors);
  }
}

}  // namespace
