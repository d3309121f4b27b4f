#pragma once

#include <atomic>
#include <cstdint>

namespace toolkit {

// A monotonic tick source. Ticks are integers so that a virtual clock can advance by an exact
// number of ticks per frame and readings never drift.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t now() const = 0;
    // Ticks per second; constant for the lifetime of the clock.
    virtual int64_t frequency() const = 0;
};

// std::chrono::steady_clock in nanoseconds.
class SystemClock final : public Clock {
public:
    int64_t now() const override;
    int64_t frequency() const override { return 1'000'000'000; }
};

// A clock that only moves when told to. Thread-safe reads; advance from one thread.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int64_t frequency);
    int64_t now() const override { return _now.load(std::memory_order_acquire); }
    int64_t frequency() const override { return _frequency; }
    void advance(int64_t ticks);
    void set(int64_t ticks);

private:
    int64_t _frequency;
    std::atomic<int64_t> _now{0};
};

// The process-wide clock every Stopwatch and the frame scheduler read. Defaults to a SystemClock.
Clock& clock();
// Installs `replacement` process-wide (nullptr restores the system clock). The caller keeps it alive
// until it is replaced. Install it before creating stopwatches: a running stopwatch does not convert
// readings between clocks.
void setClock(Clock* replacement);

} // namespace toolkit
