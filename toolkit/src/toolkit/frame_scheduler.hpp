#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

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
    std::map<int64_t, FrameCallback> _pending; // ordered by id = scheduling order
    std::map<int64_t, FrameCallback> _due;     // the running frame's callbacks not yet called
    std::function<void()> _requestFrame;
};

} // namespace toolkit
