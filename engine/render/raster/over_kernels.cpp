#include "render/raster/over_kernels.hpp"

#include "render/raster/cpu_features.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(WENDO_AVX2_KERNELS)
#include <immintrin.h>
#endif

namespace orvo::render {

namespace {

#if defined(__SSE2__)
// Two pixels a register: one 16-bit lane a channel, in memory order (blue, green, red, alpha).

// x * a / 255 in each lane (both at most 255): t = x a + 128 and t + (t >> 8) stay under 2^16.
inline __m128i mulDiv255(__m128i x, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// 255 minus each pixel's alpha, in all four of its lanes.
inline __m128i inverseAlpha(__m128i v) {
    const __m128i alpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_sub_epi16(_mm_set1_epi16(255), alpha);
}

inline __m128i over2(__m128i s, __m128i d) {
    return _mm_add_epi16(s, mulDiv255(d, inverseAlpha(s)));
}

// Two pixels: s multiplied onto d; the pack that follows clamps the sums.
inline __m128i multiply2(__m128i s, __m128i d) {
    return _mm_add_epi16(_mm_add_epi16(mulDiv255(s, inverseAlpha(d)), mulDiv255(d, inverseAlpha(s))),
                         mulDiv255(s, d));
}

inline __m128i low(__m128i v) {
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i high(__m128i v) {
    return _mm_unpackhi_epi8(v, _mm_setzero_si128());
}

// Four mask bytes, each spread over its pixel's four lanes: pixels 0-1 in `lo`, 2-3 in `hi`.
inline void spreadMask(const uint8_t* mask, __m128i& lo, __m128i& hi) {
    int32_t bytes;
    std::memcpy(&bytes, mask, sizeof bytes);
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
    v = _mm_unpacklo_epi16(v, v);
    lo = _mm_unpacklo_epi32(v, v);
    hi = _mm_unpackhi_epi32(v, v);
}

// Four pixels' weights, coverage * mask / 255, spread as spreadMask spreads the bytes (`scale` holds
// the coverage in every lane).
inline void maskWeights(const uint8_t* mask, uint32_t coverage, __m128i scale, __m128i& lo, __m128i& hi) {
    spreadMask(mask, lo, hi);
    if (coverage != 255) {
        lo = mulDiv255(lo, scale);
        hi = mulDiv255(hi, scale);
    }
}

inline __m128i load4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(uint32_t* p, __m128i lo, __m128i hi) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
}
#endif

} // namespace

#if defined(WENDO_AVX2_KERNELS)
namespace {

__attribute__((target("avx2"))) inline __m256i mulDiv255Wide(__m256i x, __m256i a) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// overSolid's SSE2 loop eight pixels a step (a translucent colour over a long span: the road's
// faint overlays). Returns how many pixels it did (whole eights).
__attribute__((target("avx2"))) int32_t translucentEights(uint32_t* d, int32_t len, uint32_t color) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(color)), zero);
    const __m256i inverse = _mm256_set1_epi16(static_cast<int16_t>(255 - (color >> 24)));
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo = _mm256_add_epi16(source, mulDiv255Wide(_mm256_unpacklo_epi8(v, zero), inverse));
        const __m256i hi = _mm256_add_epi16(source, mulDiv255Wide(_mm256_unpackhi_epi8(v, zero), inverse));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// solidMasked's opaque loop eight pixels a step (an opaque shape's edge): the same lanes and
// products in 256-bit registers. Returns how many pixels it did (whole eights); the caller does the
// rest.
__attribute__((target("avx2"))) int32_t opaqueMaskedEights(uint32_t* d, int32_t len, uint32_t color,
                                                           const uint8_t* mask) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(color)), zero);
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) {
        // The unpacks work within each 128-bit half: `lo` holds pixels 0-1 and 4-5, `hi` 2-3 and 6-7,
        // and the weights are spread to match.
        const __m128i bytes = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)),
                                                _mm_setzero_si128());
        const __m256i pairs =
            _mm256_set_m128i(_mm_unpackhi_epi16(bytes, bytes), _mm_unpacklo_epi16(bytes, bytes));
        const __m256i m0 = _mm256_unpacklo_epi32(pairs, pairs), m1 = _mm256_unpackhi_epi32(pairs, pairs);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            _mm256_add_epi16(mulDiv255Wide(source, m0),
                             mulDiv255Wide(_mm256_unpacklo_epi8(v, zero), _mm256_sub_epi16(full, m0)));
        const __m256i hi =
            _mm256_add_epi16(mulDiv255Wide(source, m1),
                             mulDiv255Wide(_mm256_unpackhi_epi8(v, zero), _mm256_sub_epi16(full, m1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

} // namespace
#endif

void overSolid(uint32_t* d, int32_t len, uint32_t color) {
    assert(len >= 0);
    if (color >> 24 == 255) {
        fillPixels(d, len, color);
        return;
    }
    if (color == 0) {
        return; // d * 255 / 255 is d
    }
    int32_t i = 0;
#if defined(WENDO_AVX2_KERNELS)
    if (len >= 8 && cpuHasAvx2()) {
        i = translucentEights(d, len, color);
    }
#endif
#if defined(__SSE2__)
    const __m128i source = low(_mm_set1_epi32(static_cast<int32_t>(color)));
    const __m128i inverse = _mm_set1_epi16(static_cast<int16_t>(255 - (color >> 24)));
    for (; i + 4 <= len; i += 4) {
        const __m128i v = load4(d + i);
        store4(d + i, _mm_add_epi16(source, mulDiv255(low(v), inverse)),
               _mm_add_epi16(source, mulDiv255(high(v), inverse)));
    }
#endif
    for (; i < len; ++i) {
        d[i] = over(color, d[i]);
    }
}

namespace {

// overOpaque: source-over of an opaque colour. Scaled by weight w its alpha is w * 255 / 255 = w
// exactly, so what it leaves of the pixel below is 255 - w, with no need to read the alpha back.
enum class SolidBlend { over, overOpaque, multiply };

// `color` scaled by coverage * mask[i] / 255 onto pixel i by `blend`.
template <SolidBlend blend>
void solidMasked(uint32_t* d, int32_t len, uint32_t color, const uint8_t* mask, uint32_t coverage) {
    assert(len >= 0 && coverage > 0 && coverage <= 255);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i source = low(_mm_set1_epi32(static_cast<int32_t>(color)));
    const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(coverage)), full = _mm_set1_epi16(255);
    for (; i + 4 <= len; i += 4) {
        __m128i m0, m1;
        maskWeights(mask + i, coverage, scale, m0, m1);
        const __m128i v = load4(d + i), s0 = mulDiv255(source, m0), s1 = mulDiv255(source, m1);
        if constexpr (blend == SolidBlend::over) {
            store4(d + i, over2(s0, low(v)), over2(s1, high(v)));
        } else if constexpr (blend == SolidBlend::overOpaque) {
            store4(d + i, _mm_add_epi16(s0, mulDiv255(low(v), _mm_sub_epi16(full, m0))),
                   _mm_add_epi16(s1, mulDiv255(high(v), _mm_sub_epi16(full, m1))));
        } else {
            store4(d + i, multiply2(s0, low(v)), multiply2(s1, high(v)));
        }
    }
#endif
    for (; i < len; ++i) {
        const uint32_t s = scale4(color, div255(coverage * mask[i]));
        d[i] = blend == SolidBlend::multiply ? multiply(s, d[i]) : over(s, d[i]);
    }
}

} // namespace

void overSolidMasked(uint32_t* d, int32_t len, uint32_t color, const uint8_t* mask, uint32_t coverage) {
    if (color >> 24 != 255) {
        solidMasked<SolidBlend::over>(d, len, color, mask, coverage);
        return;
    }
    // An opaque colour: the commonest masked span, an opaque shape's edge.
    int32_t done = 0;
#if defined(WENDO_AVX2_KERNELS)
    if (coverage == 255 && cpuHasAvx2()) {
        done = opaqueMaskedEights(d, len, color, mask);
    }
#endif
    solidMasked<SolidBlend::overOpaque>(d + done, len - done, color, mask + done, coverage);
}

void multiplySolid(uint32_t* d, int32_t len, uint32_t color) {
    assert(len >= 0);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i source = low(_mm_set1_epi32(static_cast<int32_t>(color)));
    for (; i + 4 <= len; i += 4) {
        const __m128i v = load4(d + i);
        store4(d + i, multiply2(source, low(v)), multiply2(source, high(v)));
    }
#endif
    for (; i < len; ++i) {
        d[i] = multiply(color, d[i]);
    }
}

void multiplySolidMasked(uint32_t* d, int32_t len, uint32_t color, const uint8_t* mask, uint32_t coverage) {
    solidMasked<SolidBlend::multiply>(d, len, color, mask, coverage);
}

void overPixels(uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage) {
    assert(len >= 0 && coverage > 0 && coverage <= 255);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(coverage));
    for (; i + 4 <= len; i += 4) {
        const __m128i source = load4(s + i);
        __m128i s0 = low(source), s1 = high(source);
        if (coverage != 255) {
            s0 = mulDiv255(s0, scale);
            s1 = mulDiv255(s1, scale);
        }
        const __m128i v = load4(d + i);
        store4(d + i, over2(s0, low(v)), over2(s1, high(v)));
    }
#endif
    for (; i < len; ++i) {
        d[i] = over(coverage == 255 ? s[i] : scale4(s[i], coverage), d[i]);
    }
}

void overPixelsMasked(uint32_t* d, const uint32_t* s, int32_t len, const uint8_t* mask, uint32_t coverage) {
    assert(len >= 0 && coverage > 0 && coverage <= 255);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(coverage));
    for (; i + 4 <= len; i += 4) {
        __m128i m0, m1;
        maskWeights(mask + i, coverage, scale, m0, m1);
        const __m128i source = load4(s + i), v = load4(d + i);
        store4(d + i, over2(mulDiv255(low(source), m0), low(v)), over2(mulDiv255(high(source), m1), high(v)));
    }
#endif
    for (; i < len; ++i) {
        d[i] = over(scale4(s[i], div255(coverage * mask[i])), d[i]);
    }
}

} // namespace orvo::render
