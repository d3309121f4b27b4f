// The drawing functions: "clear", "flush", "boundRenderer", "save", "restore", "transform",
// "drawPath", the path and paint functions, "artboardAddToRenderPath", "artboardDraw" and
// "stateMachineInstanceBatchAdvanceAndRender".
//
// One renderer serves every target: "clear" points it at a host texture and starts a frame (an
// unknown texture id leaves it without a target, and drawing then does nothing); "flush" rasterises
// the frame into the texture and tells the host it is ready.

#include "api_refs.hpp"
#include "engine_state.hpp"
#include "orvo_api.hpp"

#include "render/artboard/artboard_painter.hpp"
#include "render/record/command_decoder.hpp"
#include "render/record/render_paint.hpp"
#include "render/record/render_path.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include "frame_stages.hpp"
#include "texture_registry.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace orvo::api {

namespace {

// The path and paint functions read at most this many bytes of the caller's scratch buffer.
constexpr size_t scratchBytes = 1024;

struct RenderContext {
    std::shared_ptr<render::Renderer> renderer = std::make_shared<render::Renderer>();
    Handle rendererHandle = engineState().renderers.add(renderer);
    // The texture of the open frame, and what it looked like at "clear".
    int64_t textureId = -1;
    render::Surface surface;
    // Commands queued by "appendCommands" since the last "makeRenderPath".
    render::PathGeometry pending;
    // Released paths that no frame holds, kept for "makeRenderPath": the game remakes a path on
    // every change of its shape (shots, shadows), so a frame would otherwise allocate each anew.
    // They go when the renderer gives back its idle storage (a level left for the menu), so that
    // storage a path grew to in one level (the shadows of a crowd) is not carried into the next.
    std::vector<std::shared_ptr<render::RenderPath>> sparePaths;
    static constexpr size_t maxSparePaths = 64;
    // Path data a new empty path has room for: a few segments (a shot is two points).
    static constexpr size_t newPathData = 16;
    uint64_t idleReleasesSeen = 0;
    render::ArtboardPainter painter{render::FontLibrary::shared()};
};

RenderContext& context() {
    // Never destroyed, like the engine state that holds the renderer.
    static RenderContext* shared = new RenderContext();
    return *shared;
}

// An instance's draw cache lives in the instance, so it goes when the instance goes: a level's
// thousands of released instances leave no outlines, layouts or masks behind.
render::ArtboardDrawCache& cacheFor(runtime::ArtboardInstance& artboard) {
    std::shared_ptr<void>& data = artboard.rendererData();
    if (data == nullptr) {
        auto cache = std::make_shared<render::ArtboardDrawCache>();
        const model::File& file = *artboard.file();
        auto outlines = std::static_pointer_cast<render::SharedOutlines>(file.rendererData);
        if (outlines == nullptr || !outlines->belongTo(file)) {
            outlines = std::make_shared<render::SharedOutlines>(file);
            file.rendererData = outlines;
        }
        cache->shareOutlines(std::move(outlines));
        data = std::move(cache);
    }
    return *static_cast<render::ArtboardDrawCache*>(data.get());
}

// The renderer a drawing call names, or null (reported) for any other handle.
render::Renderer* rendererFor(Handle renderer, const char* function) {
    return engineState().renderers.get(renderer, function);
}

cairo_matrix_t matrix(float xx, float xy, float yx, float yy, float tx, float ty) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, xx, xy, yx, yy, tx, ty);
    return m;
}

void drawArtboard(render::Renderer& renderer, const std::shared_ptr<runtime::ArtboardInstance>& artboard) {
    const frame_stages::Scope stage(frame_stages::Stage::recording);
    context().painter.draw(renderer, *artboard, cacheFor(*artboard));
}

} // namespace

void prepareDrawCache(runtime::ArtboardInstance& artboard) {
    context().painter.prepare(artboard, cacheFor(artboard));
}

void captureNextFrame(std::vector<uint8_t>* out) {
    context().renderer->captureNextFrame(out);
}

void clear(uint64_t textureId, uint32_t color) {
    RenderContext& ctx = context();
    if (ctx.textureId >= 0) {
        flush(); // a frame left open is finished into its own texture first
    }
    const int64_t id = static_cast<int64_t>(textureId);
    textures::Texture* texture = textures::registry().find(id);
    if (texture == nullptr) {
        ctx.textureId = -1;
        ctx.renderer->beginFrame(nullptr, false, 0);
        return;
    }
    ctx.textureId = id;
    ctx.surface = render::Surface{texture->pixels.data(), texture->width, texture->height, texture->stride};
    ctx.renderer->beginFrame(&ctx.surface, true, color);
}

void flush() {
    RenderContext& ctx = context();
    const int64_t id = ctx.textureId;
    ctx.textureId = -1;
    textures::Texture* texture = id >= 0 ? textures::registry().find(id) : nullptr;
    if (texture == nullptr || texture->pixels.data() != ctx.surface.pixels ||
        texture->width != ctx.surface.width || texture->height != ctx.surface.height) {
        ctx.renderer->beginFrame(nullptr, false, 0); // its texture went away: nothing to show
        return;
    }
    {
        const frame_stages::Scope stage(frame_stages::Stage::raster);
        ctx.renderer->endFrame();
    }
    if (ctx.renderer->idleReleases() != ctx.idleReleasesSeen) {
        ctx.idleReleasesSeen = ctx.renderer->idleReleases();
        ctx.sparePaths.clear();
        ctx.pending = render::PathGeometry{};
    }
    const frame_stages::Scope stage(frame_stages::Stage::handover);
    ctx.renderer->beginFrame(nullptr, false, 0);
    textures::registry().notifyFrameReady(id);
}

Handle boundRenderer() {
    return context().rendererHandle;
}

void save() {
    context().renderer->save();
}

void restore() {
    context().renderer->restore();
}

void transform(float xx, float xy, float yx, float yy, float tx, float ty) {
    context().renderer->transform(matrix(xx, xy, yx, yy, tx, ty));
}

void drawPath(Handle path, Handle paint) {
    const frame_stages::Scope stage(frame_stages::Stage::recording);
    EngineState& state = engineState();
    const render::RenderPath* renderPath = state.paths.get(path, "drawPath");
    const render::RenderPaint* renderPaint = state.paints.get(paint, "drawPath");
    if (renderPath == nullptr || renderPaint == nullptr) {
        return;
    }
    context().renderer->drawPath(renderPath->shared(), renderPaint->state);
}

void appendCommands(const uint8_t* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return;
    }
    const frame_stages::Scope stage(frame_stages::Stage::recording);
    render::decodeCommands(buffer, scratchBytes, count, context().pending);
}

namespace {

// A kept path, or null when none is kept.
std::shared_ptr<render::RenderPath> sparePath(RenderContext& ctx) {
    if (ctx.sparePaths.empty()) {
        return nullptr;
    }
    std::shared_ptr<render::RenderPath> path = std::move(ctx.sparePaths.back());
    ctx.sparePaths.pop_back();
    return path;
}

} // namespace

Handle makeRenderPath() {
    RenderContext& ctx = context();
    std::shared_ptr<render::RenderPath> path = sparePath(ctx);
    if (path == nullptr) {
        path = std::make_shared<render::RenderPath>(std::move(ctx.pending));
        ctx.pending = render::PathGeometry{};
    } else {
        // The spare's storage becomes the next pending outline, emptied but keeping its capacity.
        std::swap(path->edit(), ctx.pending);
        ctx.pending.clear();
    }
    return engineState().paths.add(std::move(path));
}

Handle makeEmptyRenderPath() {
    std::shared_ptr<render::RenderPath> path = sparePath(context());
    if (path == nullptr) {
        path = std::make_shared<render::RenderPath>();
        // Its storage becomes the pending outline when it is next rebuilt (makeRenderPath swaps
        // them): room for a short path means a shot's first rebuilds grow nothing.
        path->edit().reserve(RenderContext::newPathData);
    } else {
        path->edit().clear();
    }
    return engineState().paths.add(std::move(path));
}

void deleteRenderPath(Handle path) {
    std::shared_ptr<render::RenderPath> released = engineState().paths.take(path, "deleteRenderPath");
    RenderContext& ctx = context();
    if (released != nullptr && released.use_count() == 1 && released->unshared() &&
        ctx.sparePaths.size() < RenderContext::maxSparePaths) {
        ctx.sparePaths.push_back(std::move(released));
    }
}

Handle makeRenderPaint() {
    return engineState().paints.add(std::make_shared<render::RenderPaint>());
}

void updatePaint(Handle paint, uint8_t dirty, const uint8_t* buffer, uint16_t) {
    render::RenderPaint* renderPaint = engineState().paints.get(paint, "updatePaint");
    if (renderPaint == nullptr || buffer == nullptr) {
        return;
    }
    render::decodePaintUpdate(dirty, buffer, scratchBytes, renderPaint->state);
}

void deleteRenderPaint(Handle paint) {
    engineState().paints.remove(paint, "deleteRenderPaint");
}

void artboardAddToRenderPath(Handle artboard, Handle path, float xx, float xy, float yx, float yy, float tx,
                             float ty) {
    EngineState& state = engineState();
    std::shared_ptr<runtime::ArtboardInstance> instance =
        state.artboards.share(artboard, "artboardAddToRenderPath");
    render::RenderPath* renderPath = state.paths.get(path, "artboardAddToRenderPath");
    if (instance == nullptr || renderPath == nullptr) {
        return;
    }
    const frame_stages::Scope stage(frame_stages::Stage::recording);
    context().painter.addToPath(*instance, cacheFor(*instance), matrix(xx, xy, yx, yy, tx, ty),
                                renderPath->edit());
}

void artboardDraw(Handle artboard, Handle renderer) {
    std::shared_ptr<runtime::ArtboardInstance> instance =
        engineState().artboards.share(artboard, "artboardDraw");
    render::Renderer* target = rendererFor(renderer, "artboardDraw");
    if (instance == nullptr || target == nullptr) {
        return;
    }
    drawArtboard(*target, instance);
}

void stateMachineInstanceBatchAdvanceAndRender(const Handle* machines, uint64_t count, float seconds,
                                               Handle renderer) {
    if (machines == nullptr) {
        return;
    }
    const char* function = "stateMachineInstanceBatchAdvanceAndRender";
    render::Renderer* target = rendererFor(renderer, function);
    for (uint64_t i = 0; i < count; ++i) {
        runtime::StateMachineInstance* machine = engineState().machines.get(machines[i], function);
        if (machine == nullptr) {
            continue;
        }
        {
            const frame_stages::Scope stage(frame_stages::Stage::engineAdvance);
            machine->advance(seconds);
        }
        if (target == nullptr) {
            continue;
        }
        const std::shared_ptr<runtime::ArtboardInstance>& artboard = machine->sharedArtboard();
        target->save();
        target->transform(render::toCairo(artboard->renderTransform()));
        drawArtboard(*target, artboard);
        target->restore();
    }
}

} // namespace orvo::api
