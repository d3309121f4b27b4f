#pragma once

// Turns display lists into pixels. CommandExecutor replays commands onto one Cairo image surface:
// paths through the engine's own raster core (core_raster) and text masks through the core's span
// compositing when the settings ask for it (the default), the rest (glyph runs too large for a
// mask, and what the core leaves alone) through the surface's Cairo context.
// BandRasterizer replays the list on horizontal bands in parallel, each band with its own executor
// over its own rows. With the core on, the bands are tiles of tileRows rows that the threads take
// in turn, and every path's device geometry is built once per frame (spread over the threads, and
// begun while the frame is recorded) and shared by the bands; with Cairo alone, there is one band
// per thread, split by estimated cost.

#include "render/owned.hpp"
#include "render/raster/core_raster.hpp"
#include "render/raster/worker_pool.hpp"
#include "render/record/display_list.hpp"

#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
    // Paths through the engine's raster core (exact-area anti-aliasing), flattened to within
    // coreTolerance device pixels: what the engine draws with. Text and the rare rest (clips that
    // are not rectangles, unusual patterns) go through Cairo at the settings above, which match the
    // core's picture. Off, Cairo draws everything (the reference the core is checked against).
    bool core = true;
    double coreTolerance = 0.2;

    // Cairo alone, with its anti-aliasing `antialias` and curve flattening `tolerance`.
    static RasterSettings cairoOnly(cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT,
                                    double tolerance = 0.1) {
        RasterSettings settings;
        settings.antialias = antialias;
        settings.tolerance = tolerance;
        settings.core = false;
        return settings;
    }

    bool operator==(const RasterSettings&) const = default;
};

// Fills rows [y0, y1) of `surface` with a straight-alpha colour.
void fillRows(const Surface& surface, int32_t y0, int32_t y1, uint32_t argb);

class CommandExecutor {
public:
    // Text is drawn with `fontOptions` (the layout's, so that glyphs land where they were laid out).
    // `lane` tells apart the executors that run at the same time (the band index).
    CommandExecutor(cairo_t* cr, const RasterSettings& settings, const cairo_font_options_t* fontOptions,
                    unsigned lane);

    // Draws `command`. With the core on, `prepared` is the command made ready for the core (null:
    // the executor prepares it itself) and `core` the calling thread's core (null: the executor's
    // own).
    void execute(const std::vector<ClipEntry>& clips, const DrawCommand& command,
                 const CoreDraw* prepared = nullptr, CoreRaster* core = nullptr);
    // Forgets the clip state; call when the context's clip was reset from outside.
    void resetClip();

private:
    void applyClip(const std::vector<ClipEntry>& clips, int32_t index);
    void cairoExecute(const std::vector<ClipEntry>& clips, const DrawCommand& command);
    void cairoDraw(const DrawCommand& command);
    bool maskFor(const std::vector<ClipEntry>& clips, int32_t index, CoreRaster& core);
    bool coreMask(const std::vector<ClipEntry>& clips, const DrawCommand& command);

    cairo_t* _cr;
    unsigned _lane;
    // With the core on: the executor's own core (made when first needed) and the workspace of
    // commands that come unprepared and of text masks (empty until used, so it allocates nothing
    // until then, and nothing in the middle of a fight for a band's first text mask).
    bool _coreOn = false;
    std::unique_ptr<CoreRaster> _core;
    GeometryWorkspace _workspace;
    CoreDraw _draw;
    // The last clip mask made (clips that are not rectangles), and where its geometry was built.
    ClipMask _mask;
    std::unique_ptr<GeometryWorkspace> _maskWorkspace;
    std::vector<uint32_t> _scratch; // text masks' source pixels
    double _coreTolerance = 0;
    // The surface's rows: rows [_y0, _y1) of a _width-pixel target start at _rows.
    uint8_t* _rows = nullptr;
    int32_t _stride = 0, _width = 0, _y0 = 0, _y1 = 0;
    int32_t _clip = -1;
    // The context's source and operator, when they are a known solid colour and operator.
    bool _solid = false;
    double _red = 0, _green = 0, _blue = 0, _alpha = 0;
    cairo_operator_t _op;
};

class BandRasterizer {
public:
    // `threads` threads rasterise at once (the calling thread is one of them).
    explicit BandRasterizer(unsigned threads);
    ~BandRasterizer();
    BandRasterizer(const BandRasterizer&) = delete;
    BandRasterizer& operator=(const BandRasterizer&) = delete;

    void rasterize(const DisplayList& list, const Surface& target, const RasterSettings& settings,
                   const cairo_font_options_t* fontOptions);

    // While `list` is recorded for `target` (core on, with worker threads), the workers prepare the
    // path commands as soon as they are published, in the time the recording thread leaves them
    // idle; the rasterize that ends the frame prepares what is left. The recorder publishes the
    // commands it has finished (`published`) and holds `storageGuard` while the list's draws or clips
    // move to larger storage. `endRecording` stops the workers without rasterising (a frame given up).
    void beginRecording(const DisplayList& list, const Surface& target, const RasterSettings& settings);
    void published(size_t count) { _published.store(count, std::memory_order_release); }
    std::unique_lock<std::shared_mutex> storageGuard(bool moving);
    void endRecording();

    unsigned threads() const { return _pool.workers() + 1; }
    // Gives back the storage the heaviest frame so far has grown: the prepared draws, the threads'
    // geometry, the bands' and cores' scratch. The next frame grows what it needs again.
    void releaseScratch();
    // Bytes of that storage the last frame used, or (held) bytes it holds.
    size_t scratchBytes(bool held) const;
    // Bytes of it that any frame holds, however light: a first block of points for every thread
    // (each worker prepares some of a frame's commands, however few there are).
    size_t scratchBytesKeptAnyway() const {
        return threads() * size_t{PointBlocks::firstBlockPoints} * sizeof(FT_Vector);
    }
    // Bands of the last rasterize; mask lanes 0 to bands() - 1 are in use. With Cairo alone there
    // is one band per thread, split by estimated cost; with the core, tiles of tileRows(...) rows (a
    // band's pixels stay in the cache while every command is drawn on them), which the threads
    // take in turn.
    unsigned bands() const { return static_cast<unsigned>(_bands.size()); }
    // Rows of the core's tiles for a target `height` rows high drawn by `threads` threads: 64, the
    // best for one or two threads, halved (down to 16) while that leaves fewer than tilesPerThread
    // tiles a thread, so that every thread has work and the last tile to finish is a short one.
    static int32_t tileRows(int32_t height, unsigned threads);
    static constexpr int32_t maxTileRows = 64, minTileRows = 16;
    static constexpr unsigned tilesPerThread = 3;

    // With timing on, lastBandSeconds holds the thread CPU seconds each thread's share took in the
    // last rasterize, the first share (on the calling thread) first: lets a benchmark on a busy
    // machine tell the frame's critical path from time lost to other processes. Off by default (it
    // costs a system call per share).
    void setTiming(bool on) { _timing = on; }
    const std::vector<double>& lastBandSeconds() const { return _bandSeconds; }

private:
    struct Band {
        int32_t y0 = 0, y1 = 0;
        Surface target;
        RasterSettings settings;
        CairoSurface surface;
        CairoContext cr;                           // over surface, so released before it
        std::unique_ptr<CommandExecutor> executor; // over cr; kept while the band stays the same
    };

    void splitRows(const DisplayList& list, const Surface& target);
    void splitTiles(const Surface& target);
    void prepareBand(Band& band, unsigned index, const Surface& target, int32_t y0, int32_t y1);
    void rasterizeBand(unsigned index, unsigned share);
    std::optional<size_t> firstVisible(const Band& band) const;
    void rasterizeShare(unsigned share);
    void prepareDraws(unsigned share);
    void startPreparing();
    void prepareAhead(unsigned worker);
    static void shareTask(void* self, unsigned share);
    static void prepareTask(void* self, unsigned share);
    static void aheadTask(void* self, unsigned share);

    WorkerPool _pool;
    std::vector<Band> _bands;
    std::vector<double> _rowCost;
    std::vector<int32_t> _splits;
    std::vector<double> _bandSeconds;
    std::atomic<unsigned> _nextBand{0};
    bool _timing = false;
    const DisplayList* _list = nullptr;
    Surface _target;
    RasterSettings _settings;
    // With the core on: each path command made ready for it, in the list's order; per thread's
    // share, where their geometry lives and the core that draws (its scan converter's cells stay with
    // one thread).
    std::vector<CoreDraw> _draws;
    // Commands before _claimed are prepared or being prepared (claimed in blocks by the threads).
    std::atomic<size_t> _claimed{0};
    // While recording: commands published so far, whether the recorder is done, the room _draws was
    // given for the worker (it prepares no command beyond it), the lock it reads the list under, and
    // where it naps when nothing is published (the recording's end wakes it).
    std::atomic<size_t> _published{0};
    std::atomic<bool> _recorded{false};
    bool _ahead = false;
    size_t _aheadRoom = 0;
    std::shared_mutex _storage; // the workers read under it shared, the recorder moves storage alone
    std::mutex _napping;
    std::condition_variable _nap;
    std::vector<GeometryWorkspace> _workspaces;
    std::vector<std::unique_ptr<CoreRaster>> _cores;
    const cairo_font_options_t* _fontOptions = nullptr;
};

} // namespace orvo::render
