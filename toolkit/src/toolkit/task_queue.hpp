#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace toolkit {

// Work for the UI thread. Any thread may post; only the UI thread runs tasks. Tasks run in posting
// order, and never inside the call that posted them: that is how asynchronous results (channel
// replies, asset bytes) reach the UI thread.
class TaskQueue {
public:
    using Task = std::function<void()>;
    using WakeHandler = std::function<void()>;

    // Thread-safe. The wake handler (if any) is called after the task is queued, on the posting thread.
    void post(Task task);
    // UI thread: runs the tasks that were queued when the call began, in order. Tasks they post wait
    // for the next call, so a task that re-posts itself cannot starve the frame loop. Returns the count.
    size_t runPending();
    bool empty() const;
    size_t size() const;
    // Thread-safe. Lets a backend leave its blocking event wait when work arrives.
    void setWakeHandler(WakeHandler handler);

private:
    mutable std::mutex _mutex;
    std::deque<Task> _tasks;
    WakeHandler _wake;
};

} // namespace toolkit
