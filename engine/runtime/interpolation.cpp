/*
 * Computes a keyed property's value at a given time. `sample` finds the keyframes around the time
 * and turns it into a fraction, which `cubicEase` bends if the left key asks for it. Numbers are
 * then mixed linearly and colors by channel through `lerpColor`. No state is kept between calls.
 */
#include "interpolation.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::runtime {

namespace {

// Bezier coordinate with end points 0 and 1 and inner control values a, b.
double bezier(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// Derivative of `bezier` with respect to t, the divisor in the Newton step.
double bezierSlope(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

} // namespace

float cubicEase(float x1, float y1, float x2, float y2, float x) {
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(x > 0)) {
        return 0;
    }
    if (!(x < 1)) {
        return 1;
    }
    // Inner x values within 0..1 keep the curve from running backwards in x, which the bisection
    // relies on. y1 and y2 stay unclamped, so the result may overshoot.
    const double a = std::clamp<double>(std::isfinite(x1) ? x1 : 0, 0, 1);
    const double b = std::clamp<double>(std::isfinite(x2) ? x2 : 1, 0, 1);
    constexpr double kEpsilon = 1e-7;
    double t = x;
    bool solved = false;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(a, b, t) - x;
        if (std::fabs(error) < kEpsilon) {
            solved = true;
            break;
        }
        const double slope = bezierSlope(a, b, t);
        // With x1 = 1 and x2 = 0 the slope is 0 at t = 0.5, and dividing by it would throw t far
        // away. Bisection takes over instead.
        if (std::fabs(slope) < 1e-6) {
            break;
        }
        t -= error / slope;
        if (t < 0 || t > 1) {
            break;
        }
    }
    if (!solved) {
        double low = 0;
        double high = 1;
        t = x;
        for (int i = 0; i < 64; ++i) {
            const double value = bezier(a, b, t);
            if (std::fabs(value - x) < kEpsilon) {
                break;
            }
            (value < x ? low : high) = t;
            t = (low + high) / 2;
        }
    }
    return static_cast<float>(bezier(y1, y2, t));
}

model::Color lerpColor(model::Color from, model::Color to, float t) {
    model::Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFF);
        const float b = static_cast<float>((to >> shift) & 0xFF);
        // Halfway from 0 to 255 is 127.5, which rounds to 128. Overshoot to 306 is cut to 255, or
        // its bits would spill into the next channel.
        const float c = std::clamp(std::round(a + (b - a) * t), 0.0f, 255.0f);
        out |= static_cast<model::Color>(c) << shift;
    }
    return out;
}

SampledValue sample(const model::KeyedProperty& property, float time) {
    const auto& keys = property.keyframes;
    assert(!keys.empty());
    const bool color = model::isColorProperty(property.property);
    const bool flag = model::propertyInfo(property.property).value == model::PropertyValue::flag;
    auto valueOf = [&](const model::Keyframe& key) {
        SampledValue v{key.value, key.color};
        if (flag) {
            v.number = key.value != 0 ? 1.0f : 0.0f;
        }
        return v;
    };
    // First keyframe whose time is after `time`.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const model::Keyframe& key) { return t < key.time; });
    // The binary search needs keys sorted by time. Times before the first key take its value.
    if (next == keys.begin()) {
        return valueOf(keys.front());
    }
    const model::Keyframe& from = *(next - 1);
    if (next == keys.end() || from.interpolation == model::Interpolation::hold || flag) {
        return valueOf(from);
    }
    const model::Keyframe& to = *next;
    const float span = to.time - from.time;
    // Keys at 0.25 and 0.5 sampled at 0.3 give t = 0.2.
    float t = span > 0 ? (time - from.time) / span : 1.0f;
    if (from.interpolation == model::Interpolation::cubic) {
        t = cubicEase(from.x1, from.y1, from.x2, from.y2, t);
    }
    if (color) {
        return SampledValue{0, lerpColor(from.color, to.color, t)};
    }
    return SampledValue{from.value + (to.value - from.value) * t, 0};
}

} // namespace orvo::runtime
