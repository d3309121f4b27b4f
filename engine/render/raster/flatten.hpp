#pragma once

// Outlines turned into polylines in double precision, for the raster core: curves are replaced by
// chords that stay within a tolerance of them.

#include "render/record/path_geometry.hpp"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace orvo::render {

struct Vec2 {
    double x = 0, y = 0;
};

// Contours of points. A contour of one point stands for a sub-path that had segments, all of
// zero length (a stroke draws a dot there); sub-paths made of a move alone are left out.
struct Polylines {
    struct Contour {
        uint32_t start = 0;
        uint32_t count = 0;
        bool closed = false;
        // The directions in which the contour leaves its first point and reaches its last, when it
        // starts or ends with a curve (a chord's direction differs a little); zero otherwise.
        Vec2 startTangent, endTangent;
    };
    std::vector<Vec2> points;
    std::vector<Contour> contours;

    // Empties the lines. Their room is made once for more than the level's outlines hold, so that
    // each raster thread does not grow it a step at a time over its first frames of a fight, as it
    // meets an outline larger than any before.
    void clear() {
        points.clear();
        contours.clear();
        if (points.capacity() < pointsAtFirst) {
            points.reserve(pointsAtFirst);
            contours.reserve(contoursAtFirst);
        }
    }
    static constexpr size_t pointsAtFirst = 4096, contoursAtFirst = 256;
};

// Replaces `out` with `path`'s contours mapped through `matrix` (null: as they are), curves
// flattened so that no chord strays more than `tolerance` from its curve. Repeated points are
// dropped. A curve whose control points all lie outside `cull` (when given, in the output's space)
// is replaced by its chord: the area between them lies outside `cull` too, so a fill inside it is
// unchanged. False when a point is not finite.
bool flatten(const PathGeometry& path, const cairo_matrix_t* matrix, double tolerance, const Bounds* cull,
             Polylines& out);

} // namespace orvo::render
