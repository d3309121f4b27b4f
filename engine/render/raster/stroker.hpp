#pragma once

// Strokes of polylines, in double precision, as closed polygons to fill with the non-zero rule.
// Each open contour becomes one polygon (one side forward, the end cap, the other side back, the
// start cap) and each closed contour two (one per side, in opposite directions; one, the side away
// from the fill, when the path's opaque fill covers the stroke's inside). On the inner side
// of a turn the offset lines meet at their intersection when it lies within both segments;
// otherwise they are joined through the turn's point, which leaves only overlaps (filled once under
// the non-zero rule), never gaps.

#include "render/raster/flatten.hpp"

#include <cairo.h>

namespace orvo::render {

// Cairo's default miter limit, which the renderer keeps: a miter longer than this many stroke widths
// is bevelled.
constexpr double cairoMiterLimit = 10;

struct StrokeStyle {
    double width = 1;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    double miterLimit = cairoMiterLimit;
    double tolerance = 0.1; // how far round joins and caps may stray from the circle
    // The map to the device, when the polylines are not in device space: Cairo tests the miter
    // limit on the device's angles.
    const cairo_matrix_t* device = nullptr;
    // The path's own opaque non-zero fill is drawn over the stroke: a closed contour becomes one
    // polygon, its side away from the fill (the side decided by which way the path's outer contours
    // turn), which with the fill gives the same pixels as both sides with the fill.
    bool fillHidesInside = false;
};

// Replaces `out` with the outline of `in` stroked with `style`, in `in`'s space.
void stroke(const Polylines& in, const StrokeStyle& style, Polylines& out);

} // namespace orvo::render
