/*
 * Finds application files by name and reads them in the background, giving back their bytes or a
 * reason for failure. load() checks the name with resolve() on the calling thread, queues a job
 * and starts the worker if there is none yet; workerLoop() takes jobs in order, reads each file
 * and posts its completion to the task queue. _mutex guards the job queue, the in-flight count and
 * the stop flag, while _base is read without it because it is fixed at construction. The task
 * queue must outlive the bundle, since the worker may still post during destruction.
 */
#include "toolkit/asset_bundle.hpp"

#include "toolkit/task_queue.hpp"

#include "files/bounded_read.hpp"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace toolkit {

namespace {

AssetResult readAsset(const std::filesystem::path& base, const std::string& name) {
    std::string why;
    const std::optional<std::filesystem::path> path = AssetBundle::resolve(base, name, &why);
    if (!path) {
        return wendo::fail(why);
    }
    std::error_code ec;
    const auto status = std::filesystem::status(*path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return wendo::fail("asset not found: " + name);
    }
    // status() follows symbolic links, so a link to a regular file passes, while a folder, device
    // or pipe is refused before anything tries to open it.
    if (!std::filesystem::is_regular_file(status)) {
        return wendo::fail("asset is not a file: " + name);
    }
    // The bytes are allocated on the worker thread: a file of absurd size (a sparse file, say) is
    // refused by its size, and a failed allocation is reported like any other unreadable asset.
    try {
        wendo::Result<std::vector<uint8_t>> read =
            wendo::files::readBounded(*path, AssetBundle::kMaxAssetBytes);
        if (!read) {
            return wendo::fail("cannot read asset " + name + ": " + read.error());
        }
        return std::move(read).value();
    } catch (const std::bad_alloc&) {
        return wendo::fail("cannot read asset " + name + ": not enough memory");
    }
}

} // namespace

AssetBundle::AssetBundle(TaskQueue& tasks, std::filesystem::path base)
    : _tasks(tasks), _base(base.empty() ? findAssetBase() : std::move(base)) {}

AssetBundle::~AssetBundle() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        // Jobs not yet started are thrown away with their completions. A read already under way
        // runs to its end and still posts its result, so the join can wait for one file.
        _jobs.clear();
    }
    _wakeWorker.notify_all();
    if (_worker.joinable()) {
        _worker.join();
    }
}

void AssetBundle::load(const std::string& name, Completion done) {
    assert(done && "asset load without a completion");
    std::string why;
    // A refused name never reaches the worker and is not counted in _inFlight; its error is
    // already posted when load() returns, so waitIdle() has nothing to wait for.
    if (!resolve(_base, name, &why)) {
        _tasks.post([done = std::move(done), why = std::move(why)] { done(wendo::fail(why)); });
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(Job{name, std::move(done)});
        // Counts jobs both queued and being read, so an empty _jobs does not by itself mean idle.
        ++_inFlight;
        if (!_worker.joinable()) {
            _worker = std::thread([this] { workerLoop(); });
        }
    }
    _wakeWorker.notify_one();
}

void AssetBundle::waitIdle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _inFlight == 0; });
}

void AssetBundle::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wakeWorker.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) {
                // Dropped jobs will not be counted down one by one, so the count is cleared here
                // to release a caller blocked in waitIdle().
                _inFlight = 0;
                _idle.notify_all();
                return;
            }
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Read without the lock, so load() can queue more names while the disk is slow.
        AssetResult result = readAsset(_base, job.name);
        _tasks.post(
            [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
        {
            // Counted down only after the post: the other order would let waitIdle() return before
            // the result is in the task queue.
            std::lock_guard lock(_mutex);
            --_inFlight;
        }
        _idle.notify_all();
    }
}

std::optional<std::filesystem::path> AssetBundle::resolve(const std::filesystem::path& base,
                                                          const std::string& name, std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::optional<std::filesystem::path> {
        if (why != nullptr) {
            *why = reason + ": \"" + name + "\"";
        }
        return std::nullopt;
    };
    if (name.empty()) {
        return refuse("empty asset name");
    }
    if (name.find('\0') != std::string::npos) {
        return refuse("asset name contains a NUL byte");
    }
    if (name.front() == '/') {
        return refuse("asset name is an absolute path");
    }
    size_t start = 0;
    int components = 0;
    // The <= lets the loop see the empty part after a trailing slash: in "assets/" the second
    // round starts at 7, the length, and is refused as malformed. For "assets" start becomes 7
    // with length 6, so the loop ends with one component and the check below refuses it.
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, slash - start);
        if (part == "..") {
            return refuse("asset name leaves the assets folder");
        }
        if (part.empty() || part == ".") {
            return refuse("malformed asset name");
        }
        if (components == 0 && part != "assets") {
            return refuse("asset name does not start with \"assets/\"");
        }
        ++components;
        start = slash + 1;
    }
    if (components < 2) {
        return refuse("asset name does not start with \"assets/\"");
    }
    return base / name;
}

std::filesystem::path AssetBundle::findAssetBase() {
    return findAssetBase(executableDirectory());
}

std::filesystem::path AssetBundle::findAssetBase(const std::filesystem::path& exe) {
    if (exe.empty()) {
        return std::filesystem::current_path();
    }
    for (const std::filesystem::path& candidate : {exe, exe / ".." / "share" / "wendo"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate / "assets", ec)) {
            return candidate.lexically_normal();
        }
    }
    return exe;
}

std::filesystem::path executableDirectory() {
    std::error_code ec;
#if defined(__APPLE__)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    // Non-zero means the path did not fit the buffer; the empty result makes findAssetBase() fall
    // back to the current folder.
    if (_NSGetExecutablePath(buffer, &size) != 0) {
        return {};
    }
    std::filesystem::path exe = std::filesystem::weakly_canonical(buffer, ec);
#else
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
    if (ec || exe.empty()) {
        return {};
    }
    return exe.parent_path();
}

} // namespace toolkit
