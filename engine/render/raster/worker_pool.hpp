#pragma once

// Persistent worker threads for the frame's raster work. `run` hands out task indices to the
// workers and to the calling thread alike and returns once every task has finished, so a frame
// pays one wake-up per worker and never creates a thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo::render {

class WorkerPool {
public:
    using Task = void (*)(void* context, unsigned index);

    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned workers() const { return static_cast<unsigned>(_threads.size()); }

    // Runs task(context, i) for every i in [0, count). Not reentrant; one caller at a time.
    void run(unsigned count, Task task, void* context);

    // Starts task(context, i) for every i in [0, count) on the workers alone (there must be some)
    // and returns at once; `wait` returns once they have finished. No `run` or `start` in between.
    void start(unsigned count, Task task, void* context);
    void wait();

private:
    void loop();
    void drain(Task task, void* context, unsigned count);

    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    uint64_t _generation = 0;
    unsigned _busy = 0;
    bool _stop = false;
    Task _task = nullptr;
    void* _context = nullptr;
    unsigned _count = 0;
    std::atomic<unsigned> _next{0};
};

} // namespace orvo::render
