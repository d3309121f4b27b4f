#pragma once

// Source-over onto premultiplied ARGB32 pixels, the raster core's commonest work: d = s + d (1 - sa),
// with s the source scaled by its coverage first. Every product of two 8-bit values is rounded as
// pixman rounds it (x * a / 255 to the nearest, through (t + (t >> 8)) >> 8 with t = x * a + 128),
// so the results equal Cairo's image backend channel for channel.
//
// The loops work on 16-bit lanes (SSE2 has no 32-bit multiply; the compiler's own vectorisation of a
// packed 32-bit formula emulates one with several instructions), four pixels at a time, the rest one
// by one. Sources must be premultiplied (no channel above alpha), so that no channel of a sum
// exceeds 255.

#include "render/color.hpp"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::render {

// `len` pixels set to `color` (an opaque source over them, the commonest span). GCC at -O2 leaves
// std::fill a store a pixel; this stores four, the last four of the span overlapping the ones before.
inline void fillPixels(uint32_t* d, int32_t len, uint32_t color) {
#if defined(__SSE2__)
    if (len >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<int32_t>(color));
        for (int32_t i = 0; i + 4 < len; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + len - 4), v);
        return;
    }
#endif
    for (int32_t i = 0; i < len; ++i) {
        d[i] = color;
    }
}

// x * a / 255 for the four 8-bit channels of x at once.
inline uint32_t scale4(uint32_t x, uint32_t a) {
    uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// One pixel: s over d.
inline uint32_t over(uint32_t s, uint32_t d) {
    return s + scale4(d, 255 - (s >> 24));
}

// One pixel: s multiplied onto d, each channel (alpha too) s (1 - da) + d (1 - sa) + s d, each product
// rounded as above and the sum clamped to 255, as pixman computes it.
inline uint32_t multiply(uint32_t s, uint32_t d) {
    const uint32_t sia = 255 - (s >> 24), dia = 255 - (d >> 24);
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        const uint32_t v = div255(sc * dia) + div255(dc * sia) + div255(sc * dc);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// `color` over `len` pixels.
void overSolid(uint32_t* d, int32_t len, uint32_t color);

// `color` scaled by coverage * mask[i] / 255 over pixel i (coverage 1..255).
void overSolidMasked(uint32_t* d, int32_t len, uint32_t color, const uint8_t* mask, uint32_t coverage);

// s[i] scaled by `coverage` (1..255) over pixel i.
void overPixels(uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage);

// `color` multiplied onto `len` pixels (the level's shadows).
void multiplySolid(uint32_t* d, int32_t len, uint32_t color);

// `color` scaled by coverage * mask[i] / 255 multiplied onto pixel i (coverage 1..255).
void multiplySolidMasked(uint32_t* d, int32_t len, uint32_t color, const uint8_t* mask, uint32_t coverage);

// s[i] scaled by coverage * mask[i] / 255 over pixel i (coverage 1..255).
void overPixelsMasked(uint32_t* d, const uint32_t* s, int32_t len, const uint8_t* mask, uint32_t coverage);

} // namespace orvo::render
