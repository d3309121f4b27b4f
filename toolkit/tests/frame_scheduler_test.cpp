/*
 * Drives one-shot frame callbacks, first on a bare scheduler and then through the headless app.
 * The first three tests call handleBeginFrame by hand, so each call stands for one display frame
 * and the time passed in is arbitrary. The last test uses the free scheduleFrameCallback, which
 * reaches the scheduler of the running app, so the app has to exist before anything is scheduled.
 */
#include "toolkit/binding.hpp"
#include "toolkit/frame_scheduler.hpp"
#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace toolkit {
namespace {

using std::chrono::microseconds;

TEST(FrameScheduler, PendingCallbacksRunOnceInTheNextFrameInOrder) {
    FrameScheduler s;
    std::vector<int> ran;
    int requests = 0;
    // Invoked once per schedule call, not once per frame: two callbacks give two requests. Merging
    // them into one drawn frame happens above the scheduler.
    s.setFrameRequestHandler([&] { ++requests; });
    const int64_t a = s.scheduleFrameCallback([&](microseconds) { ran.push_back(1); });
    const int64_t b = s.scheduleFrameCallback([&](microseconds) { ran.push_back(2); });
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(ran.empty());
    s.handleBeginFrame(microseconds(16'667));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    s.handleBeginFrame(microseconds(33'333));
    EXPECT_EQ(ran, (std::vector<int>{1, 2})) << "one-shot callbacks never run twice";
}

TEST(FrameScheduler, ACallbackScheduledWhileCallbacksRunWaitsForTheNextFrame) {
    FrameScheduler s;
    int runs = 0;
    int depth = 0;
    int maxDepth = 0;
    // A named std::function lets the lambda reschedule itself by reference, so it has to outlive
    // the frames that call it.
    std::function<void(microseconds)> loop = [&](microseconds) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++runs;
        EXPECT_TRUE(s.isRunningCallbacks());
        s.scheduleFrameCallback(loop);
        --depth;
    };
    s.scheduleFrameCallback(loop);
    for (int frame = 1; frame <= 5; ++frame) {
        s.handleBeginFrame(microseconds(frame));
        EXPECT_EQ(runs, frame);
        EXPECT_EQ(s.pendingCount(), 1u);
    }
    EXPECT_EQ(maxDepth, 1) << "callbacks never re-enter";
}

TEST(FrameScheduler, CancelledCallbacksDoNotRun) {
    FrameScheduler s;
    std::vector<int> ran;
    int64_t second = 0;
    const int64_t gone = s.scheduleFrameCallback([&](microseconds) { ran.push_back(0); });
    s.scheduleFrameCallback([&](microseconds) {
        ran.push_back(1);
        s.cancelFrameCallbackWithId(second); // later in the same frame: skipped
    });
    // The canceller above captured this variable by reference, so it sees the real id by the time
    // the frame runs, although it was registered first.
    second = s.scheduleFrameCallback([&](microseconds) { ran.push_back(2); });
    s.cancelFrameCallbackWithId(gone);
    s.cancelFrameCallbackWithId(12345); // unknown: ignored
    s.handleBeginFrame(microseconds(0));
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

// Through the whole stack: a self-rescheduling frame loop on the headless backend gets exactly one
// callback per display frame, with the frame's time stamp.
TEST(FrameScheduler, HeadlessFramesRunEachPendingCallbackOnce) {
    headless::HeadlessApp app;
    std::vector<int64_t> stamps;
    std::function<void(microseconds)> loop = [&](microseconds t) {
        stamps.push_back(t.count());
        scheduleFrameCallback(loop);
        scheduleFrameCallback([](microseconds) {}); // extra callbacks do not add frames
    };
    scheduleFrameCallback(loop);
    app.runFrames(4);
    // Stamps are whole microseconds cut down from the frame number over 60: frame 2 gives 33,333,
    // where adding 16,666 twice would give 33,332.
    EXPECT_EQ(stamps, (std::vector<int64_t>{0, 16'666, 33'333, 50'000}));
    EXPECT_EQ(app.framesDrawn(), 4);
}

} // namespace
} // namespace toolkit
