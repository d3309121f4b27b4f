#pragma once

// One frame's drawing, recorded on the UI thread and rasterised at the end of the frame, band by
// band on worker threads. Every command carries everything it needs (matrix, outline, paint, clip)
// and its bounds in device pixels, so a band skips what misses its rows. The outlines and patterns
// the commands point at are kept alive by the list until it is reset.

#include "render/color.hpp"
#include "render/owned.hpp"
#include "render/record/path_geometry.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::render {

// Half-open pixel box, already cut to the target.
struct DeviceBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The device box covering `bounds` (in user space) under `matrix`, grown by `margin` device pixels
// and cut to width x height.
DeviceBox deviceBox(const Bounds& bounds, const cairo_matrix_t& matrix, double margin, int32_t width,
                    int32_t height);
DeviceBox intersect(const DeviceBox& a, const DeviceBox& b);

struct PaintSnapshot {
    // A gradient (held by the display list while recorded), or null for the solid colour below.
    cairo_pattern_t* pattern = nullptr;
    double red = 0, green = 0, blue = 0, alpha = 0; // straight alpha
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    bool stroke = false;
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    double thickness = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    // A stroke whose path is filled right after it, opaque and under the non-zero rule (a text run's
    // outline): the fill hides the stroke's inner half, so a closed sub-path may be stroked as the
    // region its outer side bounds.
    bool fillHidesInside = false;

    void setColor(const Rgba& c) {
        red = c.red;
        green = c.green;
        blue = c.blue;
        alpha = c.alpha;
    }
};

// Clips nest: a clip applies its parent's first.
struct ClipEntry {
    cairo_matrix_t matrix;
    const PathGeometry* path = nullptr;
    int32_t parent = -1;
    DeviceBox box; // what survives this clip and its parents
};

struct TextLayout;
struct GlyphMask;

// Draws one of: a path (filled or stroked), a run of glyphs (`text`, filled), or a text mask
// (`mask` at device position maskX, maskY, filled with the paint).
struct DrawCommand {
    cairo_matrix_t matrix;
    const PathGeometry* path = nullptr;
    const TextLayout* text = nullptr;
    const GlyphMask* mask = nullptr;
    int32_t maskX = 0, maskY = 0;
    PaintSnapshot paint;
    int32_t clip = -1;
    DeviceBox box;
    // The largest stray of a path's chords from its curves, in device pixels, when finer than the
    // raster settings' (glyph outlines); 0: the settings'.
    double flatness = 0;
};

class DisplayList {
public:
    DisplayList() = default;
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;
    ~DisplayList() { reset(); }

    // Empties the list and drops what it kept alive; the storage is kept for the next frame, and
    // doubled when the list filled more than three quarters of it.
    void reset();
    // Empties the list and gives its storage back.
    void release();
    // Commands the storage has room for without growing.
    size_t drawCapacity() const { return _draws.capacity(); }
    size_t clipCapacity() const { return _clips.capacity(); }

    void setClear(uint32_t argb) {
        _hasClear = true;
        _clearColor = argb;
    }
    bool hasClear() const { return _hasClear; }
    uint32_t clearColor() const { return _clearColor; }

    int32_t addClip(const ClipEntry& clip) {
        _clips.push_back(clip);
        return static_cast<int32_t>(_clips.size() - 1);
    }
    void addDraw(const DrawCommand& command) { _draws.push_back(command); }

    // Keeps an outline, a text layout or a pattern alive until reset.
    void retain(std::shared_ptr<const void> object) {
        growWithDraws(_retained, _draws.capacity() + _clips.capacity());
        _retained.push_back(std::move(object));
    }
    void retain(cairo_pattern_t* pattern) {
        growWithDraws(_patterns, _draws.capacity());
        _patterns.emplace_back(cairo_pattern_reference(pattern));
    }

    const std::vector<DrawCommand>& draws() const { return _draws; }
    const std::vector<ClipEntry>& clips() const { return _clips; }

private:
    // A draw or clip keeps at most one object and one pattern: these lists take the room of the
    // commands at once when they must grow, rather than doubling over the frames that follow.
    template <typename T>
    static void growWithDraws(std::vector<T>& list, size_t commands) {
        if (list.size() == list.capacity()) {
            list.reserve(std::max(commands, 2 * list.capacity() + 1));
        }
    }

    bool _hasClear = false;
    uint32_t _clearColor = 0;
    std::vector<DrawCommand> _draws;
    std::vector<ClipEntry> _clips;
    std::vector<std::shared_ptr<const void>> _retained;
    std::vector<CairoPattern> _patterns;
};

} // namespace orvo::render
