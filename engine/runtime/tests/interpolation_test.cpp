/*
 * Checks the time and value maths under playback: easing curves, sampling between keyframes, and
 * how a clock wraps by loop mode. Easing is compared with a slow reference solver defined here,
 * which also supplies an expected value for sampling. The remaining cases use short durations and
 * round numbers that can be checked by hand.
 */
#include "runtime/animation_clock.hpp"
#include "runtime/interpolation.hpp"
#include "test_models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvo::runtime {
namespace {

using namespace orvo::testing;
using model::Interpolation;
using model::LoopMode;
using model::Property;

// Obviously correct reference: bisection on the curve parameter to full double precision.
double slowEase(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of a cubic Bezier whose end points are fixed at 0 and 1, so only the two
    // control values are passed.
    auto bez = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Bisection needs x to rise with the parameter, which holds while x1 and x2 lie in [0, 1]. 200
    // halvings are far more than a double can resolve, so the loop needs no stopping test.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (bez(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return bez(y1, y2, (lo + hi) / 2);
}

TEST(CubicEase, MatchesBisectionReferenceAcrossCurves) {
    struct Curve {
        float x1, y1, x2, y2;
    };
    // Includes hard shapes: (1, 0, 0, 1) has zero x slope at its middle, where a Newton step would
    // divide by zero, and (0.9, -0.5, 0.1, 1.5) dips below 0 in y.
    const Curve curves[] = {
        {0.42f, 0, 0.58f, 1}, {0.25f, 0.1f, 0.25f, 1},   {0, 0, 1, 1},           {1, 0, 0, 1},
        {0, 1, 1, 0},         {0.9f, -0.5f, 0.1f, 1.5f}, {0.001f, 0, 0.999f, 1}, {0.5f, 2, 0.5f, -1},
    };
    for (const Curve& c : curves) {
        for (int i = 0; i <= 100; ++i) {
            const float x = static_cast<float>(i) / 100;
            EXPECT_NEAR(cubicEase(c.x1, c.y1, c.x2, c.y2, x), slowEase(c.x1, c.y1, c.x2, c.y2, x), 1e-4)
                << "curve (" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") at x " << x;
        }
    }
}

TEST(CubicEase, ClampsOutOfRangeControlsAndInputs) {
    // x1, x2 outside [0, 1] would make x non-monotonic; they are clamped, and so is x.
    EXPECT_NEAR(cubicEase(-3, 0, 4, 1, 0.5f), slowEase(0, 0, 1, 1, 0.5), 1e-4);
    EXPECT_EQ(cubicEase(0.42f, 0, 0.58f, 1, -1), 0);
    EXPECT_EQ(cubicEase(0.42f, 0, 0.58f, 1, 2), 1);
    // NaN fails every ordered comparison, so an ordinary clamp can let it through; the result must
    // still be 0.
    EXPECT_EQ(cubicEase(0.42f, 0, 0.58f, 1, std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Sample, HoldLinearAndCubicBetweenKeyframes) {
    model::Keyframe cubic = key(0, 0, Interpolation::cubic);
    cubic.x1 = 0.42f;
    cubic.y1 = 0;
    cubic.x2 = 0.58f;
    cubic.y2 = 1;
    struct Case {
        const char* name;
        model::Keyframe first;
        float time;
        float expected;
    };
    const Case cases[] = {
        {"hold keeps the first value", key(0, 0, Interpolation::hold), 0.99f, 0},
        {"linear at a quarter", key(0, 0), 0.25f, 2.5f},
        {"cubic symmetric at half", cubic, 0.5f, 5},
        {"cubic slow start", cubic, 0.1f, static_cast<float>(10 * slowEase(0.42, 0, 0.58, 1, 0.1))},
        {"before the first keyframe", key(0, 0), -1, 0},
        {"at the last keyframe", key(0, 0, Interpolation::hold), 1, 10},
        {"after the last keyframe", key(0, 0), 5, 10},
    };
    for (const Case& c : cases) {
        // The first keyframe's interpolation governs the segment up to the second, at time 1 with
        // value 10. A hold therefore gives 0 at 0.99 and jumps to 10 at 1.
        const auto property = keyed(0, Property::x, {c.first, key(1, 10)});
        EXPECT_NEAR(sample(property, c.time).number, c.expected, 1e-4) << c.name;
    }
}

TEST(Sample, ColoursMixPerChannelAndVisibleHolds) {
    const auto color = keyed(0, Property::fillColor, {colorKey(0, 0x00FF0080), colorKey(1, 0xFF00FF00)});
    // Each byte mixes on its own, without weighting by alpha: 00 to FF and FF to 00 both give
    // 127.5, rounded up to 80, and 80 to 00 gives 40 (hex).
    EXPECT_EQ(sample(color, 0.5f).color, 0x80808040u);
    const auto visible = keyed(0, Property::visible, {key(0, 0), key(1, 5)});
    EXPECT_EQ(sample(visible, 0.99f).number, 0);
    EXPECT_EQ(sample(visible, 1).number, 1); // any non-zero value shows
}

TEST(AnimationClock, LoopModesWrapClampAndReflect) {
    struct Case {
        LoopMode loop;
        float step;
        int steps;
        float expected;
    };
    // The duration is 1. Ping-pong with four steps of 0.75 reads 0.75, 0.5, 0.25, 1, so the clock
    // must remember its direction between steps and not just its position.
    const Case cases[] = {
        {LoopMode::oneShot, 0.4f, 3, 1},     {LoopMode::oneShot, -0.4f, 3, 0},
        {LoopMode::loop, 0.4f, 3, 0.2f},     {LoopMode::loop, -0.25f, 1, 0.75f},
        {LoopMode::pingPong, 0.4f, 3, 0.8f}, {LoopMode::pingPong, 0.75f, 4, 1},
        {LoopMode::loop, 1e9f, 1, 0},
    };
    for (const Case& c : cases) {
        AnimationClock clock;
        for (int i = 0; i < c.steps; ++i) {
            clock.advance(c.step, 1, c.loop);
        }
        EXPECT_NEAR(clock.time, c.expected, 1e-4)
            << "loop " << static_cast<int>(c.loop) << " step " << c.step << " x " << c.steps;
        // The tolerance above would accept a time slightly out of range; these two checks do not.
        EXPECT_GE(clock.time, 0);
        EXPECT_LE(clock.time, 1);
    }
}

TEST(AnimationClock, NonFiniteStepsAreIgnored) {
    AnimationClock clock;
    clock.advance(0.5f, 1, LoopMode::loop);
    clock.advance(std::numeric_limits<float>::infinity(), 1, LoopMode::loop);
    clock.advance(std::numeric_limits<float>::quiet_NaN(), 1, LoopMode::loop);
    EXPECT_FLOAT_EQ(clock.time, 0.5f);
    // The running total must be protected as well as the position, since adding one infinity or
    // NaN to it would spoil every later step.
    EXPECT_DOUBLE_EQ(clock.elapsed, 0.5);
}

TEST(WrapTime, ByLoopMode) {
    EXPECT_FLOAT_EQ(wrapTime(2.5, 1, LoopMode::loop), 0.5f);
    EXPECT_FLOAT_EQ(wrapTime(-0.25, 1, LoopMode::loop), 0.75f);
    EXPECT_FLOAT_EQ(wrapTime(1.25, 1, LoopMode::pingPong), 0.75f);
    // Time before 0 reflects in ping-pong, giving 0.25, where a loop wraps the same input to 0.75.
    EXPECT_FLOAT_EQ(wrapTime(-0.25, 1, LoopMode::pingPong), 0.25f);
    EXPECT_FLOAT_EQ(wrapTime(7, 2, LoopMode::oneShot), 2);
    EXPECT_FLOAT_EQ(wrapTime(std::nan(""), 2, LoopMode::loop), 0);
}

} // namespace
} // namespace orvo::runtime
