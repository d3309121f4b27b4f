/*
 * Turns a recorded paint into a SpanPaint and composites it onto rows of premultiplied 32-bit
 * pixels, alpha in the top byte, then red, green and blue. preparePaint comes first: it accepts or
 * refuses the paint, works out how a pixel's position maps to a gradient position, and finds or
 * builds the gradient's colour table in the shared GradientTables. For each span, compositeSpan or
 * compositeMasked then picks the cheapest way to draw: one constant colour, a gradient written
 * straight into the row, or colours fetched into a scratch buffer and blended from there.
 * solidOverRuns is the short way for one colour drawn source-over along a whole row of runs.
 */
#include "render/raster/span_paint.hpp"

#include "render/raster/over_kernels.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::render {

namespace {

// Cairo hands colours to pixman as 16-bit channels; solid fills use their top 8 bits.
uint32_t channel(double v) {
    // Rounds to 16 bits, then drops the low byte: 0.5 becomes 32768 and so 128, 1.0 becomes 65535
    // and so 255. The clamp keeps an out-of-range value from spilling into the neighbouring
    // channel.
    return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8;
}

// The product with alpha is taken before rounding, so for r, g and b within 0 to 1 no channel
// exceeds the alpha, which the premultiplied blend formulas count on.
uint32_t premultipliedColor(double r, double g, double b, double a) {
    return channel(a) << 24 | channel(r * a) << 16 | channel(g * a) << 8 | channel(b * a);
}

// Samples the colour stops at gradientSize even positions from 0 to 1. Needs at least one stop;
// the pattern's stops are read in order of offset.
void buildTable(cairo_pattern_t* pattern, int stops, uint32_t* table) {
    const auto stop = [pattern](int i, double* offset, double c[4]) {
        cairo_pattern_get_color_stop_rgba(pattern, i, offset, &c[0], &c[1], &c[2], &c[3]);
    };
    double o0, o1, c0[4], c1[4];
    stop(0, &o0, c0);
    // With a single stop both ends are that stop, so every position takes its colour.
    int upper = std::min(1, stops - 1);
    stop(upper, &o1, c1);
    for (int k = 0; k < gradientSize; ++k) {
        const double t = static_cast<double>(k) / (gradientSize - 1);
        // Positions only grow, so the pair of stops around t only moves forward. Stops that share
        // an offset make a hard edge: with two at 0.5, t = 0.5 still takes the first one's colour,
        // and the next position steps past both and starts from the second's.
        while (t > o1 && upper < stops - 1) {
            o0 = o1;
            std::copy(c1, c1 + 4, c0);
            stop(++upper, &o1, c1);
        }
        double c[4];
        // Before the first stop and after the last the end colour carries on. This case also
        // leaves o0 < t < o1 for the other one, so its division is never by zero.
        if (t <= o0 || t >= o1) {
            std::copy(t <= o0 ? c0 : c1, (t <= o0 ? c0 : c1) + 4, c);
        } else {
            const double f = (t - o0) / (o1 - o0);
            for (int i = 0; i < 4; ++i) {
                c[i] = c0[i] + (c1[i] - c0[i]) * f;
            }
        }
        // Stops are interpolated unpremultiplied and multiplied by alpha only here.
        table[k] = premultipliedColor(c[0], c[1], c[2], c[3]);
    }
}

// Replaces indices by colours. Apart from the index arithmetic (which vectorises), as a gather
// does not without AVX2.
void lookUp(const uint32_t* table, uint32_t* inOut, int32_t len) {
    for (int32_t i = 0; i < len; ++i) {
        inOut[i] = table[inOut[i]];
    }
}

} // namespace

void fetchGradient(const SpanPaint& p, int32_t y, int32_t x, int32_t len, uint32_t* out) {
    // Colours already worked out for this row start at column rowX0, so the span has to lie within
    // them.
    if (p.rowColors != nullptr) {
        std::copy_n(p.rowColors + (x - p.rowX0), len, out);
        return;
    }
    const uint32_t* table = p.table;
    constexpr float last = gradientSize - 1;
    // max(0, t) before min(t, last): a position that is NaN (a gradient mapped through a nearly
    // singular matrix overflows floats to infinities that cancel) takes the first stop, where a
    // clamp would pass it on to the integer conversion.
    if (p.source == SpanSource::linear) {
        // Each position is computed from the span's start instead of by repeated addition, so
        // rounding errors do not pile up and the pixels stay independent for the simd loop. Adding
        // 0.5 before the truncation picks the nearest table entry.
        const float t0 = static_cast<float>(p.tx * x + p.ty * y + p.t0), dt = static_cast<float>(p.tx);
#pragma omp simd
        for (int32_t i = 0; i < len; ++i) {
            const float t = std::min(std::max(0.0f, (t0 + dt * static_cast<float>(i)) * last + 0.5f), last);
            out[i] = static_cast<uint32_t>(t);
        }
        // Up to here `out` holds table indices, clamped to the table; this turns them into colours
        // in place.
        lookUp(table, out, len);
        return;
    }
    // (qx, qy) runs from the circles' centre to the pixel in pattern space, and one column moves
    // it by (dx, dy). With radii 10 and 20, a distance of 15 gives (15 - 10) * 0.1 = 0.5, the
    // middle of the table; anything within the inner radius clamps to the first entry.
    const float qx = static_cast<float>(p.qxx * x + p.qxy * y + p.qx0);
    const float qy = static_cast<float>(p.qyx * x + p.qyy * y + p.qy0);
    const float dx = static_cast<float>(p.qxx), dy = static_cast<float>(p.qyx);
    const float r0 = static_cast<float>(p.r0), scale = static_cast<float>(p.scale) * last;
#pragma omp simd
    for (int32_t i = 0; i < len; ++i) {
        const float fx = qx + dx * static_cast<float>(i), fy = qy + dy * static_cast<float>(i);
        const float t = std::min(std::max(0.0f, (std::sqrt(fx * fx + fy * fy) - r0) * scale + 0.5f), last);
        out[i] = static_cast<uint32_t>(t);
    }
    lookUp(table, out, len);
}

namespace {

// A linear gradient whose colour does not change along the span (a vertical gradient's rows, say):
// its colour, so that the span is drawn as a solid one.
bool constantAlong(const SpanPaint& p, int32_t y, int32_t x, int32_t len, uint32_t* color) {
    if (p.source != SpanSource::linear) {
        return false;
    }
    constexpr double last = gradientSize - 1;
    // The position changes linearly with x and the index never turns back, so equal indices at
    // both ends mean the same index in between. A span wholly before or after the gradient clamps
    // to one end and counts as constant too. The colour comes from the table even where rowColors
    // is set, so a linear paint needs its table in either case.
    const double t0 = p.tx * x + p.ty * y + p.t0, t1 = t0 + p.tx * (len - 1);
    const auto index = [last](double t) {
        return static_cast<int32_t>(std::clamp(t * last + 0.5, 0.0, last));
    };
    const int32_t first = index(t0);
    if (first != index(t1)) {
        return false;
    }
    *color = p.table[first];
    return true;
}

// ---- Blend modes, after the PDF formulas in premultiplied form: with source s, sa and backdrop
// d, da, a channel becomes (1 - sa) d + (1 - da) s + B(s, sa, d, da).

struct Px {
    // Red, green and blue, premultiplied by `a`.
    float c[3];
    float a;
};

// `scale` brings bytes to the range 0 to 1 and can carry the coverage as well: 1/255 for the
// backdrop, coverage / 255² for the source.
inline Px unpack(uint32_t p, float scale) {
    return Px{{static_cast<float>((p >> 16) & 0xFF) * scale, static_cast<float>((p >> 8) & 0xFF) * scale,
               static_cast<float>(p & 0xFF) * scale},
              static_cast<float>(p >> 24) * scale};
}

inline uint32_t pack(const float c[3], float a) {
    // The clamp catches results that float rounding pushes slightly outside 0 to 1.
    const auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return q(a) << 24 | q(c[0]) << 16 | q(c[1]) << 8 | q(c[2]);
}

// Gives the term B for one channel. The PDF formulas are written for plain colours s/sa and d/da;
// here they are multiplied through by sa * da, which removes most of the divisions, and the early
// returns guard those that remain.
template <cairo_operator_t Op>
inline float blend(float s, float sa, float d, float da) {
    if constexpr (Op == CAIRO_OPERATOR_MULTIPLY) {
        return s * d;
    } else if constexpr (Op == CAIRO_OPERATOR_SCREEN) {
        return s * da + d * sa - s * d;
    } else if constexpr (Op == CAIRO_OPERATOR_OVERLAY) {
        // Hard light with the roles exchanged: the backdrop, not the source, decides between
        // multiplying and screening.
        return 2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    } else if constexpr (Op == CAIRO_OPERATOR_DARKEN) {
        return std::min(s * da, d * sa);
    } else if constexpr (Op == CAIRO_OPERATOR_LIGHTEN) {
        return std::max(s * da, d * sa);
    } else if constexpr (Op == CAIRO_OPERATOR_COLOR_DODGE) {
        if (d == 0) {
            return 0;
        }
        // The quotient has reached one, so the result is full. Below that, with both alphas 1, d =
        // 0.25 and s = 0.5 give 0.25 / 0.5 = 0.5.
        if (d * sa >= da * (sa - s) || sa - s == 0) {
            return sa * da;
        }
        return sa * sa * d / (sa - s);
    } else if constexpr (Op == CAIRO_OPERATOR_COLOR_BURN) {
        if (d >= da) {
            return sa * da;
        }
        // The result would fall to zero or below, or s would divide by zero. Otherwise, with both
        // alphas 1, d = 0.75 and s = 0.5 give 1 - 0.25 / 0.5 = 0.5.
        if (sa * (da - d) >= s * da || s == 0) {
            return 0;
        }
        return sa * da - sa * sa * (da - d) / s;
    } else if constexpr (Op == CAIRO_OPERATOR_HARD_LIGHT) {
        return 2 * s < sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    } else if constexpr (Op == CAIRO_OPERATOR_SOFT_LIGHT) {
        // The branches below divide by da.
        if (da == 0) {
            return d * sa;
        }
        if (2 * s < sa) {
            return d * sa - d * (da - d) * (sa - 2 * s) / da;
        }
        // A lightening source uses a polynomial for backdrops up to a quarter and a square root
        // above. The two meet there: at d/da = 0.25 both curves give 0.5 - 0.25 = 0.25.
        if (4 * d <= da) {
            return d * sa + (2 * s - sa) * d * ((16 * d / da - 12) * d / da + 3);
        }
        return d * sa + (std::sqrt(d * da) - d) * (2 * s - sa);
    } else if constexpr (Op == CAIRO_OPERATOR_DIFFERENCE) {
        return std::fabs(s * da - d * sa);
    } else if constexpr (Op == CAIRO_OPERATOR_EXCLUSION) {
        return s * da + d * sa - 2 * s * d;
    } else {
        return s * da; // source-over's B
    }
}

// Blends `s` into `d` in place. Coverage scales the source's colour and alpha together, so partly
// covered pixels act like a more transparent source. The resulting alpha is the union of the two,
// whatever the mode.
template <cairo_operator_t Op>
void blendSeparable(uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage) {
    const float m = static_cast<float>(coverage) / (255.0f * 255.0f);
    for (int32_t i = 0; i < len; ++i) {
        const Px src = unpack(s[i], m), dst = unpack(d[i], 1.0f / 255.0f);
        float out[3];
        for (int k = 0; k < 3; ++k) {
            out[k] =
                (1 - src.a) * dst.c[k] + (1 - dst.a) * src.c[k] + blend<Op>(src.c[k], src.a, dst.c[k], dst.a);
        }
        d[i] = pack(out, src.a + dst.a - src.a * dst.a);
    }
}

// The non-separable modes work on whole colours: hue, saturation and luminosity.
float lum(const float c[3]) {
    // The weights add up to 1, so adding a constant to all channels moves the luminosity by just
    // that constant; setLum relies on it.
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}
float sat(const float c[3]) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Brings channels back into 0 to `a` by shrinking their distances from the luminosity, which keeps
// the luminosity and hue where clamping each channel would shift them. With l = 0.3 and a lowest
// channel of -0.1, the factor 0.3 / 0.4 takes that channel to exactly 0. When t is 0 all channels
// are equal and there is no distance to scale.
void clipColor(float c[3], float a) {
    const float l = lum(c);
    const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    if (n < 0) {
        const float t = l - n;
        for (int k = 0; k < 3; ++k) {
            c[k] = t == 0 ? 0 : l + (c[k] - l) * l / t;
        }
    }
    if (x > a) {
        const float t = x - l;
        for (int k = 0; k < 3; ++k) {
            c[k] = t == 0 ? a : l + (c[k] - l) * (a - l) / t;
        }
    }
}

// The shift may push channels out of the range the alpha allows, hence the clip.
void setLum(float c[3], float a, float l) {
    const float delta = l - lum(c);
    for (int k = 0; k < 3; ++k) {
        c[k] += delta;
    }
    clipColor(c, a);
}

// Stretches the channels so that the smallest is 0 and the largest `s`, keeping the middle one's
// relative place: (0.2, 0.5, 0.8) with s = 0.3 becomes (0, 0.15, 0.3). The smallest is cleared
// last because the middle one is computed from it. A grey has no spread to stretch and becomes all
// zero.
void setSat(float c[3], float s) {
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [c](int i, int j) { return c[i] < c[j]; });
    const float range = c[order[2]] - c[order[0]];
    if (range > 0) {
        c[order[1]] = (c[order[1]] - c[order[0]]) * s / range;
        c[order[2]] = s;
    } else {
        c[order[1]] = c[order[2]] = 0;
    }
    c[order[0]] = 0;
}

void blendHsl(cairo_operator_t op, uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage) {
    const float m = static_cast<float>(coverage) / (255.0f * 255.0f);
    for (int32_t i = 0; i < len; ++i) {
        const Px src = unpack(s[i], m), dst = unpack(d[i], 1.0f / 255.0f);
        float c[3];
        const float both = src.a * dst.a;
        for (int k = 0; k < 3; ++k) {
            // The colour whose hue is kept is multiplied by the other side's alpha, so that it is
            // premultiplied by both, the scale on which setSat, setLum and the limit `both` work.
            c[k] = op == CAIRO_OPERATOR_HSL_HUE || op == CAIRO_OPERATOR_HSL_COLOR ? src.c[k] * dst.a
                                                                                  : dst.c[k] * src.a;
        }
        switch (op) {
        case CAIRO_OPERATOR_HSL_HUE:
            setSat(c, sat(dst.c) * src.a);
            setLum(c, both, lum(dst.c) * src.a);
            break;
        case CAIRO_OPERATOR_HSL_SATURATION:
            setSat(c, sat(src.c) * dst.a);
            setLum(c, both, lum(dst.c) * src.a);
            break;
        case CAIRO_OPERATOR_HSL_COLOR:
            setLum(c, both, lum(dst.c) * src.a);
            break;
        default: // luminosity
            setLum(c, both, lum(src.c) * dst.a);
            break;
        }
        float out[3];
        for (int k = 0; k < 3; ++k) {
            out[k] = (1 - src.a) * dst.c[k] + (1 - dst.a) * src.c[k] + c[k];
        }
        d[i] = pack(out, src.a + dst.a - both);
    }
}

// Multiply in 8-bit integers, channel by channel (alpha too: sa + da - sa da), as pixman does:
// the commonest blend (shadows), so it has a loop of its own.
void multiplyPixels(uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage) {
#pragma omp simd
    for (int32_t i = 0; i < len; ++i) {
        // Full coverage skips the scaling; otherwise the coverage goes into the source before the
        // multiplication.
        d[i] = multiply(coverage == 255 ? s[i] : scale4(s[i], coverage), d[i]);
    }
}

void blendPixels(cairo_operator_t op, uint32_t* d, const uint32_t* s, int32_t len, uint32_t coverage) {
    switch (op) {
    case CAIRO_OPERATOR_MULTIPLY:
        return multiplyPixels(d, s, len, coverage);
    case CAIRO_OPERATOR_SCREEN:
        return blendSeparable<CAIRO_OPERATOR_SCREEN>(d, s, len, coverage);
    case CAIRO_OPERATOR_OVERLAY:
        return blendSeparable<CAIRO_OPERATOR_OVERLAY>(d, s, len, coverage);
    case CAIRO_OPERATOR_DARKEN:
        return blendSeparable<CAIRO_OPERATOR_DARKEN>(d, s, len, coverage);
    case CAIRO_OPERATOR_LIGHTEN:
        return blendSeparable<CAIRO_OPERATOR_LIGHTEN>(d, s, len, coverage);
    case CAIRO_OPERATOR_COLOR_DODGE:
        return blendSeparable<CAIRO_OPERATOR_COLOR_DODGE>(d, s, len, coverage);
    case CAIRO_OPERATOR_COLOR_BURN:
        return blendSeparable<CAIRO_OPERATOR_COLOR_BURN>(d, s, len, coverage);
    case CAIRO_OPERATOR_HARD_LIGHT:
        return blendSeparable<CAIRO_OPERATOR_HARD_LIGHT>(d, s, len, coverage);
    case CAIRO_OPERATOR_SOFT_LIGHT:
        return blendSeparable<CAIRO_OPERATOR_SOFT_LIGHT>(d, s, len, coverage);
    case CAIRO_OPERATOR_DIFFERENCE:
        return blendSeparable<CAIRO_OPERATOR_DIFFERENCE>(d, s, len, coverage);
    case CAIRO_OPERATOR_EXCLUSION:
        return blendSeparable<CAIRO_OPERATOR_EXCLUSION>(d, s, len, coverage);
    default:
        // Takes whatever has no case above, and blendHsl in turn treats an operator it does not
        // name as luminosity. Source-over would therefore come out wrong here: callers handle it
        // before they call.
        return blendHsl(op, d, s, len, coverage);
    }
}

} // namespace

bool coreOperator(cairo_operator_t op) {
    // Relies on cairo numbering its blend modes consecutively from multiply to luminosity.
    return op == CAIRO_OPERATOR_OVER ||
           (op >= CAIRO_OPERATOR_MULTIPLY && op <= CAIRO_OPERATOR_HSL_LUMINOSITY);
}

// Returns false for a paint the span loops cannot draw, with `tables` and `*tableStart` untouched
// but `paint` possibly half filled. For a gradient, `*tableStart` is the table's offset in
// tables.colors, not a pointer, since later calls may grow that vector and move it; paint.table is
// left for the caller to set. A solid paint writes no offset.
bool preparePaint(const PaintSnapshot& snapshot, const cairo_matrix_t& matrix, GradientTables& tables,
                  uint32_t* tableStart, SpanPaint& paint) {
    paint = SpanPaint{};
    paint.op = snapshot.op;
    if (!coreOperator(snapshot.op)) {
        return false;
    }
    cairo_pattern_t* pattern = snapshot.pattern;
    if (pattern == nullptr) {
        paint.source = SpanSource::solid;
        paint.color = premultipliedColor(snapshot.red, snapshot.green, snapshot.blue, snapshot.alpha);
        return true;
    }
    int stops = 0;
    // Only padding fits the clamping in fetchGradient. The stop count fails for a pattern that is
    // not a gradient, which turns surface patterns away here.
    if (cairo_pattern_get_extend(pattern) != CAIRO_EXTEND_PAD ||
        cairo_pattern_get_color_stop_count(pattern, &stops) != CAIRO_STATUS_SUCCESS || stops < 1) {
        return false;
    }
    // Device pixel centres to the pattern's space: the inverse of the drawing's matrix, then the
    // pattern's own.
    cairo_matrix_t toUser = matrix, toPattern, device;
    if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    cairo_pattern_get_matrix(pattern, &toPattern);
    cairo_matrix_multiply(&device, &toUser, &toPattern);
    // Folds the half-pixel offset into the translation, so whole numbers x and y give the pixel's
    // centre.
    device.x0 += 0.5 * (device.xx + device.xy);
    device.y0 += 0.5 * (device.yx + device.yy);
    if (cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_LINEAR) {
        double x0, y0, x1, y1;
        cairo_pattern_get_linear_points(pattern, &x0, &y0, &x1, &y1);
        const double vx = x1 - x0, vy = y1 - y0, length2 = vx * vx + vy * vy;
        // A gradient of no length has no direction to project on; written this way the test
        // refuses NaN as well.
        if (!(length2 > 0)) {
            return false;
        }
        paint.source = SpanSource::linear;
        // Projects the pixel onto the gradient's axis: t = (p - p0) · v / |v|², split into a step
        // per column, a step per row and a start. An axis from (0, 0) to (100, 0) under identity
        // matrices gives tx = 0.01, ty = 0 and t0 = 0.005, so column 50 lies at 0.505.
        paint.tx = (device.xx * vx + device.yx * vy) / length2;
        paint.ty = (device.xy * vx + device.yy * vy) / length2;
        paint.t0 = ((device.x0 - x0) * vx + (device.y0 - y0) * vy) / length2;
    } else if (cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_RADIAL) {
        double x0, y0, r0, x1, y1, r1;
        cairo_pattern_get_radial_circles(pattern, &x0, &y0, &r0, &x1, &y1, &r1);
        // With a shared centre, t depends only on the distance from it, and r1 > r0 keeps the
        // scale below finite and positive.
        if (x0 != x1 || y0 != y1 || !(r1 > r0) || r0 < 0) {
            return false; // only concentric circles here
        }
        paint.source = SpanSource::radial;
        paint.qxx = device.xx;
        paint.qxy = device.xy;
        paint.qx0 = device.x0 - x0;
        paint.qyx = device.yx;
        paint.qyy = device.yy;
        paint.qy0 = device.y0 - y0;
        paint.r0 = r0;
        paint.scale = 1 / (r1 - r0);
    } else {
        return false;
    }
    // Tables are found by the pattern's address, newest first. An entry therefore holds only while
    // that pattern lives and keeps its stops.
    for (auto made = tables.made.rbegin(); made != tables.made.rend(); ++made) {
        if (made->pattern == pattern) {
            *tableStart = made->start;
            paint.opaque = made->opaque;
            return true;
        }
    }
    *tableStart = static_cast<uint32_t>(tables.colors.size());
    tables.colors.resize(tables.colors.size() + gradientSize);
    // Taken after the resize, which may have moved the colours.
    const uint32_t* table = tables.colors.data() + *tableStart;
    buildTable(pattern, stops, tables.colors.data() + *tableStart);
    // Lets compositeSpan overwrite the row without reading it, so a single translucent entry has
    // to rule it out.
    paint.opaque = std::all_of(table, table + gradientSize, [](uint32_t c) { return c >> 24 == 255; });
    tables.made.push_back(GradientTables::Made{pattern, *tableStart, paint.opaque});
    return true;
}

// `row` points at device column 0 and `color` is premultiplied.
void solidOverRuns(uint32_t* row, const RowRuns& runs, uint32_t color) {
    for (int i = 0; i < runs.count; ++i) {
        const FT_Span& span = runs.spans[i];
        const int32_t len = span.len;
        if (span.coverage == 0 || len == 0) {
            continue;
        }
        uint32_t* d = row + span.x;
        if (const uint8_t* mask = runs.mask(i); mask != nullptr) {
            // A masked span's own coverage is 255, so the mask alone decides.
            overSolidMasked(d, len, color, mask, 255);
            continue;
        }
        const uint32_t s = span.coverage == 255 ? color : scale4(color, span.coverage);
        // Most spans are an edge's few pixels or an opaque interior: both without a call.
        if (s >> 24 == 255) {
            fillPixels(d, len, s);
        } else if (len < 4) {
            for (int32_t k = 0; k < len; ++k) {
                d[k] = over(s, d[k]);
            }
        } else {
            overSolid(d, len, s);
        }
    }
}

// `scratch` needs room for `len` pixels; its contents are overwritten.
void compositeSpan(const SpanPaint& paint, uint32_t* row, int32_t y, int32_t x, int32_t len,
                   uint32_t coverage, uint32_t* scratch) {
    assert(coverage > 0 && coverage <= 255 && len > 0);
    uint32_t* d = row + x;
    uint32_t color = paint.color;
    // constantAlong sets `color` only when it returns true, so a solid paint keeps its own.
    if (paint.source == SpanSource::solid || constantAlong(paint, y, x, len, &color)) {
        if (paint.op == CAIRO_OPERATOR_OVER) {
            overSolid(d, len, coverage == 255 ? color : scale4(color, coverage));
            return;
        }
        if (paint.op == CAIRO_OPERATOR_MULTIPLY) {
            multiplySolid(d, len, coverage == 255 ? color : scale4(color, coverage));
            return;
        }
        // The colour goes in unscaled, as blendPixels applies the coverage.
        fillPixels(scratch, len, color);
    } else if (paint.opaque && coverage == 255 && paint.op == CAIRO_OPERATOR_OVER) {
        fetchGradient(paint, y, x, len, d); // covers what lies below
        return;
    } else {
        fetchGradient(paint, y, x, len, scratch);
    }
    if (paint.op == CAIRO_OPERATOR_OVER) {
        overPixels(d, scratch, len, coverage);
    } else {
        blendPixels(paint.op, d, scratch, len, coverage);
    }
}

// mask[0] belongs to column `x`, and each pixel's coverage is its mask byte times `coverage`.
void compositeMasked(const SpanPaint& paint, uint32_t* row, int32_t y, int32_t x, int32_t len,
                     uint32_t coverage, const uint8_t* mask, uint32_t* scratch) {
    assert(coverage > 0 && coverage <= 255 && len > 0);
    uint32_t color = paint.color;
    const bool constant = paint.source == SpanSource::solid || constantAlong(paint, y, x, len, &color);
    uint32_t* d = row + x;
    if (constant && paint.op == CAIRO_OPERATOR_OVER) {
        overSolidMasked(d, len, color, mask, coverage);
        return;
    }
    if (constant && paint.op == CAIRO_OPERATOR_MULTIPLY) {
        multiplySolidMasked(d, len, color, mask, coverage);
        return;
    }
    if (constant) {
        fillPixels(scratch, len, color);
    } else {
        fetchGradient(paint, y, x, len, scratch);
    }
    if (paint.op == CAIRO_OPERATOR_OVER) {
        overPixelsMasked(d, scratch, len, mask, coverage);
        return;
    }
#pragma omp simd
    for (int32_t i = 0; i < len; ++i) {
        // blendPixels takes one coverage for the whole span, so the varying part goes into the
        // source first: coverage 128 and mask 128 scale it by 64. The call below then passes 255,
        // or the coverage would count twice.
        scratch[i] = scale4(scratch[i], div255(coverage * mask[i]));
    }
    blendPixels(paint.op, d, scratch, len, 255);
}

} // namespace orvo::render
