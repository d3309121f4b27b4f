#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace toolkit {

using FrameCallback = std::function<void(std::chrono::microseconds timeStamp)>;

// One-shot frame callbacks. Every callback pending when a frame begins runs exactly once in that frame,
// in scheduling order; a callback scheduled while callbacks run belongs to the next frame. UI thread only.
class FrameScheduler {
public:
    // Returns a positive id, unique for the scheduler's lifetime. Requests a frame.
    int64_t scheduleFrameCallback(FrameCallback callback);
    // Unknown or already-run ids are ignored; a callback cancelled during a frame, before its turn, is
    // skipped.
    void cancelFrameCallbackWithId(int64_t id);
    size_t pendingCount() const { return _pending.size(); }
    bool isRunningCallbacks() const { return _running; }

    // Called by the binding when a display frame begins.
    void handleBeginFrame(std::chrono::microseconds timeStamp);
    // Called whenever a callback is scheduled, so the owner can ask the backend for a frame.
    void setFrameRequestHandler(std::function<void()> handler) { _requestFrame = std::move(handler); }

private:
    int64_t _nextId = 1;
    bool _running = false;
    // Ordered by id, which is scheduling order. Vectors rather than maps: they keep their storage, so
    // the callback that every frame schedules for the next costs no allocation.
    using Entry = std::pair<int64_t, FrameCallback>;
    std::vector<Entry> _pending;
    std::vector<Entry> _due; // the running frame's callbacks; called ones and cancelled ones are empty
    size_t _next = 0;        // the next of _due to call
    std::function<void()> _requestFrame;
};

} // namespace toolkit
