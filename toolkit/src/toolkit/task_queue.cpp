/*
 * Producers append to a mutex-guarded deque and the UI thread takes the whole deque at once. Tasks
 * and the wake handler are called with the lock released, so they can call back into the queue
 * without deadlock.
 */
#include "toolkit/task_queue.hpp"

#include <cassert>

namespace toolkit {

void TaskQueue::post(Task task) {
    assert(task && "posted an empty task");
    WakeHandler wake;
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(std::move(task));
        // Copied under the lock, because another thread may replace the handler before it is
        // called.
        wake = _wake;
    }
    if (wake) {
        wake();
    }
}

size_t TaskQueue::runPending() {
    std::unique_lock lock(_mutex);
    // Most frames find nothing to run; an empty deque still allocates, so none is made then.
    if (_tasks.empty()) {
        return 0;
    }
    std::deque<Task> batch;
    batch.swap(_tasks);
    lock.unlock();
    const size_t count = batch.size();
    while (!batch.empty()) {
        // Moved out so that the task and its captures are destroyed before the next one runs.
        Task task = std::move(batch.front());
        batch.pop_front();
        task();
    }
    return count;
}

bool TaskQueue::empty() const {
    std::lock_guard lock(_mutex);
    return _tasks.empty();
}

size_t TaskQueue::size() const {
    std::lock_guard lock(_mutex);
    return _tasks.size();
}

void TaskQueue::setWakeHandler(WakeHandler handler) {
    std::lock_guard lock(_mutex);
    _wake = std::move(handler);
}

} // namespace toolkit
