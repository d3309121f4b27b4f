#pragma once

// The engine's own raster core: outlines flattened and stroked in double precision, scan-converted
// by the scan converter straight into spans, and the spans composited by our own
// loops (span_paint). It draws filled and stroked paths under any clip: a clip of axis-aligned
// device rectangles scales the spans at its edges, any other is rendered into a coverage mask
// first. Text reaches the executor as glyph masks, which it composites with the same span loops;
// glyph runs too large for a mask and what the core cannot draw go to Cairo.

#include "render/raster/device_outline.hpp"
#include "render/raster/flatten.hpp"
#include "render/raster/scan_converter.hpp"
#include "render/raster/span_paint.hpp"
#include "render/record/display_list.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace orvo::render {

struct Surface;

// A clip rectangle on the device, with fractional edges: a pixel partly inside it is covered by
// the part inside.
struct RectClip {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The intersection of clip `index` and its parents when every one of them is an axis-aligned
// rectangle on the device; false otherwise.
bool rectClip(const std::vector<ClipEntry>& clips, int32_t index, RectClip& out);

// Where a frame's device geometry and gradient tables are built: one per thread that builds them.
struct GeometryWorkspace {
    OutlineArena arena;
    GradientTables tables;
    Polylines flat, stroked;

    void clear() {
        arena.clear();
        tables.clear();
    }
};

// A path command made ready for the core, once per frame, for every band to draw.
struct CoreDraw {
    enum class Clip : uint8_t { none, rect, mask };
    bool core = false; // false: Cairo draws this command
    // A fill whose edges the next draw (its opaque stroke) covers whole: the pixels whose centres it
    // covers are filled, without anti-aliasing, which would not show.
    bool aliased = false;
    Clip clipKind = Clip::none;
    RectClip clip; // for Clip::rect
    OutlineRef outline;
    SpanPaint paint;
    uint32_t tableStart = 0;
    const GeometryWorkspace* workspace = nullptr; // where the outline and table live
    // The pixels this draw replaces whole (an opaque axis-aligned rectangle drawn over what lies
    // below): what was drawn there before it cannot show. Empty for other draws.
    DeviceBox replaced;
};

// Prepares path command `command` (text and masks stay with Cairo) for a width x height target,
// flattening curves to within `tolerance` device pixels. `draw.paint.table` is left for
// `resolveTable` once the workspace has stopped growing.
void prepareCoreDraw(const DrawCommand& command, const std::vector<ClipEntry>& clips, double tolerance,
                     int32_t width, int32_t height, GeometryWorkspace& workspace, CoreDraw& draw);
// True when `stroke`, drawn right after `fill` (`prepared`), hides `fill`'s anti-aliasing under an
// opaque colour: the same closed outline under the same transform and clip (none, or a rectangle
// that holds the fill's pixels whole), stroked at least edgeHidingStrokeWidth device pixels wide. Aliasing
// changes a pixel most where the edge passes near its centre; a stroke that wide covers every such pixel
// whole, and of the others, whose change is small, all but a sliver, so the picture differs by a level or two
// at most.
constexpr double edgeHidingStrokeWidth = 2.0;
bool strokeHidesEdges(const DrawCommand& fill, const CoreDraw& prepared, const DrawCommand& stroke);

// True when `draw` (prepared) replaces every pixel of `rect` whole: an opaque fill, unclipped, whose
// outline encloses the rectangle with no edge inside it.
bool hidesWhole(const CoreDraw& draw, DeviceBox rect);

inline void resolveTable(CoreDraw& draw) {
    if (draw.core && draw.paint.source != SpanSource::solid) {
        draw.paint.table = draw.workspace->tables.colors.data() + draw.tableStart;
    }
}

// A clip's coverage over the rows of one band, for clips that are not rectangles.
struct ClipMask {
    int32_t clip = -1; // the display list's clip it holds; -1: none (clip numbers last one frame)
    DeviceBox box;     // the pixels it covers; coverage is zero outside
    std::vector<uint8_t> coverage, scratch;

    const uint8_t* row(int32_t y) const {
        return coverage.data() + static_cast<size_t>(y - box.y0) * static_cast<size_t>(box.x1 - box.x0);
    }
};

// Rasterises prepared draws onto rows of a target. One per raster thread: its scan converter's cells
// and scratch are its own.
class CoreRaster {
public:
    // Draws `draw` (prepared, core = true) onto rows [y0, y1) of `target` (`rows` points at row y0),
    // within `box`; a mask clip takes `mask` (made by buildMask for the command's clip).
    void draw(const CoreDraw& draw, uint8_t* rows, int32_t stride, int32_t y0, int32_t y1, DeviceBox box,
              const ClipMask* mask = nullptr);

    // Renders clip `index` and its parents (non-zero rule) into `mask` over rows [y0, y1) of a
    // width-pixel target, flattening to within `tolerance` pixels. False when a clip's outline is
    // one the core cannot render (Cairo then draws under it).
    bool buildMask(const std::vector<ClipEntry>& clips, int32_t index, double tolerance, int32_t width,
                   int32_t y0, int32_t y1, GeometryWorkspace& workspace, ClipMask& mask);

    // Gives back the scratch kept between draws; the next draw makes it again.
    void releaseStorage();

private:
    bool paintRowOnce(const SpanPaint& paint, DeviceBox box, SpanPaint& rowPaint);
    ScanConverter _scan;
    std::vector<uint32_t> _scratch;
    std::vector<uint8_t> _bytes;
    std::vector<uint32_t> _gradientRow; // a draw's gradient colours where every row has the same
};

} // namespace orvo::render
