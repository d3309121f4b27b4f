#pragma once

// Play position of one animation under its loop mode. `time` is the position used to sample
// keyframes, always in [0, duration]; `elapsed` is the unwrapped time played since the last restart
// (for exit times).

#include "model.hpp"

namespace orvo::runtime {

struct AnimationClock {
    float time = 0;
    double phase = 0;   // loop: position in [0, d); ping-pong: position in [0, 2d)
    double elapsed = 0; // total |seconds| played
    double previousElapsed = 0;

    void restart() { *this = AnimationClock{}; }
    // Non-finite seconds count as 0. Negative seconds play backwards (elapsed still grows).
    void advance(float seconds, float duration, model::LoopMode loop);
};

// The position a loop mode gives to an absolute time: one-shot clamps to [0, d], loop wraps,
// ping-pong reflects. Non-finite times give 0.
float wrapTime(double time, float duration, model::LoopMode loop);

} // namespace orvo::runtime
