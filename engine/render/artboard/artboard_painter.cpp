/*
 * Draws artboard instances through a Renderer, node by node in model order, keeping what is costly
 * to build in an ArtboardDrawCache passed in by the caller. The drawing, preparing and
 * path-collecting entry points first bind the cache to the instance, then bring single nodes up to
 * date by comparing version counters, and only then read their outlines or layouts. Outlines and
 * layouts are shared pointers that a recorded frame may still hold, so storage is rewritten only
 * when the cache is its sole owner and is replaced otherwise.
 */
#include "render/artboard/artboard_painter.hpp"

#include "render/artboard/outline.hpp"
#include "render/color.hpp"
#include "render/raster/blend_mode.hpp"
#include "render/text/text_layout.hpp"

#include <cassert>
#include <cmath>

namespace orvo::render {

namespace {

// Every kind but linear is built as radial, so solid paints must be handled before this call. The
// opacity is baked into the stops' colours, which is why paintOf rebuilds the pattern when it
// changes.
CairoPattern gradientOf(const model::Paint& paint, double opacity) {
    CairoPattern pattern;
    if (paint.kind == model::PaintKind::linearGradient) {
        pattern.reset(cairo_pattern_create_linear(paint.start.x, paint.start.y, paint.end.x, paint.end.y));
    } else {
        // The radial gradient is centred on start and reaches its last colour at end: from (0, 0)
        // to (3, 4) the radius is 5.
        const double radius = std::hypot(paint.end.x - paint.start.x, paint.end.y - paint.start.y);
        pattern.reset(cairo_pattern_create_radial(paint.start.x, paint.start.y, 0, paint.start.x,
                                                  paint.start.y, radius));
    }
    for (const model::GradientStop& stop : paint.stops) {
        const Rgba c = toRgba(stop.color, opacity);
        cairo_pattern_add_color_stop_rgba(pattern.get(), stop.position, c.red, c.green, c.blue, c.alpha);
    }
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    return pattern;
}

// The paint as drawn: `solid` is the instance's current colour for solid paints.
PaintSnapshot paintOf(const model::Paint& paint, model::Color solid, double nodeOpacity,
                      CairoPattern* pattern, double* patternOpacity) {
    PaintSnapshot out;
    out.op = cairoOperator(static_cast<uint32_t>(paint.blendMode));
    // Node and paint opacity multiply: 0.5 and 0.5 draw at 0.25.
    const double opacity = nodeOpacity * paint.opacity;
    if (paint.kind == model::PaintKind::solid) {
        out.setColor(toRgba(solid, opacity));
        return out;
    }
    // The gradient's points and stops come from the model, so opacity is the one input here that
    // can make a cached pattern stale. A fading node rebuilds its pattern at each new opacity, a
    // steady one never.
    if (*pattern == nullptr || *patternOpacity != opacity) {
        *pattern = gradientOf(paint, opacity);
        *patternOpacity = opacity;
    }
    out.pattern = pattern->get();
    return out;
}

// A cached outline ready to be rebuilt: the same storage when no frame holds it any more.
PathGeometry& writable(std::shared_ptr<PathGeometry>& outline) {
    // A second owner may be a recorded frame or SharedOutlines, and writing would change the path
    // under it. Reused storage still holds the old path, so updateClip clears it first.
    if (outline == nullptr || outline.use_count() > 1) {
        outline = std::make_shared<PathGeometry>();
    }
    return *outline;
}

} // namespace

std::shared_ptr<PathGeometry> SharedOutlines::outline(const model::Geometry& geometry) {
    assert(geometry.kind == model::GeometryKind::path);
    // Keyed by the geometry's address, so the model must stay where it is while these outlines are
    // in use. The first request creates a null entry, filled just below.
    std::shared_ptr<PathGeometry>& outline = _outlines[&geometry];
    if (outline == nullptr) {
        outline = std::make_shared<PathGeometry>();
        // A default state will do because no instance can change a path shape; the other kinds
        // depend on the state, hence the assert above.
        buildOutline(geometry, runtime::NodeState{}, *outline);
    }
    return outline;
}

cairo_matrix_t toCairo(const runtime::Mat2D& m) {
    cairo_matrix_t out;
    // Cairo's parameters run xx, yx, xy, yy, x0, y0, so m.xy becomes cairo's yx and m.yx its xy.
    cairo_matrix_init(&out, m.xx, m.xy, m.yx, m.yy, m.tx, m.ty);
    return out;
}

ArtboardPainter::ArtboardPainter(FontLibrary& fonts) : _fonts(fonts) {}

void ArtboardPainter::bind(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache) {
    if (cache._instance == &artboard && cache._nodes.size() == artboard.nodeCount()) {
        return;
    }
    cache._instance = &artboard;
    // Cleared before resizing, since resizing alone would keep the previous instance's outlines
    // and version numbers in the entries that remain.
    cache._nodes.clear();
    cache._nodes.resize(artboard.nodeCount());
    size_t gradients = 0;
    for (size_t i = 0; i < artboard.nodeCount(); ++i) {
        const model::Node& node = artboard.modelNode(i);
        // Each node's slots start at the running total: after a first node with 2 fills and 1
        // stroke, the next one starts at 3.
        cache._nodes[i].gradients = static_cast<uint32_t>(gradients);
        gradients += node.fills.size() + node.strokes.size();
    }
    cache._gradients.clear();
    cache._gradients.resize(gradients);
    // A null clip makes updateClip build the box again, even if the new bounds equal the old.
    cache._clip.reset();
}

void ArtboardPainter::update(const runtime::ArtboardInstance& artboard, size_t index,
                             ArtboardDrawCache& cache) {
    ArtboardDrawCache::NodeCache& node = cache._nodes[index];
    const runtime::NodeState& state = artboard.node(index);
    const model::Node& model = artboard.modelNode(index);
    if (model.kind == model::NodeKind::text) {
        // The layout is null before the first draw and after idle() gave it away, so it is tested
        // besides the version, which may not have moved.
        if (node.text == nullptr || node.textVersion != state.textVersion) {
            // This must come before the use_count test: the outline co-owns the layout, so while
            // it is set the count is at least 2 and the layout could never be reused.
            node.outline.reset(); // the layout's own outlines, laid out again below
            if (node.text == nullptr || node.text.use_count() > 1) {
                node.text = _fonts.newLayout();
            }
            _fonts.layout(model.textRun, state.text, *node.text);
            if (model.textRun.hasOutline) {
                _fonts.glyphOutlines(*node.text);
                // Points at the glyph outlines but owns the whole layout, so whoever holds the
                // outline keeps the layout alive.
                node.outline = std::shared_ptr<PathGeometry>(node.text, &node.text->glyphOutlines);
            }
            node.textVersion = state.textVersion;
        }
    } else if (node.outline == nullptr || node.geometryVersion != state.geometryVersion) {
        if (model.geometry.kind == model::GeometryKind::path && cache._shared != nullptr) {
            node.outline = cache._shared->outline(model.geometry); // shared, so never written
        } else {
            buildOutline(model.geometry, state, writable(node.outline));
        }
        node.geometryVersion = state.geometryVersion;
    }
}

// A word that stopped showing (the kill word over a fallen zombie, which lies there for the rest of
// the level) would keep its layout, glyph outlines and masks for as long as its artboard lives; after
// a second of draws hidden they go to the spares, for the next word shown. Shown again, the run is
// laid out again.
void ArtboardPainter::idle(ArtboardDrawCache::NodeCache& node) {
    constexpr uint32_t hiddenDrawsBeforeSpare = 60;
    // The counter advances only while there is a layout to give up. Hidden draws 1 to 59 return
    // here and the 60th lets go.
    if (node.text == nullptr || ++node.hiddenDraws < hiddenDrawsBeforeSpare) {
        return;
    }
    node.outline.reset();                         // shares the layout's life
    _fonts.keepSpareLayout(std::move(node.text)); // a null layout is laid out again when shown
}

void ArtboardPainter::drawShape(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                                const ArtboardDrawCache::NodeCache& cache,
                                ArtboardDrawCache::Gradient* gradients, const cairo_matrix_t& world) {
    const double opacity = state.worldOpacity;
    for (size_t i = 0; i < node.fills.size(); ++i) {
        const model::Fill& fill = node.fills[i];
        ArtboardDrawCache::Gradient& gradient = gradients[i];
        // The instance's colours win where it has them; past the end of its list the model's
        // colour is used.
        const model::Color color = i < state.fillColors.size() ? state.fillColors[i] : fill.paint.color;
        PaintSnapshot paint = paintOf(fill.paint, color, opacity, &gradient.pattern, &gradient.opacity);
        paint.fillRule =
            fill.rule == model::FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
        renderer.draw(cache.outline, paint, &world);
    }
    for (size_t i = 0; i < node.strokes.size(); ++i) {
        const model::Stroke& stroke = node.strokes[i];
        // Stroke slots follow the fill slots, in the order bind() counted them: with 2 fills,
        // stroke 0 uses slot 2.
        ArtboardDrawCache::Gradient& gradient = gradients[node.fills.size() + i];
        const model::Color color = i < state.strokeColors.size() ? state.strokeColors[i] : stroke.paint.color;
        PaintSnapshot paint = paintOf(stroke.paint, color, opacity, &gradient.pattern, &gradient.opacity);
        paint.stroke = true;
        paint.thickness = i < state.strokeThickness.size() ? state.strokeThickness[i] : stroke.thickness;
        paint.cap = cairoCap(stroke.cap);
        paint.join = cairoJoin(stroke.join);
        renderer.draw(cache.outline, paint, &world);
    }
}

void ArtboardPainter::drawText(Renderer& renderer, const model::Node& node, const runtime::NodeState& state,
                               ArtboardDrawCache::NodeCache& cache, const cairo_matrix_t& world) {
    const model::TextRun& run = node.textRun;
    PaintSnapshot fill;
    fill.setColor(toRgba(state.textColor, state.worldOpacity));
    // The outline goes first, so the fill drawn after it covers the half of the stroke that lies
    // inside the glyphs.
    if (run.hasOutline && run.outlineThickness > 0 && cache.outline != nullptr) {
        PaintSnapshot outline;
        outline.setColor(toRgba(run.outlineColor, state.worldOpacity));
        outline.stroke = true;
        outline.thickness = run.outlineThickness;
        outline.cap = CAIRO_LINE_CAP_ROUND;
        outline.join = CAIRO_LINE_JOIN_ROUND;
        // The glyphs are filled over their outline at once: opaque, they hide its inner half.
        outline.fillHidesInside = fill.alpha >= 1;
        renderer.draw(cache.outline, outline, &world);
    }
    renderer.drawText(cache.text, fill, &world);
}

void ArtboardPainter::clip(Renderer& renderer, const runtime::ArtboardInstance& artboard,
                           ArtboardDrawCache& cache) {
    updateClip(artboard, cache);
    renderer.clip(cache._clip);
}

void ArtboardPainter::updateClip(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache) {
    const runtime::Bounds bounds = artboard.bounds();
    if (cache._clip == nullptr || bounds.minX != cache._clipBounds.minX ||
        bounds.minY != cache._clipBounds.minY || bounds.maxX != cache._clipBounds.maxX ||
        bounds.maxY != cache._clipBounds.maxY) {
        // An earlier frame may still hold the old box, so it is not changed in place.
        PathGeometry& box = writable(cache._clip);
        box.clear();
        box.moveTo(bounds.minX, bounds.minY);
        box.lineTo(bounds.maxX, bounds.minY);
        box.lineTo(bounds.maxX, bounds.maxY);
        box.lineTo(bounds.minX, bounds.maxY);
        box.close();
        cache._clipBounds = bounds;
    }
}

void ArtboardPainter::prepare(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache) {
    bind(artboard, cache);
    if (artboard.clip()) {
        updateClip(artboard, cache);
    }
    // Hidden shapes are built too, so that they cost nothing to build when they first show. Text
    // only has its fonts resolved; its layout waits for the first draw that shows it.
    for (size_t i = 0; i < artboard.nodeCount(); ++i) {
        const model::Node& node = artboard.modelNode(i);
        if (node.kind == model::NodeKind::shape) {
            update(artboard, i, cache);
        } else if (node.kind == model::NodeKind::text) {
            _fonts.prepare(node.textRun);
        }
    }
}

void ArtboardPainter::draw(Renderer& renderer, const runtime::ArtboardInstance& artboard,
                           ArtboardDrawCache& cache) {
    // Returns before any node is visited, so such a call does not count as a hidden draw for text.
    if (!renderer.hasTarget()) {
        return;
    }
    bind(artboard, cache);
    renderer.save();
    if (artboard.clip()) {
        clip(renderer, artboard, cache);
    }
    for (size_t i = 0; i < artboard.nodeCount(); ++i) {
        const runtime::NodeState& state = artboard.node(i);
        const model::Node& node = artboard.modelNode(i);
        // Written as a negated comparison so that a NaN opacity is skipped as well.
        if (!state.shown || !(state.worldOpacity > 0) || node.kind == model::NodeKind::group) {
            if (node.kind == model::NodeKind::text) {
                idle(cache._nodes[i]);
            }
            continue;
        }
        // Only nodes that are drawn get here; a change to a hidden one is picked up when it next
        // shows.
        update(artboard, i, cache);
        const cairo_matrix_t world = toCairo(state.world);
        if (node.kind == model::NodeKind::shape) {
            drawShape(renderer, node, state, cache._nodes[i],
                      cache._gradients.data() + cache._nodes[i].gradients, world);
        } else {
            // Only hidden draws in a row count: 59 of them and then one shown start again from 0.
            cache._nodes[i].hiddenDraws = 0;
            drawText(renderer, node, state, cache._nodes[i], world);
        }
    }
    renderer.restore();
}

void ArtboardPainter::addToPath(const runtime::ArtboardInstance& artboard, ArtboardDrawCache& cache,
                                const cairo_matrix_t& transform, PathGeometry& out) {
    bind(artboard, cache);
    for (size_t i = 0; i < artboard.nodeCount(); ++i) {
        const runtime::NodeState& state = artboard.node(i);
        if (!state.shown || !(state.worldOpacity > 0) ||
            artboard.modelNode(i).kind != model::NodeKind::shape) {
            continue;
        }
        const cairo_matrix_t world = toCairo(state.world);
        cairo_matrix_t matrix;
        // Cairo applies the first operand first, so a point goes through world and then transform.
        // With a move by 10 and a scale by 2, x = 0 ends at 20; swapped, it would end at 10.
        cairo_matrix_multiply(&matrix, &world, &transform);
        // Needed before the outline is read below, which is null until the node's first update.
        update(artboard, i, cache);
        out.append(*cache._nodes[i].outline, matrix);
    }
}

} // namespace orvo::render
