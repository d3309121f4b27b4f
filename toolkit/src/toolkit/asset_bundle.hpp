#pragma once

#include "wendo/result.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace toolkit {

class TaskQueue;

// The bytes of one asset, or why there are none.
using AssetResult = wendo::Result<std::vector<uint8_t>>;

// The application's assets by name ("assets/intro.orvo"). Files are read on a worker thread and the
// result is delivered through the UI task queue, never inside load(). Names must be relative paths
// inside the "assets/" folder; anything else completes with an error.
class AssetBundle {
public:
    using Completion = std::function<void(AssetResult result)>;
    // Far above any real asset (the largest is well under a megabyte); a larger file is refused.
    static constexpr uint64_t kMaxAssetBytes = 256u << 20;

    // `base` is the folder that contains "assets/". Empty: locate it with findAssetBase().
    AssetBundle(TaskQueue& tasks, std::filesystem::path base);
    ~AssetBundle(); // joins the worker; undelivered results are dropped
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    void load(const std::string& name, Completion done);
    const std::filesystem::path& base() const { return _base; }

    // Blocks until every load issued so far has posted its result. The headless backend uses it so that
    // scripted runs see assets arrive at the same frame every time.
    void waitIdle();

    // Checks a name and maps it to a path under `base`; nullopt (with `why`) when it is not allowed.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& base,
                                                        const std::string& name, std::string* why);
    // The first of <exe dir>, <exe dir>/../share/wendo that holds an "assets" folder; <exe dir> if none.
    static std::filesystem::path findAssetBase();
    static std::filesystem::path findAssetBase(const std::filesystem::path& exeDir);

private:
    struct Job {
        std::string name;
        Completion done;
    };
    void workerLoop();

    TaskQueue& _tasks;
    std::filesystem::path _base;
    std::mutex _mutex;
    std::condition_variable _wakeWorker;
    std::condition_variable _idle;
    std::deque<Job> _jobs;
    size_t _inFlight = 0;
    bool _stopping = false;
    std::thread _worker; // started lazily by the first load
};

// The directory of the running executable (empty when it cannot be determined).
std::filesystem::path executableDirectory();

} // namespace toolkit
