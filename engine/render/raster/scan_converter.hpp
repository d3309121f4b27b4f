#pragma once

// Anti-aliased scan conversion of polygons into coverage spans, by signed-area accumulation.
//
// Every edge adds, to each pixel of each row it crosses, the change of coverage it causes there (the
// area to its right, signed by its direction); a running sum along a row then gives each pixel's
// winding-weighted coverage. Only cells that an edge touched are visited: a row is kept as
// 8-pixel chunks with a bit for each one an edge wrote into, and between such chunks the coverage
// is constant, so the sweep hands it over as one span. The work is in proportion to the edges'
// length in pixels, not to the shape's area. A row reaches the compositor as spans of one coverage
// and spans with a coverage per pixel (the chunks where edges are), not pixel by pixel.
//
// The coverage is the exact area of each pixel inside the polygon (non-zero: winding clamped to one;
// even-odd: folded), so it needs no sub-pixel sampling. One converter per thread: it keeps its cells
// between calls, and leaves them zeroed.
//
// Outlines and spans are in FreeType's types (26.6 points, spans of one coverage), which the rest of
// the core shares; its rasteriser is not used: since the runs of a row are written straight into
// room made for them, the accumulation is as fast or faster on the smallest outlines too.

#include "render/record/display_list.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include <cstdint>
#include <vector>

namespace orvo::render {

namespace scan {
// The converter's hottest loops (a steep edge's rows, a chunk's running sums) have an SSE2 body and
// a scalar one, both always built; the scalar one is the reference, which the SSE2 body follows
// operation for operation. True (the SSE2 bodies) where the build has SSE2; tests clear it to
// compare the two, and set it back.
extern bool useSse2;
} // namespace scan

// One row's coverage as the sinks receive it: spans, each of one coverage unless `masks` gives it a
// coverage per pixel (its `coverage` is then 255). A span of zero coverage or length draws nothing.
struct RowRuns {
    const FT_Span* spans = nullptr;
    const uint8_t* const* masks = nullptr; // null: every span is of one coverage; else masks[i] or null
    int count = 0;

    const uint8_t* mask(int i) const { return masks != nullptr ? masks[i] : nullptr; }
};

// Receives runs of row `y` (device row), left to right. Rows come from the top down; a row may come in
// more than one call, each going on from where the last one ended. A mask stays valid until the
// call returns.
using RunSink = void (*)(int y, const RowRuns& runs, void* user);

class ScanConverter {
public:
    // Calls `sink` with the coverage of `outline` (26.6 device points, every one on the outline,
    // contours closed) within `box`. The outline's fill rule is its FT_OUTLINE_EVEN_ODD_FILL flag.
    void render(const FT_Outline& outline, DeviceBox box, RunSink sink, void* user);

    // Calls `sink` with the pixels of `box` whose centres lie inside `outline`, as spans of full
    // coverage: no anti-aliasing. For a fill whose edges an opaque stroke drawn next covers whole,
    // where the edge's partial coverage would not show; it costs a crossing per edge and row.
    void renderAliased(const FT_Outline& outline, DeviceBox box, RunSink sink, void* user);

    // Writes the coverage of `outline` within `box` into `out`, whose rows are `stride` bytes apart and
    // whose first byte is the box's top-left pixel. Pixels the outline leaves uncovered are not
    // written: `out` comes cleared.
    void fill(const FT_Outline& outline, DeviceBox box, uint8_t* out, size_t stride);

    // Gives back the cells kept between calls; the next call makes them again.
    void releaseStorage();

private:
    static constexpr int chunkShift = 3; // 8-pixel chunks

    void begin(DeviceBox box);
    // An edge in box-relative pixels; x is cut to the box's columns first.
    void addEdge(double x0, double y0, double x1, double y1);
    // The part of an edge within [0, width] columns.
    void addInsideEdge(double x0, double y0, double x1, double y1);
    void addSteepEdge(double x0, double y0, double y1, double dxdy, double direction, int32_t first,
                      int32_t last);
    int32_t addSteepRowsSse2(double x0, double y0, double y1, double dxdy, double direction, int32_t first,
                             int32_t last);
    // A steep edge's part of a row: three neighbouring cells from `column` on.
    void addCells(int32_t row, int32_t column, float first, float second, float third);
    // An edge along one column, rows [first, last).
    void addVerticalEdge(double x, double y0, double y1, double direction, int32_t first, int32_t last);
    // `rise`: the edge's signed height within the row (its direction times the rows it spans there).
    void accumulate(int32_t row, double xa, double xb, double rise);
    void mark(int32_t row, int32_t x0, int32_t x1);
    void sweep(int32_t row, bool evenOdd, RunSink sink, void* user);
    // renderAliased's passes.
    void countCrossings(const FT_Outline& outline, DeviceBox box);
    void placeCrossings(const FT_Outline& outline, DeviceBox box);
    void fillBetweenCrossings(bool evenOdd, DeviceBox box, RunSink sink, void* user);

    DeviceBox _box;
    int32_t _width = 0, _height = 0, _stride = 0, _words = 0;
    std::vector<float> _cells;      // _height rows of _stride: coverage deltas
    std::vector<uint64_t> _dirty;   // _height rows of _words: chunks with any delta
    std::vector<uint8_t> _coverage; // a row's per-pixel coverage, for the mask runs
    std::vector<FT_Span> _spans;    // renderAliased's runs
    std::vector<FT_Span> _rowSpans; // sweep's runs, room for a row's most
    std::vector<const uint8_t*> _rowMasks;
    // renderAliased: where each row's crossings start in _crossings (a row's count first), and the
    // crossings, an edge's x at the row's centre and its direction.
    struct Crossing {
        double x;
        int32_t direction;
    };
    std::vector<int32_t> _rowCrossings;
    std::vector<Crossing> _crossings;
};

} // namespace orvo::render
