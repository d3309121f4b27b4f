/*
 * Checks the stopwatch and the replaceable process-wide clock it reads. The stopwatch tests
 * install a virtual clock and move it by hand, so the expected ticks are exact. The last test runs
 * the headless app at several frame rates to show that its clock gives the same frame time
 * throughout, without drift.
 */
#include "toolkit/clock.hpp"
#include "toolkit/headless/headless_app.hpp"
#include "toolkit/stopwatch.hpp"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

// Installs a virtual clock for the test's duration.
struct VirtualClockScope {
    // At 1000 ticks per second, one tick is a millisecond.
    VirtualClock clock{1000};
    VirtualClockScope() { setClock(&clock); }
    // The destructor body runs before the clock member is destroyed, so the process-wide pointer
    // is cleared while its target still exists.
    ~VirtualClockScope() { setClock(nullptr); }
};

TEST(Stopwatch, CountsOnlyWhileRunning) {
    VirtualClockScope scope;
    Stopwatch w;
    EXPECT_FALSE(w.isRunning());
    scope.clock.advance(100);
    EXPECT_EQ(w.elapsedTicks(), 0) << "created stopped";
    w.start();
    scope.clock.advance(30);
    EXPECT_EQ(w.elapsedTicks(), 30);
    w.stop();
    scope.clock.advance(500);
    EXPECT_EQ(w.elapsedTicks(), 30) << "a stopped stopwatch does not count";
    w.start();
    w.start(); // no effect while running
    scope.clock.advance(12);
    // 30 ticks from the first run plus 12 from the second; the 500 in between are not counted. 42
    // / 1000 gives the 0.042 seconds below.
    EXPECT_EQ(w.elapsedTicks(), 42);
    EXPECT_EQ(w.frequency(), 1000);
    EXPECT_DOUBLE_EQ(w.elapsedSeconds(), 0.042);
}

TEST(Stopwatch, ResetRestartsFromZeroAndKeepsRunningState) {
    VirtualClockScope scope;
    Stopwatch w;
    w.start();
    scope.clock.advance(50);
    w.reset();
    EXPECT_EQ(w.elapsedTicks(), 0);
    EXPECT_TRUE(w.isRunning());
    scope.clock.advance(7);
    EXPECT_EQ(w.elapsedTicks(), 7);
    w.stop();
    // Resetting while stopped must clear the 7 ticks without starting the stopwatch again.
    w.reset();
    scope.clock.advance(7);
    EXPECT_EQ(w.elapsedTicks(), 0);
    EXPECT_FALSE(w.isRunning());
}

TEST(Clock, SetClockSwapsTheProcessWideClockAndRestoresTheSystemOne) {
    VirtualClock v(10);
    setClock(&v);
    EXPECT_EQ(&clock(), &v);
    setClock(nullptr);
    EXPECT_NE(&clock(), &v);
    EXPECT_EQ(clock().frequency(), 1'000'000'000);
    const int64_t a = clock().now();
    // Less-or-equal, because two quick readings may return the same tick.
    EXPECT_LE(a, clock().now());
}

// The headless backend's clock advances by exactly one frame per frame, so a stopwatch read in
// consecutive frame callbacks sees exactly 1/60 s (the same double as 1.0 / 60) every time.
TEST(Clock, HeadlessClockIsExact) {
    for (int rate : {60, 144, 7}) {
        SCOPED_TRACE(rate);
        headless::HeadlessConfig config;
        config.frameRate = rate;
        headless::HeadlessApp app(config);
        Stopwatch w;
        w.start();
        std::vector<double> elapsed;
        // Frame callbacks fire once, so this one schedules itself again. It needs a named
        // std::function to refer to itself by reference.
        std::function<void(std::chrono::microseconds)> frame = [&](std::chrono::microseconds) {
            elapsed.push_back(static_cast<double>(w.elapsedTicks()) / static_cast<double>(w.frequency()));
            w.reset();
            scheduleFrameCallback(frame);
        };
        scheduleFrameCallback(frame);
        app.runFrames(1000);
        ASSERT_EQ(elapsed.size(), 1000u);
        // The first callback runs before the clock has moved since start().
        EXPECT_EQ(elapsed[0], 0.0);
        for (size_t i = 1; i < elapsed.size(); ++i) {
            // Exact comparison is valid here: when ticks over frequency is truly 1/rate, one
            // floating-point division rounds it to the same double as 1.0 / rate.
            ASSERT_EQ(elapsed[i], 1.0 / rate) << "frame " << i;
        }
        // The first frame runs at tick 0, so 1000 frames make 999 steps.
        EXPECT_EQ(clock().now(), 999 * headless::HeadlessApp::ticksPerFrame);
    }
    EXPECT_EQ(clock().frequency(), 1'000'000'000) << "the system clock is back after the app";
}

} // namespace
} // namespace toolkit
