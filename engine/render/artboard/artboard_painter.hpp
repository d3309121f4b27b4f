#pragma once

// Draws artboard instances. Everything derived from an instance that is costly to build (outlines,
// laid-out text, gradient patterns, the clip box) is cached per node in an ArtboardDrawCache and
// rebuilt only when the node's change counters move, so a steady frame decodes nothing and
// allocates nothing.

#include "render/record/path_geometry.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include "runtime/artboard_instance.hpp"

#include <cairo.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace orvo::render {

// The outlines of a file's path shapes, which no instance can change: built once and shared by every
// instance of the file, so that an instance made during play (a zombie coming into view, a kill
// word) builds and allocates none of them.
class SharedOutlines {
public:
    explicit SharedOutlines(const model::File& file) : _file(&file) {}

    // Whether these are `file`'s (a copy of a file shares its renderer data but not its nodes).
    bool belongTo(const model::File& file) const { return _file == &file; }

    // `geometry` (a path of the file)'s outline.
    std::shared_ptr<PathGeometry> outline(const model::Geometry& geometry);

private:
    const model::File* _file;
    std::unordered_map<const model::Geometry*, std::shared_ptr<PathGeometry>> _outlines;
};

class ArtboardDrawCache {
public:
    ArtboardDrawCache() = default;
    ArtboardDrawCache(const ArtboardDrawCache&) = delete;
    ArtboardDrawCache& operator=(const ArtboardDrawCache&) = delete;

    // The shared outlines of the instance's file; without them, the cache builds its own.
    void shareOutlines(std::shared_ptr<SharedOutlines> outlines) { _shared = std::move(outlines); }

private:
    friend class ArtboardPainter;

    struct Gradient {
        CairoPattern pattern;
        double opacity = -1;
    };

    struct NodeCache {
        static constexpr uint32_t never = 0xFFFFFFFFu;
        uint32_t geometryVersion = never;
        uint32_t textVersion = never;
        // Shapes; text runs with an outline stroke (then the layout's glyph outlines, sharing its life).
        std::shared_ptr<PathGeometry> outline;
        std::shared_ptr<TextLayout> text;
        uint32_t gradients = 0;   // the first of its fills' then strokes' in _gradients
        uint32_t hiddenDraws = 0; // text: draws of the artboard since the run last showed
    };

    const runtime::ArtboardInstance* _instance = nullptr;
    std::shared_ptr<SharedOutlines> _shared;
    std::vector<NodeCache> _nodes;
    std::vector<Gradient> _gradients; // one allocation for every node's
    std::shared_ptr<PathGeometry> _clip;
    runtime::Bounds _clipBounds{};
};

class ArtboardPainter {
public:
    explicit ArtboardPainter(FontLibrary& fonts);

    // Draws `artboard` under the renderer's current transform: its clip, every shown node in model
    // order with its world transform, opacity and paints.
    void draw(Renderer& renderer, const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);

    // Brings the cache of every shape (shown or not) and the clip up to date, as drawing would, and
    // resolves the fonts of its text runs.
    void prepare(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);

    // Appends the outlines of the artboard's shown, non-transparent shapes (not text), mapped by
    // `transform` after their world transforms, to `out`.
    void addToPath(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache,
                   const cairo_matrix_t& transform, PathGeometry& out);

private:
    void bind(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);
    // Brings the node's cached outline (or text layout) up to date.
    void update(const runtime::ArtboardInstance& artboard, size_t index, ArtboardDrawCache& cache);
    // A text node not shown in this draw: after a while hidden, its layout goes to the spares.
    void idle(ArtboardDrawCache::NodeCache& node);
    void drawShape(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                   const ArtboardDrawCache::NodeCache& cache, ArtboardDrawCache::Gradient* gradients,
                   const cairo_matrix_t& world);
    void drawText(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                  ArtboardDrawCache::NodeCache& cache, const cairo_matrix_t& world);
    void clip(Renderer& renderer, const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);
    void updateClip(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);

    FontLibrary& _fonts;
};

cairo_matrix_t toCairo(const runtime::Mat2D& m);

} // namespace orvo::render
