// How many processors this process may run on at once, as nproc counts them
// and a little more: the CPU affinity mask (taskset, a container's cpuset)
// and the cgroup CPU quota (docker --cpus, systemd's CPUQuota=), whichever
// is smaller.
#pragma once

#include <optional>
#include <string_view>

// The processors the calling thread may use: at least 1.
int UsableProcessors();

// The whole processors a cgroup quota allows, rounded up (a quota of 1.5
// CPUs keeps 2 threads busy part of the time): from cgroup v2's cpu.max
// ("max 100000" or "150000 100000"), nullopt for no limit or a text that is
// no quota.
std::optional<int> ProcessorsOfQuota(std::string_view cpuMax);
