#pragma once

// Draws that later opaque pixels hide whole, found from the display list before any draw is
// prepared, so that a hidden draw costs neither its flattening and stroking nor its raster. The
// list is walked from its last draw to its first over a bitmap of the target's pixels that later
// draws replace: a draw whose box lies on marked pixels only is hidden; otherwise, when it is an
// opaque fill, the pixels its interior covers whole are marked. An interior is a few axis-aligned
// rectangles inside the outline, found once per outline in its own space (interiorOf) and mapped to
// the device, so every mark is a pixel the draw replaces: the picture stays the same.

#include "render/record/display_list.hpp"
#include "render/record/path_geometry.hpp"

#include <cstdint>
#include <vector>

namespace orvo::render {

// Axis-aligned rectangles inside `path`'s fill (under either fill rule) in the path's own space,
// which together cover most of the outline's simple shapes (a body, a head, a limb); none when none
// is found. Found on a 16 x 16 grid over the outline's box: per row of cells, the longest run that
// no edge crosses and that the outline winds around an odd number of times, runs of rows that
// mostly overlap merged into one rectangle. Kept in the path until it changes
// (PathGeometry::interiorCache), so an outline shared by a crowd is looked at once.
const PathGeometry::InteriorCache& interiorOf(const PathGeometry& path);

// The pixel box that an axis-aligned rectangle `inner` covers whole under `matrix`: a box inside the
// parallelogram `inner` maps to, centred on it; empty when none.
DeviceBox deviceInterior(const Bounds& inner, const cairo_matrix_t& matrix);

class OcclusionCuller {
public:
    // Sets hidden[i] (sized to the list) for every draw that later opaque draws hide whole on a
    // width x height target; returns how many.
    size_t cull(const DisplayList& list, int32_t width, int32_t height, std::vector<uint8_t>& hidden);

private:
    bool allMarked(const DeviceBox& box) const;
    // The pixels `command` may change: its box, narrowed to its outline's hull where it has one.
    DeviceBox drawnBox(const DrawCommand& command);
    void mark(const DeviceBox& box);
    // Marks the pixels `command` replaces whole; false when it replaces none.
    bool markReplaced(const DisplayList& list, const DrawCommand& command);

    int32_t _words = 0; // 64-bit words a row
    std::vector<uint64_t> _bits;
    // Per clip of the list: 0 not looked at, 1 a rectangle (its whole pixels in _clipBoxes), 2 other.
    std::vector<uint8_t> _clipKinds;
    std::vector<DeviceBox> _clipBoxes;
};

} // namespace orvo::render
