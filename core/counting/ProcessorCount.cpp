/*
 * Works out how many processors the process can keep busy. UsableProcessors starts from the
 * hardware's count, lets the affinity mask replace it and the cgroup quota only lower it. Both of
 * these are optional: a file that cannot be read, or a text that does not parse, ends as nullopt
 * and leaves the number as it was.
 */
#include "ProcessorCount.h"

#include <sched.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::optional<std::int64_t> ReadWhole(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the text: "max" fails at once, and "100000 x" fails because parsing stops
  // early.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A file that cannot be opened reads as an empty string, which the callers take as no quota.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// The processors of the affinity mask, as sched_getaffinity reports them;
// a mask larger than the default set is asked for with a larger buffer.
std::optional<int> AffinityProcessors() {
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) return std::nullopt;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int got = ::sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got == 0) return count > 0 ? std::optional<int>(count) : std::nullopt;
    // EINVAL means the mask is smaller than the kernel's, so the next turn doubles it; a larger
    // buffer would not cure other errors.
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

// The quota of the process's cgroup, v2 (cpu.max) or v1 (cpu.cfs_quota_us
// over cpu.cfs_period_us), read where /proc/self/cgroup places it.
std::optional<int> CgroupProcessors() {
  const std::string groups = FileText("/proc/self/cgroup");
  std::size_t start = 0;
  while (start < groups.size()) {
    // A last line without a newline gives npos, cut here to the text's size; start then passes the
    // end and the loop stops.
    const std::size_t end = std::min(groups.find('\n', start), groups.size());
    const std::string_view line(groups.data() + start, end - start);
    start = end + 1;
    // "0::/path" for v2; "N:cpu,cpuacct:/path" for v1.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (controllers.empty()) {
      // Finding no limit here does not end the search, as a v1 line may still name the cpu
      // controller.
      if (const auto quota = ProcessorsOfQuota(Trimmed(FileText("/sys/fs/cgroup" + path + "/cpu.max")))) return quota;
      continue;
    }
    // Appended rather than concatenated: g++ 12 warns falsely (-Wrestrict) on
    // a literal + a string here.
    std::string list(1, ',');
    // With a comma at both ends only whole names match, so "cpuset" or "cpuacct" alone is not
    // taken for "cpu".
    list += controllers;
    list += ',';
    if (list.find(",cpu,") == std::string::npos) continue;
    for (const std::string mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
      const std::string quota = std::string(Trimmed(FileText(mount + path + "/cpu.cfs_quota_us")));
      const std::string period = std::string(Trimmed(FileText(mount + path + "/cpu.cfs_period_us")));
      if (quota.empty() || period.empty()) continue;
      if (const auto processors = ProcessorsOfQuota(quota + " " + period)) return processors;
      // The first mount where both files have text decides, even when they set no limit.
      break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ProcessorsOfQuota(std::string_view cpuMax) {
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // "max" in v2, -1 in v1: no limit.
  const std::optional<std::int64_t> quota = ReadWhole(cpuMax.substr(0, space));
  const std::optional<std::int64_t> period = ReadWhole(cpuMax.substr(space + 1));
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  // Rounds up: 250000 over 100000 is 349999 / 100000 = 3.
  return static_cast<int>(std::max<std::int64_t>(1, (*quota + *period - 1) / *period));
}

int UsableProcessors() {
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  if (const auto affinity = AffinityProcessors()) processors = *affinity;
  if (const auto quota = CgroupProcessors()) processors = std::min(processors, *quota);
  // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
  return std::max(processors, 1);
}
