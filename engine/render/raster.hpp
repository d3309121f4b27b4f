#pragma once

// Turns display lists into pixels. CommandExecutor replays commands on one Cairo context;
// BandRasterizer splits the target into horizontal bands of about equal estimated cost and replays
// the list on each band in parallel, each band with its own Cairo context over its own rows.

#include "display_list.hpp"
#include "worker_pool.hpp"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace orvo::render {

// Premultiplied ARGB32 pixels, `stride` bytes per row.
struct Surface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;

    bool operator==(const Surface&) const = default;
};

struct RasterSettings {
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1; // Cairo's default curve flattening tolerance, in device pixels
};

// Fills rows [y0, y1) of `surface` with a straight-alpha colour.
void fillRows(const Surface& surface, int32_t y0, int32_t y1, uint32_t argb);

class CommandExecutor {
public:
    // Text is drawn with `fontOptions` (the layout's, so that glyphs land where they were laid out).
    // `lane` tells apart the executors that run at the same time (the band index).
    CommandExecutor(cairo_t* cr, const RasterSettings& settings, const cairo_font_options_t* fontOptions,
                    unsigned lane);

    void execute(const std::vector<ClipEntry>& clips, const DrawCommand& command);
    // Forgets the clip state; call when the context's clip was reset from outside.
    void resetClip();

private:
    void applyClip(const std::vector<ClipEntry>& clips, int32_t index);

    cairo_t* _cr;
    unsigned _lane;
    int32_t _clip = -1;
    // The context's source and operator, when they are a known solid colour and operator.
    bool _solid = false;
    double _red = 0, _green = 0, _blue = 0, _alpha = 0;
    cairo_operator_t _op;
};

class BandRasterizer {
public:
    // `threads` bands rasterised at once (the calling thread is one of them).
    explicit BandRasterizer(unsigned threads);
    ~BandRasterizer();
    BandRasterizer(const BandRasterizer&) = delete;
    BandRasterizer& operator=(const BandRasterizer&) = delete;

    void rasterize(const DisplayList& list, const Surface& target, const RasterSettings& settings,
                   const cairo_font_options_t* fontOptions);

    unsigned threads() const { return _pool.workers() + 1; }
    // Bands rasterised at once; mask lanes 0 to bands() - 1 are in use.
    unsigned bands() const { return static_cast<unsigned>(_bands.size()); }

    // With timing on, lastBandSeconds holds the thread CPU seconds each band took in the last
    // rasterize, band 0 (on the calling thread) first: lets a benchmark on a busy machine tell the
    // frame's critical path from time lost to other processes. Off by default (it costs a system
    // call per band).
    void setTiming(bool on) { _timing = on; }
    const std::vector<double>& lastBandSeconds() const { return _bandSeconds; }

private:
    struct Band {
        int32_t y0 = 0, y1 = 0;
        Surface target;
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
    };

    void splitRows(const DisplayList& list, const Surface& target);
    void prepareBand(Band& band, const Surface& target, int32_t y0, int32_t y1);
    void rasterizeBand(unsigned index);
    static void bandTask(void* self, unsigned index);

    WorkerPool _pool;
    std::vector<Band> _bands;
    std::vector<double> _rowCost;
    std::vector<int32_t> _splits;
    std::vector<double> _bandSeconds;
    bool _timing = false;
    const DisplayList* _list = nullptr;
    RasterSettings _settings;
    const cairo_font_options_t* _fontOptions = nullptr;
};

} // namespace orvo::render
