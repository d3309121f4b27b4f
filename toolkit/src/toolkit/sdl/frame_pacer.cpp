/*
 * Timing arithmetic for choosing and keeping a frame pace; callers pass in times in seconds, so no
 * clock is read here.
 */
#include "toolkit/sdl/frame_pacer.hpp"

#include <algorithm>
#include <cassert>

namespace toolkit::sdl {

bool vsyncPaces(std::vector<double> presentIntervalsSeconds, double refreshRate) {
    assert(refreshRate > 0.0);
    if (presentIntervalsSeconds.empty()) {
        return false;
    }
    auto mid =
        presentIntervalsSeconds.begin() + static_cast<std::ptrdiff_t>(presentIntervalsSeconds.size() / 2);
    std::nth_element(presentIntervalsSeconds.begin(), mid, presentIntervalsSeconds.end());
    // At 60 Hz the limit is about 8.3 ms: a median of 16 ms passes, 1 ms fails.
    return *mid >= 0.5 / refreshRate;
}

FrameTimer::FrameTimer(double refreshRate) : _period(1.0 / refreshRate) {
    assert(refreshRate > 0.0);
}

double FrameTimer::untilDue(double now) const {
    return std::max(0.0, _next - now);
}

void FrameTimer::frameStarted(double now) {
    if (now - _next >= _period) {
        _next = now + _period; // stalled: restart the grid rather than run late frames back to back
    } else {
        // Counts from the old deadline, so small delays do not add up.
        _next += _period;
    }
}

} // namespace toolkit::sdl
