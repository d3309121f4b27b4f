#pragma once

// Anti-aliased scan conversion of polygons into coverage spans, by signed-area accumulation.
//
// Every edge adds, to each pixel of each row it crosses, the change of coverage it causes there (the
// area to its right, signed by its direction); a running sum along a row then gives each pixel's
// winding-weighted coverage. Only cells that an edge touched are visited: a row is kept as
// 32-pixel chunks with a bit for each one an edge wrote into, and between such chunks the coverage
// is constant, so the sweep hands it over as one run. The work is in proportion to the edges'
// length in pixels, not to the shape's area. A row reaches the compositor as runs of one coverage
// and runs of per-pixel coverage (the chunks with edges in them), not pixel by pixel.
//
// The coverage is the exact area of each pixel inside the polygon (non-zero: winding clamped to one;
// even-odd: folded), so it needs no sub-pixel sampling. One converter per thread: it keeps its cells
// between calls, and leaves them zeroed.

#include "display_list.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include <cstdint>
#include <vector>

namespace orvo::render {

// Pixels [x, x + len) of a row: all of coverage `coverage` (1..255) when `mask` is null, else each
// of its own coverage mask[i] (0..255).
struct CoverageRun {
    int32_t x = 0, len = 0;
    uint8_t coverage = 0;
    const uint8_t* mask = nullptr;
};

// Receives the runs of row `y` (device row), left to right; called once for every row that has any
// coverage. A mask stays valid until the call returns.
using RunSink = void (*)(int y, int count, const CoverageRun* runs, void* user);

class ScanConverter {
public:
    // Calls `sink` with the coverage of `outline` (26.6 device points, every one on the outline,
    // contours closed) within `box`. The outline's fill rule is its FT_OUTLINE_EVEN_ODD_FILL flag.
    void render(const FT_Outline& outline, DeviceBox box, RunSink sink, void* user);

private:
    static constexpr int chunkShift = 5; // 32-pixel chunks

    void begin(DeviceBox box);
    // An edge in box-relative pixels; x is cut to the box's columns first.
    void edge(double x0, double y0, double x1, double y1);
    // The part of an edge within [0, width] columns.
    void inside(double x0, double y0, double x1, double y1);
    void accumulate(int32_t row, double xa, double xb, double cover);
    void mark(int32_t row, int32_t x0, int32_t x1);
    void sweep(int32_t row, bool evenOdd, RunSink sink, void* user);

    DeviceBox _box;
    int32_t _width = 0, _height = 0, _stride = 0, _words = 0;
    std::vector<float> _cells;     // _height rows of _stride: coverage deltas
    std::vector<uint64_t> _dirty;  // _height rows of _words: chunks with any delta
    std::vector<uint8_t> _coverage; // a row's per-pixel coverage, for the mask runs
    std::vector<CoverageRun> _runs;
};

} // namespace orvo::render
