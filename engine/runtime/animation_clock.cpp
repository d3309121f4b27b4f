/*
 * Steps a play position by signed seconds and folds it into a keyframe time for the loop mode.
 * `advance` folds the double `phase` first, then derives `time` from it through `wrapTime`, which
 * also serves absolute times.
 */
#include "animation_clock.hpp"

#include <algorithm>
#include <cmath>

namespace orvo::runtime {

namespace {

double positiveMod(double value, double period) {
    double r = std::fmod(value, period);
    if (r < 0) {
        r += period;
    }
    return r < period ? r : 0.0; // -tiny + period rounds to period
}

} // namespace

float wrapTime(double time, float duration, model::LoopMode loop) {
    if (!std::isfinite(time) || !(duration > 0)) {
        return 0;
    }
    switch (loop) {
    case model::LoopMode::oneShot:
        return static_cast<float>(std::clamp(time, 0.0, static_cast<double>(duration)));
    case model::LoopMode::loop:
        return static_cast<float>(positiveMod(time, duration));
    case model::LoopMode::pingPong: {
        // For duration 2 and time 3, p is 3 and the result is 4 - 3 = 1, on the way back.
        const double p = positiveMod(time, 2.0 * duration);
        return static_cast<float>(p <= duration ? p : 2.0 * duration - p);
    }
    }
    return 0;
}

void AnimationClock::advance(float seconds, float duration, model::LoopMode loop) {
    // Copied before the early return, so a rejected step leaves an empty interval between the two.
    previousElapsed = elapsed;
    if (!std::isfinite(seconds) || !(duration > 0)) {
        return;
    }
    elapsed += std::fabs(seconds);
    switch (loop) {
    case model::LoopMode::oneShot:
        phase = std::clamp(phase + seconds, 0.0, static_cast<double>(duration));
        break;
    case model::LoopMode::loop:
        phase = positiveMod(phase + seconds, duration);
        break;
    case model::LoopMode::pingPong:
        // The period is doubled because the half in which phase lies holds the direction, which
        // `time` alone can't tell.
        phase = positiveMod(phase + seconds, 2.0 * duration);
        break;
    }
    time = wrapTime(phase, duration, loop);
}

} // namespace orvo::runtime
