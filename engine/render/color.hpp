#pragma once

// Colours are 0xAARRGGBB with straight alpha; texture pixels are premultiplied ARGB32.

#include <cstdint>

namespace orvo::render {

struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

inline Rgba toRgba(uint32_t argb, double opacity = 1.0) {
    return Rgba{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                ((argb >> 24) & 0xFF) / 255.0 * opacity};
}

// x / 255 rounded to the nearest, for x up to 255 * 255 (a product of two 8-bit values), without a
// division: the way pixman rounds, so that our products equal Cairo's image backend's.
constexpr uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The premultiplied ARGB32 pixel of a straight-alpha colour, rounded to nearest.
inline uint32_t premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    const auto scale = [a](uint32_t c) { return div255(c * a); };
    return a << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 | scale(argb & 0xFF);
}

} // namespace orvo::render
