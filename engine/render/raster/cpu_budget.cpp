/*
 * Picks a raster thread count: the number set by hand if there is one, otherwise the smaller of
 * the affinity mask's core count and the cgroup quota. The quota is sought by taking the process's
 * group paths from /proc, then reading the limit files of each group and its ancestors under the
 * usual mount points. A file that can't be read or parsed counts as "no limit" rather than an
 * error. The detected count is not cached; the only shared state is the atomic that holds the
 * chosen number.
 */
#include "render/raster/cpu_budget.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvo::render {

namespace {

// Zero stands for "not chosen". Relaxed order is enough, since the number guards no other data.
std::atomic<unsigned> chosenThreads{0};

// Returns the first line only. A file that won't open gives an empty string, which both parsers
// turn into nullopt.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return {};
    }
    std::string text;
    std::getline(in, text);
    return text;
}

std::optional<int64_t> parseInteger(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: from_chars stops at the first other character, so "100x" is
    // refused here by its end pointer. "-1" passes, and quotaCores then takes it as no limit.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

unsigned affinityCores() {
    // Sets sized for far more cores than any machine has; the first size that holds the mask counts.
    for (int cores = 1024; cores <= 65536; cores *= 4) {
        cpu_set_t* set = CPU_ALLOC(cores);
        if (set == nullptr) {
            break;
        }
        const size_t bytes = CPU_ALLOC_SIZE(cores);
        CPU_ZERO_S(bytes, set);
        // The call fails when the set is smaller than the kernel's mask, so a failure moves on to
        // a set four times larger.
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read) {
            return static_cast<unsigned>(std::max(count, 1));
        }
    }
    // hardware_concurrency may return 0 when it can't tell.
    return std::max(1u, std::thread::hardware_concurrency());
}

// The process's group in each hierarchy, from /proc/self/cgroup lines "id:controllers:path":
// v2's has an empty controller list.
struct Groups {
    std::string unified, cpu;
};

Groups processGroups() {
    Groups groups;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find(':');
        // A missing first colon is passed on as npos; npos + 1 would wrap to 0.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            groups.unified = path;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            // Whole names are compared, so "4:cpu,cpuacct:/a" sets the path to "/a" while "cpuset"
            // alone does not match.
            if (name == "cpu") {
                groups.cpu = path;
            }
        }
    }
    return groups;
}

// The tightest quota of `group` and the groups above it, under the hierarchy mounted at `root`.
template <typename Read>
std::optional<unsigned> tightestQuota(const std::string& root, std::string group, Read read) {
    std::optional<unsigned> tightest;
    // A group is also bound by its ancestors' quotas, so for "/a/b" this reads "/a/b", "/a" and
    // last the root itself, keeping the smallest.
    for (;;) {
        if (const std::optional<unsigned> cores = read(root + group)) {
            tightest = tightest ? std::min(*tightest, *cores) : *cores;
        }
        if (group.empty() || group == "/") {
            return tightest;
        }
        const size_t slash = group.find_last_of('/');
        group = slash == std::string::npos || slash == 0 ? std::string() : group.substr(0, slash);
    }
}

std::optional<unsigned> quotaLimit() {
    const Groups groups = processGroups();
    const auto v2 = [](const std::string& dir) { return cpuMaxCores(readSmallFile(dir + "/cpu.max")); };
    const auto v1 = [](const std::string& dir) -> std::optional<unsigned> {
        const std::optional<int64_t> quota = parseInteger(readSmallFile(dir + "/cpu.cfs_quota_us"));
        const std::optional<int64_t> period = parseInteger(readSmallFile(dir + "/cpu.cfs_period_us"));
        return quota && period ? quotaCores(*quota, *period) : std::nullopt;
    };
    std::optional<unsigned> limit;
    const auto take = [&limit](std::optional<unsigned> cores) {
        if (cores) {
            limit = limit ? std::min(*limit, *cores) : *cores;
        }
    };
    // The hierarchy may be mounted at either place; a path that doesn't exist adds no limit.
    if (!groups.unified.empty()) {
        take(tightestQuota("/sys/fs/cgroup", groups.unified, v2));
        take(tightestQuota("/sys/fs/cgroup/unified", groups.unified, v2));
    }
    if (!groups.cpu.empty()) {
        take(tightestQuota("/sys/fs/cgroup/cpu", groups.cpu, v1));
        take(tightestQuota("/sys/fs/cgroup/cpu,cpuacct", groups.cpu, v1));
    }
    return limit;
}

} // namespace

std::optional<unsigned> quotaCores(int64_t quota, int64_t period) {
    if (quota < 0 || period <= 0) {
        return std::nullopt;
    }
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2. A quota of 0 still gives 1.
    const int64_t cores = std::max<int64_t>(1, (quota + period - 1) / period);
    // Capped at 65536 before narrowing, so a huge quota can't wrap to a small count.
    return static_cast<unsigned>(std::min<int64_t>(cores, 1 << 16));
}

std::optional<unsigned> cpuMaxCores(std::string_view text) {
    const size_t space = text.find(' ');
    // Empty text has no space and so ends here too.
    if (space == std::string_view::npos || text.substr(0, space) == "max") {
        return std::nullopt;
    }
    const std::optional<int64_t> quota = parseInteger(text.substr(0, space));
    const std::optional<int64_t> period = parseInteger(text.substr(space + 1));
    return quota && period ? quotaCores(*quota, *period) : std::nullopt;
}

unsigned usableCores() {
    const unsigned cores = affinityCores();
    const std::optional<unsigned> quota = quotaLimit();
    return quota ? std::max(1u, std::min(cores, *quota)) : cores;
}

void setRasterThreads(unsigned threads) {
    chosenThreads.store(threads, std::memory_order_relaxed);
}

unsigned rasterThreads() {
    const unsigned chosen = chosenThreads.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : usableCores();
}

} // namespace orvo::render
