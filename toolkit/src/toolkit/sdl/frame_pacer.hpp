#pragma once

#include <cstdint>
#include <vector>

namespace toolkit::sdl {

// Decides whether vsync really paces presentation: the median of measured present intervals must be at
// least half the refresh period (a present that returns at once means vsync is not in effect).
bool vsyncPaces(std::vector<double> presentIntervalsSeconds, double refreshRate);

// Timer pacing: frame deadlines on a fixed grid of the refresh period. At most one frame per period;
// after a stall the grid restarts from now instead of bursting to catch up.
class FrameTimer {
public:
    explicit FrameTimer(double refreshRate);
    double period() const { return _period; }
    // Seconds until the next frame may start (0 when due).
    double untilDue(double now) const;
    // Marks a frame started at `now` and moves the deadline one period on.
    void frameStarted(double now);

private:
    double _period;
    double _next = 0.0;
};

} // namespace toolkit::sdl
