#pragma once

// The drawing surface of a frame: a transform stack and a clip stack over a target. In banded mode
// (the default) drawing records into a display list that endFrame rasterises on worker threads; in
// direct mode every draw goes straight to one Cairo context on the calling thread. Both give the
// same pixels (up to anti-aliasing noise at band edges).
//
// Without a target every call is accepted and draws nothing.

#include "render/raster/raster.hpp"
#include "render/record/display_list.hpp"
#include "render/record/render_paint.hpp"
#include "render/text/text_layout.hpp"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace orvo::render {

enum class RasterMode : uint8_t { direct, banded };

struct RendererOptions {
    RasterMode mode = RasterMode::banded;
    unsigned threads = 0;  // banded mode; 0: rasterThreads(), one per core the process may use
    RasterSettings raster; // the raster core

    // Cairo alone tuned for speed: 4 x 4-sample anti-aliasing and curves flattened to within half a
    // pixel. Against Cairo's defaults (256 x 15 samples, 0.1 pixel) this costs about 0.6x the time,
    // with stepped near-horizontal thin edges (render_bench compares them).
    static RasterSettings fastRaster() { return RasterSettings::cairoOnly(CAIRO_ANTIALIAS_FAST, 0.5); }
};

// A paint as drawn: the game's paint state turned into Cairo terms.
PaintSnapshot snapshot(const PaintState& paint);

// The model's stroke cap and join in Cairo's terms.
cairo_line_cap_t cairoCap(model::StrokeCap cap);
cairo_line_join_t cairoJoin(model::StrokeJoin join);

class Renderer {
public:
    explicit Renderer(const RendererOptions& options = RendererOptions{});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts a frame on `target` (null: no target, nothing is drawn), optionally filling it first.
    // The transform and clip stacks start empty.
    void beginFrame(const Surface* target, bool clear, uint32_t clearColor);
    // Finishes the frame: every recorded command is in the target's pixels when this returns.
    void endFrame();
    // How many times the renderer has given its idle storage back (a level left for the menu): the
    // layers above may let their own spares go with it.
    uint64_t idleReleases() const { return _idleReleases; }
    bool hasTarget() const { return _hasTarget; }
    const Surface& target() const { return _target; }

    void save();
    // A restore without a matching save is ignored.
    void restore();
    // Concatenates `m`: it applies to what is drawn afterwards, inside the current transform.
    void transform(const cairo_matrix_t& m);
    const cairo_matrix_t& matrix() const { return _state.matrix; }

    // Draws `path` under the current transform (then `local`, when given) with `paint`.
    void draw(const std::shared_ptr<const PathGeometry>& path, const PaintSnapshot& paint,
              const cairo_matrix_t* local = nullptr);
    void drawPath(const std::shared_ptr<const PathGeometry>& path, const PaintState& paint) {
        draw(path, snapshot(paint));
    }
    // Draws a laid-out text run under the current transform (then `local`) with a fill paint.
    void drawText(const std::shared_ptr<const TextLayout>& text, const PaintSnapshot& paint,
                  const cairo_matrix_t* local = nullptr);
    // Intersects the clip with `path` (non-zero rule) under the current transform and `local`;
    // restore undoes it.
    void clip(const std::shared_ptr<const PathGeometry>& path, const cairo_matrix_t* local = nullptr);

    // Writes the next frame that ends (in banded mode: direct mode records no list) into `*out` in the
    // frame capture format (frame_capture.hpp), its picture's digest included; null cancels it.
    void captureNextFrame(std::vector<uint8_t>* out) { _capture = out; }

    const RendererOptions& options() const { return _options; }
    // The banded rasteriser (null in direct mode), for measurements.
    BandRasterizer* rasterizer() { return _rasterizer.get(); }
    const BandRasterizer* rasterizer() const { return _rasterizer.get(); }

private:
    struct State {
        cairo_matrix_t matrix;
        int32_t clip = -1;
        DeviceBox clipBox;
    };

    void directTarget();
    // Fills `command`'s matrix, box and clip; false when it would draw nothing.
    bool place(DrawCommand& command, const Bounds& bounds, double margin, const cairo_matrix_t* local);
    void submit(const DrawCommand& command, std::shared_ptr<const void> keep);
    std::unique_lock<std::shared_mutex> guardStorage(size_t size, size_t capacity);
    void releaseIdleStorage();

    RendererOptions _options;
    const cairo_font_options_t* _fontOptions;
    bool _hasTarget = false;
    Surface _target;
    State _state;
    std::vector<State> _stack;
    DisplayList _list;
    std::unique_ptr<BandRasterizer> _rasterizer;
    std::vector<uint8_t>* _capture = nullptr;
    // Frames in a row that used under a quarter of the storage the list and the rasterizer hold.
    unsigned _idleFrames = 0;
    uint64_t _idleReleases = 0;
    // Direct mode: one context over the whole target, kept while the target stays the same.
    CairoSurface _directSurface;
    CairoContext _directCr;
    Surface _directFor;
    std::unique_ptr<CommandExecutor> _executor;
};

} // namespace orvo::render
