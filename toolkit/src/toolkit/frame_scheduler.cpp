#include "toolkit/frame_scheduler.hpp"

#include <cassert>

namespace toolkit {

int64_t FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
    assert(callback && "scheduled an empty frame callback");
    const int64_t id = _nextId++;
    _pending.emplace(id, std::move(callback));
    if (_requestFrame) {
        _requestFrame();
    }
    return id;
}

void FrameScheduler::cancelFrameCallbackWithId(int64_t id) {
    _pending.erase(id);
    _due.erase(id);
}

void FrameScheduler::handleBeginFrame(std::chrono::microseconds timeStamp) {
    assert(!_running && "frames do not nest");
    // Taking the whole set first is what sends callbacks scheduled from inside a callback to the next frame.
    _due.swap(_pending);
    _running = true;
    struct Done {
        FrameScheduler& s;
        ~Done() {
            s._running = false;
            s._due.clear();
        }
    } done{*this};
    while (!_due.empty()) {
        // Taken out before the call, so a callback that cancels a later one (or itself) is safe.
        FrameCallback callback = std::move(_due.begin()->second);
        _due.erase(_due.begin());
        callback(timeStamp);
    }
}

} // namespace toolkit
