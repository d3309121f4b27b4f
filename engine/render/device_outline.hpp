#pragma once

// Polygons in device pixels, in FreeType's 26.6 fixed point, ready for its anti-aliased rasteriser.
// A frame's outlines live in arenas (one per thread that builds them) and are referred to by
// offsets, so that the storage is reused from frame to frame and shared by every band.

#include "display_list.hpp"
#include "flatten.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <vector>

namespace orvo::render {

struct OutlineArena {
    std::vector<FT_Vector> points;
    std::vector<short> contourEnds; // relative to the outline's first point
    std::vector<char> tags;         // every point is on the outline; as long as the longest outline
    // Scratch for clipping.
    std::vector<Vec2> device, clipped, swap;

    void clear() {
        points.clear();
        contourEnds.clear();
    }
};

struct OutlineRef {
    enum class Status : uint8_t { empty, ready, tooLarge };
    Status status = Status::empty;
    bool evenOdd = false;
    uint32_t pointStart = 0, pointCount = 0;
    uint32_t contourStart = 0, contourCount = 0;
    DeviceBox box; // the outline's pixels, cut to the target

    // FreeType's view of the outline in `arena`.
    FT_Outline view(const OutlineArena& arena) const;
};

// Calls visit(a, b) for every edge a-b of `outline`, each contour closed back to its first point,
// until a call returns false; false when one did.
template <typename Visit>
bool forEachEdge(const FT_Outline& outline, Visit&& visit) {
    int start = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int end = outline.contours[c];
        for (int i = start; i <= end; ++i) {
            if (!visit(outline.points[i], outline.points[i == end ? start : i + 1])) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// Appends `polygons` mapped through `matrix` (null: already in device pixels) to `arena`.
// Geometry reaching far beyond the width x height target is cut to a box around it first, which
// changes no pixel of the target and keeps the coordinates in 26.6's range. An outline with more
// points or contours than FreeType can count is left for another raster (status tooLarge).
OutlineRef appendOutline(const Polylines& polygons, const cairo_matrix_t* matrix, bool evenOdd, int32_t width,
                         int32_t height, OutlineArena& arena);

} // namespace orvo::render
