#pragma once

// Draws artboard instances. Everything derived from an instance that is costly to build (outlines,
// laid-out text, gradient patterns, the clip box) is cached per node in an ArtboardDrawCache and
// rebuilt only when the node's change counters move, so a steady frame decodes nothing and
// allocates nothing.

#include "path_geometry.hpp"
#include "renderer.hpp"
#include "text_layout.hpp"

#include "runtime/artboard_instance.hpp"

#include <cairo.h>

#include <memory>
#include <vector>

namespace orvo::render {

class ArtboardDrawCache {
public:
    ArtboardDrawCache() = default;
    ArtboardDrawCache(const ArtboardDrawCache&) = delete;
    ArtboardDrawCache& operator=(const ArtboardDrawCache&) = delete;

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
        std::shared_ptr<PathGeometry> outline; // shapes; text runs with an outline stroke
        std::shared_ptr<TextLayout> text;
        std::vector<Gradient> gradients; // fills, then strokes
    };

    const runtime::ArtboardInstance* _instance = nullptr;
    std::vector<NodeCache> _nodes;
    std::shared_ptr<PathGeometry> _clip;
    runtime::Bounds _clipBounds{};
};

class ArtboardPainter {
public:
    explicit ArtboardPainter(FontLibrary& fonts);

    // Draws `artboard` under the renderer's current transform: its clip, every shown node in model
    // order with its world transform, opacity and paints.
    void draw(Renderer& renderer, const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);

    // Appends the outlines of the artboard's shown, non-transparent shapes (not text), mapped by
    // `transform` after their world transforms, to `out`.
    void addToPath(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache,
                   const cairo_matrix_t& transform, PathGeometry& out);

private:
    void bind(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);
    // Brings the node's cached outline (or text layout) up to date.
    void update(const runtime::ArtboardInstance& artboard, size_t index, ArtboardDrawCache& cache);
    void drawShape(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                   ArtboardDrawCache::NodeCache& cache, const cairo_matrix_t& world);
    void drawText(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                  ArtboardDrawCache::NodeCache& cache, const cairo_matrix_t& world);
    void clip(Renderer& renderer, const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache);

    FontLibrary& _fonts;
};

cairo_matrix_t toCairo(const runtime::Mat2D& m);

} // namespace orvo::render
