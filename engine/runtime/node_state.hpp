#pragma once

// The per-instance, per-frame state of one model node. The model node (model::Node) holds what never
// changes (kind, name, parent, path data, paint kinds and gradients, caps, joins, blend modes, font);
// this holds what animations and the named functions change, plus what is derived from it each update.

#include "mat2d.hpp"
#include "model.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::runtime {

// How a component's transform is currently pinned by the named functions (see
// ArtboardInstance::setComponentWorld / setComponentLocalFromWorld).
enum class TransformOverride : uint8_t {
    none,
    local, // `overrideMatrix` replaces the node's local transform
    world, // `overrideMatrix` is the node's world transform in drawing space
};

struct NodeState {
    // Local pose, after animation.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float opacity = 1;
    bool visible = true;

    // Shape geometry parameters (rectangle: top-left x, y; ellipse / polygon: centre). Path data,
    // kind, polygon sides come from the model node.
    float geometryX = 0, geometryY = 0, geometryWidth = 0, geometryHeight = 0, cornerRadius = 0;

    // One entry per model fill / stroke, same order: the current solid colour (for gradients the
    // model's stops are used and these are ignored) and the current stroke thickness.
    std::vector<model::Color> fillColors;
    std::vector<model::Color> strokeColors;
    std::vector<float> strokeThickness;

    // Text run: current text (model text until artboardSetText changes it) and colour.
    std::string text;
    model::Color textColor = 0xFF000000;

    // Derived by ArtboardInstance after every change, valid whenever the instance is read:
    Mat2D world;            // node -> drawing space (frame-origin shift included)
    float worldOpacity = 1; // own opacity (clamped to [0, 1]) times every ancestor's
    bool shown = true;      // itself and every ancestor visible

    // Change counters for renderer caches: each moves on whenever a value it covers changes.
    uint32_t geometryVersion = 0; // geometry parameters (decoded outline)
    uint32_t paintVersion = 0;    // fill / stroke colours, stroke thickness, text colour
    uint32_t textVersion = 0;     // text content (laid-out text)

    TransformOverride transformOverride = TransformOverride::none;
    Mat2D overrideMatrix;
};

} // namespace orvo::runtime
