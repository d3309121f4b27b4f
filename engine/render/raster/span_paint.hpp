#pragma once

// What the raster core paints a span of pixels with, and how it lands on premultiplied ARGB32
// pixels: a solid colour or a padded linear or radial gradient, composited with source-over or a
// blend mode. Coverage scales the source first (as a mask does), then the operator applies.

#include "render/raster/scan_converter.hpp"
#include "render/record/display_list.hpp"

#include <cairo.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvo::render {

// Entries of a gradient's colour table; t in [0, 1] picks entry round(t * (size - 1)).
constexpr int gradientSize = 256;

enum class SpanSource : uint8_t { solid, linear, radial };

struct SpanPaint {
    SpanSource source = SpanSource::solid;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    uint32_t color = 0; // premultiplied, for solid paints
    // The gradient's parameter at the centre of pixel (x, y):
    //   linear: t = tx * x + ty * y + t0;
    //   radial: q = (qxx * x + qxy * y + qx0, qyx * x + qyy * y + qy0), t = (|q| - r0) * scale.
    double tx = 0, ty = 0, t0 = 0;
    double qxx = 0, qxy = 0, qx0 = 0, qyx = 0, qyy = 0, qy0 = 0, r0 = 0, scale = 0;
    const uint32_t* table = nullptr; // gradientSize premultiplied colours
    bool opaque = false;             // every colour of the paint is opaque
    // A gradient whose colours are the same in every row (linear, ty 0) may have a row of them made
    // once: pixel x's colour is rowColors[x - rowX0]. Null: computed per span.
    const uint32_t* rowColors = nullptr;
    int32_t rowX0 = 0;

    bool sameInEveryRow() const { return source == SpanSource::linear && ty == 0; }
};

// A frame's gradient colour tables, one per pattern drawn (a pattern does not change while a
// display list holds it).
struct GradientTables {
    std::vector<uint32_t> colors;
    struct Made {
        const cairo_pattern_t* pattern;
        uint32_t start;
        bool opaque;
    };
    std::vector<Made> made; // this frame's

    void clear() {
        colors.clear();
        made.clear();
    }
    // Room for `count` tables, made ahead.
    void reserve(size_t count) {
        colors.reserve(count * gradientSize);
        made.reserve(count);
    }
};

// True when the core composites `op` itself.
bool coreOperator(cairo_operator_t op);

// Sets `paint` up for `snapshot` drawn under `matrix`; a gradient's table is found or made in
// `tables` (the caller points `table` at it once `tables` stops growing; `tableStart` says where).
// False when the paint is one the core leaves to Cairo (an unusual pattern or operator).
bool preparePaint(const PaintSnapshot& snapshot, const cairo_matrix_t& matrix, GradientTables& tables,
                  uint32_t* tableStart, SpanPaint& paint);

// Fills `out` with the colours of gradient `paint` for `len` pixels of row y from column x.
void fetchGradient(const SpanPaint& paint, int32_t y, int32_t x, int32_t len, uint32_t* out);

// As compositeSpan, each pixel's coverage further scaled by `mask` (one byte per pixel).
void compositeMasked(const SpanPaint& paint, uint32_t* row, int32_t y, int32_t x, int32_t len,
                     uint32_t coverage, const uint8_t* mask, uint32_t* scratch);

// Composites a solid colour (premultiplied) with source-over onto the runs of one row: the
// commonest case, without compositeSpan's dispatch.
void solidOverRuns(uint32_t* row, const RowRuns& runs, uint32_t color);

// Composites `paint` onto `len` pixels of row `y` starting at column x (`row` is the row's first
// pixel) with coverage 1..255. `scratch` holds at least `len` pixels.
void compositeSpan(const SpanPaint& paint, uint32_t* row, int32_t y, int32_t x, int32_t len,
                   uint32_t coverage, uint32_t* scratch);

} // namespace orvo::render
