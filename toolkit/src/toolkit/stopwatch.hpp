#pragma once

#include <cstdint>

namespace toolkit {

// Measures elapsed time on the process-wide clock (toolkit::clock()). Created stopped at zero; time
// counts only while running. Not thread-safe: one owner, one thread.
class Stopwatch {
public:
    void start();
    void stop();
    // Back to zero elapsed; a running stopwatch keeps running from now.
    void reset();
    bool isRunning() const { return _running; }

    int64_t elapsedTicks() const;
    // Ticks per second of the process-wide clock.
    int64_t frequency() const;
    double elapsedSeconds() const;

private:
    int64_t _accumulated = 0;
    int64_t _startedAt = 0;
    bool _running = false;
};

} // namespace toolkit
