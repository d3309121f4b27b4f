#include "render/raster/raster.hpp"

#include "render/color.hpp"
#include "render/raster/over_kernels.hpp"
#include "render/text/text_layout.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace orvo::render {

namespace {

// Rows per cost bucket; band edges fall on bucket edges, so that they stay put from one frame to
// the next when the picture barely changes, and the band surfaces can be kept.
constexpr int32_t bucketRows = 16;

// Relative cost of a command: a fixed part (path set-up, paint set-up) and a part per covered
// row (scan conversion and compositing, which grows with the width).
constexpr double commandCost = 64.0;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double rowCost(const DeviceBox& box) {
    return 1.0 + (box.x1 - box.x0) / 32.0;
}

} // namespace

void fillRows(const Surface& surface, int32_t y0, int32_t y1, uint32_t argb) {
    const uint32_t pixel = premultiplied(argb);
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface.pixels) +
                                                    static_cast<ptrdiff_t>(y) * surface.stride);
        fillPixels(row, surface.width, pixel);
    }
}

CommandExecutor::CommandExecutor(cairo_t* cr, const RasterSettings& settings,
                                 const cairo_font_options_t* fontOptions, unsigned lane)
    : _cr(cr), _lane(lane), _op(cairo_get_operator(cr)) {
    assert(cr != nullptr);
    cairo_set_antialias(cr, settings.antialias);
    cairo_set_tolerance(cr, settings.tolerance);
    if (fontOptions != nullptr) {
        cairo_set_font_options(cr, fontOptions);
    }
    cairo_surface_t* surface = cairo_get_target(cr);
    if (settings.core && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        _coreOn = true;
        _coreTolerance = settings.coreTolerance;
        double dx = 0, dy = 0;
        cairo_surface_get_device_offset(surface, &dx, &dy);
        // The surface may hold a band of a larger target, its rows placed by the device offset.
        _rows = cairo_image_surface_get_data(surface);
        _stride = cairo_image_surface_get_stride(surface);
        _y0 = static_cast<int32_t>(-dy);
        _y1 = _y0 + cairo_image_surface_get_height(surface);
        _width = cairo_image_surface_get_width(surface);
        _scratch.reserve(static_cast<size_t>(_width)); // a text mask is at most a row wide
    }
}

void CommandExecutor::resetClip() {
    _clip = -1;
    _mask.clip = -1;
}

void CommandExecutor::applyClip(const std::vector<ClipEntry>& clips, int32_t index) {
    const ClipEntry& clip = clips[static_cast<size_t>(index)];
    if (clip.parent >= 0) {
        applyClip(clips, clip.parent);
    }
    cairo_set_matrix(_cr, &clip.matrix);
    cairo_new_path(_cr);
    const cairo_path_t path = clip.path->view();
    cairo_append_path(_cr, &path);
    cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(_cr);
}

void CommandExecutor::execute(const std::vector<ClipEntry>& clips, const DrawCommand& command,
                              const CoreDraw* prepared, CoreRaster* core) {
    assert((command.path != nullptr) + (command.text != nullptr) + (command.mask != nullptr) == 1);
    if (_coreOn && command.path != nullptr) {
        if (prepared == nullptr) {
            _workspace.clear();
            // Unprepared commands come in direct mode, where the surface is the whole target.
            prepareCoreDraw(command, clips, _coreTolerance, _width, _y1, _workspace, _draw);
            resolveTable(_draw);
            prepared = &_draw;
        }
        if (prepared->core) {
            if (core == nullptr) {
                if (_core == nullptr) {
                    _core = std::make_unique<CoreRaster>();
                }
                core = _core.get();
            }
            if (prepared->clipKind != CoreDraw::Clip::mask || maskFor(clips, command.clip, *core)) {
                core->draw(*prepared, _rows, _stride, _y0, _y1, command.box, &_mask);
                return;
            }
        }
    }
    if (_coreOn && command.mask != nullptr && coreMask(clips, command)) {
        return;
    }
    cairoExecute(clips, command);
}

// A text mask filled with the paint, by the core's compositing: when the paint is one it draws and
// no clip cuts into the mask's box (text sits inside its artboard's clip); false leaves it to Cairo.
bool CommandExecutor::coreMask(const std::vector<ClipEntry>& clips, const DrawCommand& command) {
    const GlyphMask& glyphs = *command.mask;
    cairo_surface_t* surface = glyphs.surface.get();
    DeviceBox box =
        intersect(command.box, DeviceBox{command.maskX, command.maskY, command.maskX + glyphs.width,
                                         command.maskY + glyphs.height});
    box.y0 = std::max(box.y0, _y0);
    box.y1 = std::min(box.y1, _y1);
    if (box.empty()) {
        return true;
    }
    if (command.clip >= 0) {
        RectClip clip;
        if (!rectClip(clips, command.clip, clip) || box.x0 < clip.x0 || box.y0 < clip.y0 ||
            box.x1 > clip.x1 || box.y1 > clip.y1) {
            return false;
        }
    }
    _workspace.clear();
    uint32_t tableStart = 0;
    SpanPaint paint;
    if (!preparePaint(command.paint, command.matrix, _workspace.tables, &tableStart, paint)) {
        return false;
    }
    paint.table = _workspace.tables.colors.data() + tableStart;
    _scratch.resize(static_cast<size_t>(box.x1 - box.x0));
    const uint8_t* mask = cairo_image_surface_get_data(surface);
    const int32_t maskStride = cairo_image_surface_get_stride(surface);
    for (int32_t y = box.y0; y < box.y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(_rows + static_cast<ptrdiff_t>(y - _y0) * _stride);
        const uint8_t* coverage =
            mask + static_cast<ptrdiff_t>(y - command.maskY) * maskStride - command.maskX;
        // Uncovered pixels are left as they are (a zero source leaves every operator's result alone).
        compositeMasked(paint, row, y, box.x0, box.x1 - box.x0, 255, coverage + box.x0, _scratch.data());
    }
    return true;
}

// Makes the mask of clip `index` over this surface's rows, unless it is the last one made.
bool CommandExecutor::maskFor(const std::vector<ClipEntry>& clips, int32_t index, CoreRaster& core) {
    if (_mask.clip == index) {
        return true;
    }
    if (_maskWorkspace == nullptr) {
        _maskWorkspace = std::make_unique<GeometryWorkspace>();
    }
    return core.buildMask(clips, index, _coreTolerance, _width, _y0, _y1, *_maskWorkspace, _mask);
}

void CommandExecutor::cairoExecute(const std::vector<ClipEntry>& clips, const DrawCommand& command) {
    if (command.clip != _clip) {
        cairo_reset_clip(_cr);
        if (command.clip >= 0) {
            applyClip(clips, command.clip);
        }
        _clip = command.clip;
    }
    cairo_set_matrix(_cr, &command.matrix);
    const PaintSnapshot& paint = command.paint;
    if (paint.pattern != nullptr) {
        // A pattern takes the user space in force when it is set, so it is set after the matrix.
        cairo_set_source(_cr, paint.pattern);
        _solid = false;
    } else if (!_solid || paint.red != _red || paint.green != _green || paint.blue != _blue ||
               paint.alpha != _alpha) {
        // Runs of one colour are common (and Cairo makes a new pattern for every colour it is given).
        cairo_set_source_rgba(_cr, paint.red, paint.green, paint.blue, paint.alpha);
        _solid = true;
        _red = paint.red;
        _green = paint.green;
        _blue = paint.blue;
        _alpha = paint.alpha;
    }
    if (paint.op != _op) {
        cairo_set_operator(_cr, paint.op);
        _op = paint.op;
    }
    // A command changes the pixels of its box only, as the core's draws do, whatever the band: the
    // renderer's boxes hold all a draw reaches, but a frame capture's bytes need not. (The source and
    // operator were set before the save, so that what the executor remembers of them stays true.)
    cairo_save(_cr);
    cairo_identity_matrix(_cr);
    cairo_new_path(_cr);
    cairo_rectangle(_cr, command.box.x0, command.box.y0, command.box.x1 - command.box.x0,
                    command.box.y1 - command.box.y0);
    cairo_clip(_cr);
    cairo_set_matrix(_cr, &command.matrix);
    cairoDraw(command);
    cairo_restore(_cr);
}

void CommandExecutor::cairoDraw(const DrawCommand& command) {
    const PaintSnapshot& paint = command.paint;
    if (command.mask != nullptr) {
        cairo_identity_matrix(_cr);
        cairo_mask_surface(_cr, command.mask->lane(_lane), command.maskX, command.maskY);
        return;
    }
    if (command.text != nullptr) {
        const TextLayout& text = *command.text;
        // The font's pixels per em on the device, at most its size times the longer image of a
        // unit vector along either axis.
        const cairo_matrix_t& m = command.matrix;
        if (!(text.size * std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)) <= maxFontPixels)) {
            return;
        }
        cairo_set_font_face(_cr, text.face);
        cairo_set_font_size(_cr, text.size);
        cairo_show_glyphs(_cr, text.glyphs.data(), static_cast<int>(text.glyphs.size()));
        return;
    }
    cairo_new_path(_cr);
    const cairo_path_t path = command.path->view();
    cairo_append_path(_cr, &path);
    if (paint.stroke) {
        cairo_set_line_width(_cr, paint.thickness);
        cairo_set_line_cap(_cr, paint.cap);
        cairo_set_line_join(_cr, paint.join);
        cairo_stroke(_cr);
    } else {
        cairo_set_fill_rule(_cr, paint.fillRule);
        cairo_fill(_cr);
    }
}

BandRasterizer::BandRasterizer(unsigned threads) : _pool(threads > 1 ? threads - 1 : 0) {
    _bands.resize(threads > 1 ? threads : 1);
    _workspaces.resize(_bands.size());
    _cores.resize(_bands.size());
}

BandRasterizer::~BandRasterizer() {
    endRecording();
}

size_t BandRasterizer::scratchBytes(bool held) const {
    size_t bytes = (held ? _draws.capacity() : _draws.size()) * sizeof(CoreDraw);
    for (const GeometryWorkspace& workspace : _workspaces) {
        const PointBlocks& points = workspace.arena.points;
        bytes += (held ? points.heldPoints() : points.usedPoints()) * sizeof(FT_Vector);
    }
    return bytes;
}

void BandRasterizer::releaseScratch() {
    std::vector<CoreDraw>().swap(_draws);
    for (GeometryWorkspace& workspace : _workspaces) {
        workspace = GeometryWorkspace{};
    }
    // The bands' executors keep scratch of their own; the next frame makes new ones. The cores (one
    // per thread, as long as the rasterizer lives) stay and drop their scratch.
    for (Band& band : _bands) {
        band.executor.reset();
        band.cr.reset();
        band.surface.reset();
    }
    for (std::unique_ptr<CoreRaster>& core : _cores) {
        if (core != nullptr) {
            core->releaseStorage();
        }
    }
}

// Splits the rows so that each band gets about the same estimated cost. The per-bucket cost is
// accumulated with a difference array: O(1) per command.
void BandRasterizer::splitRows(const DisplayList& list, const Surface& target) {
    const int32_t buckets = (target.height + bucketRows - 1) / bucketRows;
    _rowCost.assign(static_cast<size_t>(buckets) + 1, 0.0);
    for (const DrawCommand& command : list.draws()) {
        const int32_t b0 = command.box.y0 / bucketRows;
        const int32_t b1 = (command.box.y1 + bucketRows - 1) / bucketRows;
        const double rate = commandCost / (b1 - b0) + bucketRows * rowCost(command.box);
        _rowCost[static_cast<size_t>(b0)] += rate;
        _rowCost[static_cast<size_t>(b1)] -= rate;
    }
    double total = 0;
    double running = 0;
    for (int32_t b = 0; b < buckets; ++b) {
        running += _rowCost[static_cast<size_t>(b)];
        _rowCost[static_cast<size_t>(b)] = running + 1.0; // every row costs something (the clear)
        total += _rowCost[static_cast<size_t>(b)];
    }
    const size_t bands = _bands.size();
    _splits.assign(bands + 1, target.height);
    _splits[0] = 0;
    double accumulated = 0;
    size_t next = 1;
    for (int32_t b = 0; b < buckets && next < bands; ++b) {
        accumulated += _rowCost[static_cast<size_t>(b)];
        if (accumulated >= total * static_cast<double>(next) / static_cast<double>(bands)) {
            _splits[next++] = std::min(target.height, (b + 1) * bucketRows);
        }
    }
}

int32_t BandRasterizer::tileRows(int32_t height, unsigned threads) {
    assert(height > 0 && threads > 0);
    int32_t rows = maxTileRows;
    const int64_t wanted = static_cast<int64_t>(tilesPerThread) * threads;
    while (rows > minTileRows && rows / 2 < height && (height + rows - 1) / rows < wanted) {
        rows /= 2;
    }
    return rows;
}

// Tiles of tileRows rows, the last taking the remainder.
void BandRasterizer::splitTiles(const Surface& target) {
    const int32_t rows = tileRows(target.height, threads());
    const size_t tiles = static_cast<size_t>((target.height + rows - 1) / rows);
    _splits.resize(tiles + 1);
    for (size_t i = 0; i < tiles; ++i) {
        _splits[i] = static_cast<int32_t>(i) * rows;
    }
    _splits[tiles] = target.height;
}

void BandRasterizer::prepareBand(Band& band, unsigned index, const Surface& target, int32_t y0, int32_t y1) {
    if (band.cr != nullptr && band.target == target && band.y0 == y0 && band.y1 == y1 &&
        band.settings == _settings) {
        return;
    }
    band.executor.reset();
    band.cr.reset();
    band.surface.reset();
    band.target = target;
    band.y0 = y0;
    band.y1 = y1;
    band.settings = _settings;
    if (y0 >= y1) {
        return;
    }
    unsigned char* rows =
        reinterpret_cast<unsigned char*>(target.pixels) + static_cast<ptrdiff_t>(y0) * target.stride;
    band.surface.reset(
        cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, target.width, y1 - y0, target.stride));
    // The band draws in the target's coordinates; its rows start at y0.
    cairo_surface_set_device_offset(band.surface.get(), 0, -y0);
    band.cr.reset(cairo_create(band.surface.get()));
    band.executor = std::make_unique<CommandExecutor>(band.cr.get(), _settings, _fontOptions, index);
}

void BandRasterizer::prepareTask(void* self, unsigned share) {
    static_cast<BandRasterizer*>(self)->prepareDraws(share);
}

// Share `share` of the threads prepares blocks of path commands into its own workspace, taking
// the next block not taken until none is left (the worker may have prepared the first ones while the
// frame was recorded).
void BandRasterizer::prepareDraws(unsigned share) {
    const double start = _timing ? threadSeconds() : 0.0;
    GeometryWorkspace& workspace = _workspaces[share];
    const std::vector<DrawCommand>& draws = _list->draws();
    constexpr size_t block = 16;
    for (size_t first = _claimed.fetch_add(block, std::memory_order_relaxed); first < draws.size();
         first = _claimed.fetch_add(block, std::memory_order_relaxed)) {
        for (size_t i = first; i < std::min(first + block, draws.size()); ++i) {
            prepareCoreDraw(draws[i], _list->clips(), _settings.coreTolerance, _target.width, _target.height,
                            workspace, _draws[i]);
        }
    }
    if (_timing) {
        _bandSeconds[share] += threadSeconds() - start;
    }
}

// A frame's preparing starts with empty workspaces and no command claimed. Each workspace has room
// made once for more gradients than a frame of the level draws: which thread prepares which draws
// changes from frame to frame, and the threads would otherwise each grow their tables as they meet
// more gradients than before.
void BandRasterizer::startPreparing() {
    constexpr size_t gradientsAtFirst = 64;
    for (GeometryWorkspace& workspace : _workspaces) {
        workspace.clear();
        if (workspace.tables.made.capacity() < gradientsAtFirst) {
            workspace.tables.reserve(gradientsAtFirst);
        }
    }
    _claimed.store(0, std::memory_order_relaxed);
}

void BandRasterizer::aheadTask(void* self, unsigned worker) {
    static_cast<BandRasterizer*>(self)->prepareAhead(worker);
}

void BandRasterizer::beginRecording(const DisplayList& list, const Surface& target,
                                    const RasterSettings& settings) {
    endRecording();
    if (!settings.core || _pool.workers() == 0) {
        return;
    }
    _list = &list;
    _target = target;
    _settings = settings;
    startPreparing();
    // Room for a frame like the heaviest before it; commands beyond wait for the rasterize.
    _draws.resize(std::max<size_t>(_draws.capacity(), 64));
    _aheadRoom = _draws.size();
    _published.store(0, std::memory_order_relaxed);
    _recorded.store(false, std::memory_order_relaxed);
    _ahead = true;
    _pool.start(_pool.workers(), &BandRasterizer::aheadTask, this);
}

void BandRasterizer::endRecording() {
    if (_ahead) {
        {
            // Under the nap's lock, so that a worker about to nap sees it or is woken.
            const std::lock_guard<std::mutex> lock(_napping);
            _recorded.store(true, std::memory_order_release);
        }
        _nap.notify_all();
        _pool.wait();
        _ahead = false;
    }
}

std::unique_lock<std::shared_mutex> BandRasterizer::storageGuard(bool moving) {
    return moving && _ahead ? std::unique_lock<std::shared_mutex>(_storage)
                            : std::unique_lock<std::shared_mutex>();
}

// A worker, while the frame is recorded: blocks of the published commands, claimed in turn, into
// the workspace of share 1 + worker (share 0's is the recording thread's, which prepares nothing
// until the rasterize). It reads the list under the storage lock, shared with the other workers,
// which the recorder takes alone only to move the list's storage. With nothing to do it yields,
// then naps until more may have come (commands are not signalled one by one) or the recording ends
// (that is signalled, so the flush does not wait for a nap).
void BandRasterizer::prepareAhead(unsigned worker) {
    GeometryWorkspace& workspace = _workspaces[1 + worker];
    constexpr size_t block = 8;
    unsigned idle = 0;
    for (;;) {
        const bool recorded = _recorded.load(std::memory_order_acquire);
        const size_t limit = std::min(_published.load(std::memory_order_acquire), _aheadRoom);
        size_t first = _claimed.load(std::memory_order_relaxed), end = first;
        while (first < limit) {
            end = std::min(first + block, limit);
            if (_claimed.compare_exchange_weak(first, end, std::memory_order_relaxed)) {
                break;
            }
        }
        if (first < limit) {
            const std::shared_lock<std::shared_mutex> lock(_storage);
            for (size_t i = first; i < end; ++i) {
                prepareCoreDraw(_list->draws()[i], _list->clips(), _settings.coreTolerance, _target.width,
                                _target.height, workspace, _draws[i]);
            }
            idle = 0;
        } else if (recorded) {
            return;
        } else if (++idle < 64) {
            std::this_thread::yield();
        } else {
            std::unique_lock<std::mutex> lock(_napping);
            _nap.wait_for(lock, std::chrono::microseconds(50),
                          [this] { return _recorded.load(std::memory_order_acquire); });
        }
    }
}

void BandRasterizer::shareTask(void* self, unsigned share) {
    static_cast<BandRasterizer*>(self)->rasterizeShare(share);
}

// A thread's share of the bands: whichever is next, until none is left.
void BandRasterizer::rasterizeShare(unsigned share) {
    const double start = _timing ? threadSeconds() : 0.0;
    for (unsigned band = _nextBand++; band < _bands.size(); band = _nextBand++) {
        rasterizeBand(band, share);
    }
    if (_timing) {
        _bandSeconds[share] += threadSeconds() - start;
    }
}

// The last prepared draw that replaces the whole band: nothing drawn before it shows there, nor the
// clear colour (the ground of a level, say, is drawn in opaque layers over each other). None when
// no draw hides the band.
std::optional<size_t> BandRasterizer::firstVisible(const Band& band) const {
    const DeviceBox rect{0, band.y0, band.target.width, band.y1};
    const std::vector<DrawCommand>& draws = _list->draws();
    for (size_t i = _draws.size(); i-- > 0;) {
        const DeviceBox& replaced = _draws[i].replaced;
        // A draw changes pixels of its box only, even where its outline reaches further (a text
        // run's glyphs beyond the run's ink box, or a capture's box drawn from other bytes).
        const DeviceBox& box = draws[i].box;
        const bool boxHolds =
            box.x0 <= 0 && box.x1 >= band.target.width && box.y0 <= band.y0 && box.y1 >= band.y1;
        if ((replaced.x0 <= 0 && replaced.x1 >= band.target.width && replaced.y0 <= band.y0 &&
             replaced.y1 >= band.y1) ||
            (boxHolds && hidesWhole(_draws[i], rect))) {
            return i;
        }
    }
    return std::nullopt;
}

void BandRasterizer::rasterizeBand(unsigned index, unsigned share) {
    Band& band = _bands[index];
    if (band.cr == nullptr) {
        return;
    }
    const DisplayList& list = *_list;
    const std::vector<DrawCommand>& draws = list.draws();
    const bool prepared = _settings.core;
    const std::optional<size_t> hider = prepared ? firstVisible(band) : std::nullopt;
    const size_t first = hider.value_or(0);
    if (list.hasClear() && !hider) {
        fillRows(band.target, band.y0, band.y1, list.clearColor());
    }
    cairo_reset_clip(band.cr.get());
    band.executor->resetClip();
    CoreRaster* core = prepared ? _cores[share].get() : nullptr;
    for (size_t i = first; i < draws.size(); ++i) {
        const DrawCommand& command = draws[i];
        if (command.box.y1 <= band.y0 || command.box.y0 >= band.y1) {
            continue;
        }
        band.executor->execute(list.clips(), command, prepared ? &_draws[i] : nullptr, core);
    }
    assert(cairo_status(band.cr.get()) == CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(band.surface.get());
}

void BandRasterizer::rasterize(const DisplayList& list, const Surface& target, const RasterSettings& settings,
                               const cairo_font_options_t* fontOptions) {
    assert(target.pixels != nullptr && target.width > 0 && target.height > 0);
    // What the worker prepared while the frame was recorded stands if it was for this frame.
    const bool ahead = _ahead && _list == &list && _target == target && _settings == settings;
    endRecording();
    _list = &list;
    _target = target;
    _settings = settings;
    _fontOptions = fontOptions;
    const unsigned threads = static_cast<unsigned>(_workspaces.size());
    if (settings.core) {
        splitTiles(target);
    } else {
        _bands.resize(threads);
        splitRows(list, target);
    }
    _bands.resize(_splits.size() - 1);
    for (size_t i = 0; i < _bands.size(); ++i) {
        prepareBand(_bands[i], static_cast<unsigned>(i), target, _splits[i], _splits[i + 1]);
    }
    for (const DrawCommand& command : list.draws()) {
        if (command.mask != nullptr) {
            command.mask->reserveLanes(_bands.size());
        }
    }
    _bandSeconds.assign(threads, 0.0);
    if (settings.core) {
        for (std::unique_ptr<CoreRaster>& core : _cores) {
            if (core == nullptr) {
                core = std::make_unique<CoreRaster>();
            }
        }
        if (!ahead) {
            startPreparing();
        }
        const std::vector<DrawCommand>& draws = list.draws();
        // As much room as the list's, so that both grow in the same frame.
        _draws.reserve(list.drawCapacity());
        _draws.resize(draws.size());
        _pool.run(threads, &BandRasterizer::prepareTask, this);
        // A fill's aliasing looks at the next command, which may not have been recorded when the
        // fill was prepared.
        for (size_t i = 0; i < _draws.size(); ++i) {
            _draws[i].aliased = i + 1 < draws.size() && strokeHidesEdges(draws[i], _draws[i], draws[i + 1]);
            resolveTable(_draws[i]);
        }
    }
    _nextBand = 0;
    _pool.run(threads, &BandRasterizer::shareTask, this);
    _list = nullptr;
}

} // namespace orvo::render
