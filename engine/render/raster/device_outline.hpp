#pragma once

// Polygons in device pixels, in FreeType's 26.6 fixed point, ready for the scan converter.
// A frame's outlines live in arenas (one per thread that builds them) and are referred to by
// offsets, so that the storage is reused from frame to frame and shared by every band.

#include "render/raster/flatten.hpp"
#include "render/record/display_list.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::render {

// A 26.6 coordinate in pixels; exact, as every 26.6 value is a double.
inline double toPixels(FT_Pos v) {
    return static_cast<double>(v) / 64.0;
}

// A frame's outline points, in blocks that stay where they are as points are added. A frame
// heavier than any before it takes one more block, as large as all before it together, where one
// array would be copied whole into storage twice its size: in a virtual machine, touching that much
// fresh memory at once stalled such a frame by milliseconds. Points are addressed by an index that
// names the block and the place in it; an outline never spans two blocks.
class PointBlocks {
public:
    static constexpr uint32_t firstBlockPoints = 4096;
    // An index is the block's number above this many bits and the place in the block below them.
    static constexpr uint32_t offsetBits = 24;

    // The index the next point added goes to (the start of a new outline).
    uint32_t position() const { return (_block << offsetBits) | _used; }
    // Room for `count` more points at the end of the outline that begins at index `start` (the
    // outline's points so far are the last ones added). When its block cannot hold them, the outline
    // moves to the next block and `start` follows it.
    FT_Vector* extend(uint32_t& start, uint32_t count);
    // Drops the points from `index` on (an index in the block now being filled).
    void truncate(uint32_t index) { _used = std::min(_used, index & offsetMask); }
    void clear() { _block = _used = 0; }

    FT_Vector* at(uint32_t index) const {
        return _blocks[index >> offsetBits].points.get() + (index & offsetMask);
    }
    // Points held by the blocks before the one being filled and in it so far, and points all
    // blocks hold.
    size_t usedPoints() const;
    size_t heldPoints() const;

private:
    static constexpr uint32_t offsetMask = (uint32_t{1} << offsetBits) - 1;

    struct Block {
        std::unique_ptr<FT_Vector[]> points;
        uint32_t capacity = 0;
    };
    std::vector<Block> _blocks;
    uint32_t _block = 0; // the block being filled
    uint32_t _used = 0;  // its points in use
};

struct OutlineArena {
    PointBlocks points;
    std::vector<short> contourEnds; // relative to the outline's first point
    std::vector<char> tags;         // every point is on the outline; as long as the longest outline
    // Scratch for clipping.
    std::vector<Vec2> device, clipped, swap;

    void clear() {
        points.clear();
        contourEnds.clear();
    }
    // Room for the scratch of an outline of `pointCount` points and `contourCount` contours, made ahead.
    void reserveScratch(size_t pointCount, size_t contourCount) {
        tags.reserve(pointCount);
        device.reserve(pointCount);
        contourEnds.reserve(contourCount);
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
