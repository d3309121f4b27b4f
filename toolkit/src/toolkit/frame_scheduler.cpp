#include "toolkit/frame_scheduler.hpp"

#include <algorithm>
#include <cassert>

namespace toolkit {

int64_t FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
    assert(callback && "scheduled an empty frame callback");
    const int64_t id = _nextId++;
    _pending.emplace_back(id, std::move(callback));
    if (_requestFrame) {
        _requestFrame();
    }
    return id;
}

void FrameScheduler::cancelFrameCallbackWithId(int64_t id) {
    const auto byId = [](const Entry& e, int64_t wanted) { return e.first < wanted; };
    if (auto it = std::lower_bound(_pending.begin(), _pending.end(), id, byId);
        it != _pending.end() && it->first == id) {
        _pending.erase(it);
    }
    if (auto it = std::lower_bound(_due.begin() + static_cast<ptrdiff_t>(_next), _due.end(), id, byId);
        it != _due.end() && it->first == id) {
        it->second = nullptr; // skipped when its turn comes; the running loop keeps its place
    }
}

void FrameScheduler::handleBeginFrame(std::chrono::microseconds timeStamp) {
    assert(!_running && "frames do not nest");
    // Taking the whole set first is what sends callbacks scheduled from inside a callback to the next frame.
    _due.swap(_pending);
    _next = 0;
    _running = true;
    struct Done {
        FrameScheduler& s;
        ~Done() {
            s._running = false;
            s._due.clear();
            s._next = 0;
        }
    } done{*this};
    while (_next < _due.size()) {
        // Taken out before the call, so a callback that cancels a later one (or itself) is safe.
        FrameCallback callback = std::move(_due[_next].second);
        _due[_next].second = nullptr;
        ++_next;
        if (callback) {
            callback(timeStamp);
        }
    }
}

} // namespace toolkit
