#pragma once

// Keyframe sampling: the value of one keyed property at a time.

#include "model.hpp"

namespace orvo::runtime {

// CSS-style cubic-bezier easing from (0,0) to (1,1) through (x1,y1), (x2,y2): the curve's y where its
// x equals `x` (clamped to [0, 1]). x1 and x2 are clamped to [0, 1] so x is monotonic and the answer
// unique. Newton's method first, bisection when it does not converge.
float cubicEase(float x1, float y1, float x2, float y2, float x);

// The value of `property` at `time`: the first keyframe's before it, the last one's after it, and in
// between interpolated by the earlier keyframe's interpolation (colours per channel, straight alpha).
// `visible` always holds and reads 0 or 1.
struct SampledValue {
    float number = 0;
    model::Color color = 0;
};
SampledValue sample(const model::KeyedProperty& property, float time);

model::Color lerpColor(model::Color from, model::Color to, float t);

} // namespace orvo::runtime
