#pragma once

// How many raster threads a renderer starts: one per core the process may use, which is fewer than
// the machine's cores under an affinity mask (taskset, a CPU set) or a cgroup CPU quota (a container),
// where `std::thread::hardware_concurrency()` still counts every core of the machine. Threads beyond
// what the process may run at once only wait for their turn and hand bands back late.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvo::render {

// The cores in the calling thread's affinity mask, capped by the CPU quota of the process's cgroup
// (v2 `cpu.max`, or v1 `cpu.cfs_quota_us` over `cpu.cfs_period_us`, of its group or any group above);
// at least 1.
unsigned usableCores();

// Whole cores a quota of `quota` microseconds per `period` lets run at once, rounded up; nullopt for
// no limit (a negative quota) or a period that is not positive.
std::optional<unsigned> quotaCores(int64_t quota, int64_t period);
// The same from the text of a cgroup v2 `cpu.max` ("max 100000", "150000 100000"); nullopt for no
// limit or text that is not such a line.
std::optional<unsigned> cpuMaxCores(std::string_view text);

// The raster threads a renderer made from now on starts with, when its options leave it open:
// `threads` (from 1), or with 0 usableCores() (the default).
void setRasterThreads(unsigned threads);
unsigned rasterThreads();

} // namespace orvo::render
