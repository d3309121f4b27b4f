/*
 * Spreads the calls of an indexed task over a fixed set of threads that sleep between batches. A
 * batch is published under the mutex with a new generation number, then threads claim indices from
 * one atomic counter until it reaches the count. Batches must not overlap: each start() needs its
 * wait() before the next.
 */
#include "render/raster/worker_pool.hpp"

#include <cassert>

namespace orvo::render {

WorkerPool::WorkerPool(unsigned workers) {
    _threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        _threads.emplace_back([this] { loop(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& thread : _threads) {
        thread.join();
    }
}

void WorkerPool::drain(Task task, void* context, unsigned count) {
    // Relaxed order is enough: fetch_add alone makes each index unique, and the mutex publishes
    // the batch itself.
    for (unsigned i = _next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = _next.fetch_add(1, std::memory_order_relaxed)) {
        task(context, i);
    }
}

void WorkerPool::run(unsigned count, Task task, void* context) {
    assert(task != nullptr);
    if (count == 0) {
        return;
    }
    if (_threads.empty() || count == 1) {
        for (unsigned i = 0; i < count; ++i) {
            task(context, i);
        }
        return;
    }
    start(count, task, context);
    drain(task, context, count);
    wait();
}

void WorkerPool::start(unsigned count, Task task, void* context) {
    assert(task != nullptr && !_threads.empty());
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _task = task;
        _context = context;
        _count = count;
        _next.store(0, std::memory_order_relaxed);
        // Counts every thread, even one that wakes to find no index left, so wait() cannot return
        // while a late one might still claim from a counter the next batch resets.
        _busy = static_cast<unsigned>(_threads.size());
        ++_generation;
    }
    _wake.notify_all();
}

void WorkerPool::wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    _done.wait(lock, [this] { return _busy == 0; });
}

void WorkerPool::loop() {
    uint64_t seen = 0;
    for (;;) {
        Task task;
        void* context;
        unsigned count;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [&] { return _stop || _generation != seen; });
            // Stopping wins over a batch not yet picked up, so wait() must precede destruction.
            if (_stop) {
                return;
            }
            seen = _generation;
            task = _task;
            context = _context;
            count = _count;
        }
        drain(task, context, count);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            --_busy;
        }
        _done.notify_one();
    }
}

} // namespace orvo::render
