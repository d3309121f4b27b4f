#include "toolkit/sdl/frame_pacer.hpp"

#include <gtest/gtest.h>

namespace toolkit::sdl {
namespace {

TEST(FramePacer, VsyncCountsOnlyWhenPresentsReallyWait) {
    EXPECT_TRUE(vsyncPaces({0.0166, 0.0167, 0.0168, 0.0167}, 60.0));
    EXPECT_TRUE(vsyncPaces({0.0001, 0.0167, 0.0167, 0.0167, 0.0002}, 60.0)) << "median, not mean";
    EXPECT_FALSE(vsyncPaces({0.0001, 0.0002, 0.0001, 0.0167}, 60.0)) << "presents return at once";
    EXPECT_FALSE(vsyncPaces({0.0050, 0.0050}, 60.0));
    EXPECT_TRUE(vsyncPaces({0.0070, 0.0069}, 144.0));
    EXPECT_FALSE(vsyncPaces({}, 60.0));
}

TEST(FramePacer, TimerAllowsAtMostOneFramePerPeriod) {
    FrameTimer t(50.0); // 20 ms
    EXPECT_EQ(t.untilDue(10.0), 0.0) << "the first frame is due at once";
    t.frameStarted(10.0);
    EXPECT_NEAR(t.untilDue(10.0), 0.020, 1e-12);
    EXPECT_NEAR(t.untilDue(10.015), 0.005, 1e-9);
    EXPECT_EQ(t.untilDue(10.021), 0.0);
    t.frameStarted(10.021); // a little late: the grid holds, the next frame is due at 10.040
    EXPECT_NEAR(t.untilDue(10.021), 0.019, 1e-9);
    t.frameStarted(10.5); // a stall: no burst of catch-up frames
    EXPECT_NEAR(t.untilDue(10.5), 0.020, 1e-9);
}

} // namespace
} // namespace toolkit::sdl
