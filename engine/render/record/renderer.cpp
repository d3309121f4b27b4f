#include "render/record/renderer.hpp"

#include "render/color.hpp"
#include "render/matrix.hpp"
#include "render/raster/blend_mode.hpp"
#include "render/raster/cpu_budget.hpp"
#include "render/raster/stroker.hpp"
#include "render/record/frame_capture.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::render {

namespace {

// Beyond this many pixels a text run is far off any target; it is left to the glyph path rather
// than have its mask position overflow.
constexpr double maxMaskTranslation = 1 << 24;

bool invertible(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    return std::isfinite(det) && det != 0 && std::isfinite(m.x0) && std::isfinite(m.y0);
}

// How far a stroke can reach beyond its outline's control points, in user units.
double strokeReach(const PaintSnapshot& paint) {
    double factor = 0.5;
    if (paint.join == CAIRO_LINE_JOIN_MITER) {
        factor = std::max(factor, 0.5 * cairoMiterLimit);
    }
    if (paint.cap == CAIRO_LINE_CAP_SQUARE) {
        factor = std::max(factor, M_SQRT2 * 0.5);
    }
    return paint.thickness * factor;
}

} // namespace

cairo_line_cap_t cairoCap(model::StrokeCap cap) {
    switch (cap) {
    case model::StrokeCap::butt:
        return CAIRO_LINE_CAP_BUTT;
    case model::StrokeCap::round:
        return CAIRO_LINE_CAP_ROUND;
    case model::StrokeCap::square:
        return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(model::StrokeJoin join) {
    switch (join) {
    case model::StrokeJoin::miter:
        return CAIRO_LINE_JOIN_MITER;
    case model::StrokeJoin::round:
        return CAIRO_LINE_JOIN_ROUND;
    case model::StrokeJoin::bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

PaintSnapshot snapshot(const PaintState& paint) {
    PaintSnapshot out;
    out.setColor(toRgba(paint.color));
    out.op = cairoOperator(paint.blendMode);
    out.stroke = paint.style == PaintStyle::stroke;
    out.thickness = paint.thickness;
    out.cap = cairoCap(paint.cap);
    out.join = cairoJoin(paint.join);
    return out;
}

Renderer::Renderer(const RendererOptions& options)
    : _options(options), _fontOptions(FontLibrary::shared().options()) {
    cairo_matrix_init_identity(&_state.matrix);
    if (_options.mode == RasterMode::banded) {
        unsigned threads = _options.threads;
        if (threads == 0) {
            threads = rasterThreads();
        }
        _rasterizer = std::make_unique<BandRasterizer>(threads);
    }
}

// The executor, declared last, goes before the context it draws with.
Renderer::~Renderer() = default;

void Renderer::directTarget() {
    if (_directCr != nullptr && _directFor == _target) {
        return;
    }
    _executor.reset();
    _directCr.reset();
    _directFor = _target;
    _directSurface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(_target.pixels),
                                                             CAIRO_FORMAT_ARGB32, _target.width,
                                                             _target.height, _target.stride));
    _directCr.reset(cairo_create(_directSurface.get()));
    _executor = std::make_unique<CommandExecutor>(_directCr.get(), _options.raster, _fontOptions, 0);
}

void Renderer::beginFrame(const Surface* target, bool clear, uint32_t clearColor) {
    if (_rasterizer != nullptr) {
        _rasterizer->endRecording(); // a frame begun and never ended: its worker lets the list go
    }
    _list.reset();
    _stack.clear();
    cairo_matrix_init_identity(&_state.matrix);
    _state.clip = -1;
    _hasTarget = target != nullptr && target->pixels != nullptr && target->width > 0 && target->height > 0;
    _target = _hasTarget ? *target : Surface{};
    _state.clipBox = DeviceBox{0, 0, _target.width, _target.height};
    if (!_hasTarget) {
        return;
    }
    if (_options.mode == RasterMode::direct) {
        directTarget();
        cairo_reset_clip(_directCr.get());
        _executor->resetClip();
        if (clear) {
            fillRows(_target, 0, _target.height, clearColor);
            cairo_surface_mark_dirty(_directSurface.get());
        }
    } else {
        if (clear) {
            _list.setClear(clearColor);
        }
        _rasterizer->beginRecording(_list, _target, _options.raster);
    }
}

void Renderer::endFrame() {
    if (_hasTarget) {
        if (_options.mode == RasterMode::banded) {
            if (_capture != nullptr) {
                *_capture = encodeCapture(_list, _target.width, _target.height, 0);
            }
            _rasterizer->rasterize(_list, _target, _options.raster, _fontOptions);
            if (_capture != nullptr) {
                patchCaptureDigest(*_capture, pictureDigest(_target));
                _capture = nullptr;
            }
        } else {
            cairo_surface_flush(_directSurface.get());
        }
        releaseIdleStorage();
    }
    _list.reset();
    _stack.clear();
}

// The list and the rasterizer's scratch grow to the heaviest frame and keep that size, so that a
// steady frame allocates nothing. Once a second of frames at 60 Hz has used under a quarter of what
// they hold (a level left for the menu), they give it back: their memory follows the recent frames, not
// the heaviest frame of the run. Storage regrown by doubling holds under twice what the frames used, so
// a steady scene does not give back and regrow over and over; and a scene a third as heavy as the
// last (a level's opening after the title screen, before its crowd comes) keeps it for the crowd.
void Renderer::releaseIdleStorage() {
    constexpr unsigned idleFramesBeforeRelease = 60;
    // Kept whatever the frames use: a little, and what the rasterizer holds for any frame.
    constexpr size_t bytesKeptAnyway = size_t{256} << 10;
    size_t used = _list.draws().size() * sizeof(DrawCommand);
    size_t held = _list.drawCapacity() * sizeof(DrawCommand);
    size_t keptAnyway = bytesKeptAnyway;
    if (_rasterizer != nullptr) {
        used += _rasterizer->scratchBytes(false);
        held += _rasterizer->scratchBytes(true);
        keptAnyway += _rasterizer->scratchBytesKeptAnyway();
    }
    if (held <= keptAnyway || used * 4 > held) {
        _idleFrames = 0;
        return;
    }
    if (++_idleFrames < idleFramesBeforeRelease) {
        return;
    }
    _idleFrames = 0;
    ++_idleReleases;
    _list.release();
    if (_rasterizer != nullptr) {
        _rasterizer->releaseScratch();
    }
    FontLibrary::shared().releaseMaskStorage();
}

void Renderer::save() {
    _stack.push_back(_state);
}

void Renderer::restore() {
    if (_stack.empty()) {
        return;
    }
    _state = _stack.back();
    _stack.pop_back();
}

void Renderer::transform(const cairo_matrix_t& m) {
    cairo_matrix_multiply(&_state.matrix, &m, &_state.matrix);
}

bool Renderer::place(DrawCommand& command, const Bounds& bounds, double margin, const cairo_matrix_t* local) {
    command.matrix = _state.matrix;
    if (local != nullptr) {
        cairo_matrix_multiply(&command.matrix, local, &_state.matrix);
    }
    if (!invertible(command.matrix)) {
        return false;
    }
    if (command.paint.stroke) {
        margin += strokeReach(command.paint) * maxScale(command.matrix);
    }
    command.box =
        intersect(deviceBox(bounds, command.matrix, margin, _target.width, _target.height), _state.clipBox);
    command.clip = _state.clip;
    return !command.box.empty();
}

// The rasteriser's worker reads the recorded commands and clips: storage of `size` entries at its
// `capacity` moves when one more comes, and does so only under the worker's lock.
std::unique_lock<std::shared_mutex> Renderer::guardStorage(size_t size, size_t capacity) {
    return _rasterizer != nullptr ? _rasterizer->storageGuard(size == capacity)
                                  : std::unique_lock<std::shared_mutex>();
}

void Renderer::submit(const DrawCommand& command, std::shared_ptr<const void> keep) {
    if (_options.mode == RasterMode::direct) {
        _executor->execute(_list.clips(), command);
        return;
    }
    _list.retain(std::move(keep));
    if (command.paint.pattern != nullptr) {
        _list.retain(command.paint.pattern);
    }
    {
        const auto guard = guardStorage(_list.draws().size(), _list.drawCapacity());
        _list.addDraw(command);
    }
    _rasterizer->published(_list.draws().size());
}

void Renderer::draw(const std::shared_ptr<const PathGeometry>& path, const PaintSnapshot& paint,
                    const cairo_matrix_t* local) {
    if (!_hasTarget || path == nullptr || path->empty() || _state.clipBox.empty()) {
        return;
    }
    if (paint.pattern == nullptr && !(paint.alpha > 0)) {
        return; // fully transparent: no blend mode changes the target under zero coverage
    }
    if (paint.stroke && !(paint.thickness > 0 && std::isfinite(paint.thickness))) {
        return;
    }
    DrawCommand command;
    command.path = path.get();
    command.paint = paint;
    if (place(command, path->bounds(), 1.0, local)) {
        submit(command, path);
    }
}

void Renderer::drawText(const std::shared_ptr<const TextLayout>& text, const PaintSnapshot& paint,
                        const cairo_matrix_t* local) {
    if (!_hasTarget || text == nullptr || text->glyphs.empty() || text->face == nullptr ||
        _state.clipBox.empty()) {
        return;
    }
    if (paint.pattern == nullptr && !(paint.alpha > 0)) {
        return;
    }
    DrawCommand command;
    command.text = text.get();
    command.paint = paint;
    command.paint.stroke = false;
    if (!place(command, text->bounds, 1.0, local)) {
        return;
    }
    const cairo_matrix_t& m = command.matrix;
    if (std::fabs(m.x0) > maxMaskTranslation || std::fabs(m.y0) > maxMaskTranslation) {
        submit(command, text);
        return;
    }
    const double wholeX = std::floor(m.x0), wholeY = std::floor(m.y0);
    GlyphMask::Key key{m.xx,
                       m.yx,
                       m.xy,
                       m.yy,
                       static_cast<int32_t>((m.x0 - wholeX) * 4),
                       static_cast<int32_t>((m.y0 - wholeY) * 4)};
    // A run that holds still is drawn from a mask, made once and composited every frame after. One
    // whose transform changes every frame (a kill word's pop) would make a mask per frame; the core
    // fills its glyph outlines (made once per layout) as any path instead, allocating nothing.
    const bool still = text->heldStill(key);
    if (_options.raster.core && !still && text->cachedMask(key) == nullptr) {
        const PathGeometry& outlines = FontLibrary::shared().glyphOutlines(*text);
        if (!outlines.empty()) {
            command.text = nullptr;
            command.path = &outlines;
            command.paint.fillRule = CAIRO_FILL_RULE_WINDING;
            command.flatness = glyphTolerance;
            submit(command, text);
            return;
        }
    }
    std::shared_ptr<const GlyphMask> mask = FontLibrary::shared().mask(*text, key);
    if (mask == nullptr) {
        submit(command, text); // too large for a mask: glyph by glyph
        return;
    }
    command.text = nullptr;
    command.mask = mask.get();
    command.maskX = static_cast<int32_t>(wholeX) + mask->originX;
    command.maskY = static_cast<int32_t>(wholeY) + mask->originY;
    const DeviceBox maskBox{command.maskX, command.maskY, command.maskX + mask->width,
                            command.maskY + mask->height};
    command.box = intersect(command.box, maskBox);
    if (!command.box.empty()) {
        mask->reserveLanes(_rasterizer != nullptr ? _rasterizer->bands() : 1);
        submit(command, mask);
    }
}

void Renderer::clip(const std::shared_ptr<const PathGeometry>& path, const cairo_matrix_t* local) {
    if (!_hasTarget) {
        return;
    }
    ClipEntry entry;
    entry.matrix = _state.matrix;
    if (local != nullptr) {
        cairo_matrix_multiply(&entry.matrix, local, &_state.matrix);
    }
    if (path == nullptr || path->empty() || !invertible(entry.matrix)) {
        _state.clipBox = DeviceBox{}; // clipped to nothing
        return;
    }
    entry.path = path.get();
    entry.parent = _state.clip;
    entry.box = intersect(deviceBox(path->bounds(), entry.matrix, 1.0, _target.width, _target.height),
                          _state.clipBox);
    _list.retain(path);
    {
        const auto guard = guardStorage(_list.clips().size(), _list.clipCapacity());
        _state.clip = _list.addClip(entry);
    }
    _state.clipBox = entry.box;
}

} // namespace orvo::render
