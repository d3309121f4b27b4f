/*
 * Builds model nodes, a slide animation and a ready-to-draw instance from a few numbers, leaving
 * each field not set here at its model default. Nodes name their parent by index in the vector
 * handed to `instance`, with -1 for none, so inserting or reordering nodes there means renumbering
 * `parent` and the `node` given to `slideX`.
 */
#pragma once

// Artboards built in code for drawing tests.

#include "runtime/artboard_instance.hpp"
#include "runtime/model.hpp"

#include <memory>
#include <string>
#include <vector>

namespace orvo::render::testing {

inline model::Node groupNode(int32_t parent = -1, float x = 0, float y = 0) {
    model::Node node;
    node.parent = parent;
    node.x = x;
    node.y = y;
    return node;
}

// The position goes into the geometry, not the node's own x and y as in `groupNode`, so a keyed x
// from `slideX` doesn't overwrite it.
inline model::Node rectNode(float x, float y, float w, float h, model::Color color, int32_t parent = -1) {
    model::Node node;
    node.kind = model::NodeKind::shape;
    node.parent = parent;
    node.geometry.kind = model::GeometryKind::rectangle;
    node.geometry.x = x;
    node.geometry.y = y;
    node.geometry.width = w;
    node.geometry.height = h;
    model::Fill fill;
    fill.paint.color = color;
    node.fills.push_back(fill);
    return node;
}

inline model::Node textNode(std::string name, std::string text, float size, model::TextAlign align,
                            float boxX, float boxY, float boxW, float boxH) {
    model::Node node;
    node.kind = model::NodeKind::text;
    node.name = std::move(name);
    node.textRun.text = std::move(text);
    node.textRun.size = size;
    node.textRun.align = align;
    node.textRun.boxX = boxX;
    node.textRun.boxY = boxY;
    node.textRun.boxWidth = boxW;
    node.textRun.boxHeight = boxH;
    return node;
}

// A one-second animation that moves node `node` linearly from x = 0 to x = `to`.
inline model::Animation slideX(int32_t node, float to, std::string name = {}) {
    model::KeyedProperty x;
    x.node = node;
    x.property = model::Property::x;
    // `start` is left at the defaults, which must be time 0 and value 0 for the slide to begin
    // there.
    model::Keyframe start, end;
    end.time = 1;
    end.value = to;
    x.keyframes = {start, end};
    model::Animation animation;
    animation.name = std::move(name);
    animation.duration = 1;
    animation.properties = {x};
    return animation;
}

// The origin is a fraction of the frame: 0.5, 0.5 on a 100 x 80 artboard puts it at (50, 40).
inline std::shared_ptr<runtime::ArtboardInstance> instance(float width, float height,
                                                           std::vector<model::Node> nodes, float originX = 0,
                                                           float originY = 0, bool clip = true) {
    auto file = std::make_shared<model::File>();
    model::Artboard artboard;
    artboard.name = "test";
    artboard.width = width;
    artboard.height = height;
    artboard.originX = originX;
    artboard.originY = originY;
    artboard.clip = clip;
    artboard.nodes = std::move(nodes);
    file->artboards.push_back(std::move(artboard));
    // The index 0 picks the file's only artboard.
    return std::make_shared<runtime::ArtboardInstance>(file, 0);
}

} // namespace orvo::render::testing
