#pragma once

// The loaded model of an .orvo file. It is built once by the reader (or by tests) and never changes
// afterwards: every artboard instance refers to it through a shared pointer and keeps its own
// per-instance, per-frame state apart (runtime/artboard_instance.hpp). Indices between the tables
// below are validated by the reader, so the runtime may trust them.

#include "animatable_properties.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvo::model {

// 0xAARRGGBB, straight (not premultiplied) alpha.
using Color = uint32_t;

struct Point {
    float x = 0;
    float y = 0;
};

// ---------------------------------------------------------------------------------------------
// Paint

enum class PaintKind : uint8_t { solid, linearGradient, radialGradient };
enum class StrokeCap : uint8_t { butt, round, square };
enum class StrokeJoin : uint8_t { miter, round, bevel };
enum class FillRule : uint8_t { nonZero, evenOdd };

// Blend modes in the numbering the engine's paint bytes use (3 = src-over, 14..28 the rest).
enum class BlendMode : uint8_t {
    srcOver = 3,
    screen = 14,
    overlay = 15,
    darken = 16,
    lighten = 17,
    colorDodge = 18,
    colorBurn = 19,
    hardLight = 20,
    softLight = 21,
    difference = 22,
    exclusion = 23,
    multiply = 24,
    hue = 25,
    saturation = 26,
    color = 27,
    luminosity = 28,
};

struct GradientStop {
    float position = 0; // 0..1 along the gradient
    Color color = 0xFF000000;
};

// Gradient geometry is in the shape's local space. Linear: from `start` to `end`. Radial: centred on
// `start`, radius |end - start|.
struct Paint {
    PaintKind kind = PaintKind::solid;
    Color color = 0xFF000000; // solid colour; ignored by gradients
    Point start;
    Point end;
    std::vector<GradientStop> stops; // sorted by position; at least two for gradients
    BlendMode blendMode = BlendMode::srcOver;
    float opacity = 1; // multiplies the colour's alpha
};

struct Fill {
    Paint paint;
    FillRule rule = FillRule::nonZero;
};

struct Stroke {
    Paint paint;
    float thickness = 1;
    StrokeCap cap = StrokeCap::butt;
    StrokeJoin join = StrokeJoin::miter;
};

// ---------------------------------------------------------------------------------------------
// Geometry

// Outlines are stored as absolute move / line / cubic / close commands; the asset compiler turns SVG
// path data (M L H V C S Q T A Z, absolute and relative) into these, so the runtime never parses text.
enum class PathVerb : uint8_t { move = 0, line = 1, cubic = 2, close = 3 };

struct PathData {
    std::vector<PathVerb> verbs;
    std::vector<Point> points; // move and line take 1 point, cubic 3, close 0
};

enum class GeometryKind : uint8_t { path, rectangle, ellipse, polygon };

// Primitives are kept as parameters (they can be animated) and turned into outlines per instance.
struct Geometry {
    GeometryKind kind = GeometryKind::path;
    PathData path;          // path
    float x = 0, y = 0;     // rectangle: top-left; ellipse and polygon: centre
    float width = 0;        // rectangle width; ellipse and polygon: 2 x radius x
    float height = 0;       // rectangle height; ellipse and polygon: 2 x radius y
    float cornerRadius = 0; // rectangle
    uint32_t sides = 0;     // polygon, at least 3
};

// ---------------------------------------------------------------------------------------------
// Nodes

enum class NodeKind : uint8_t { group, shape, text };
enum class TextAlign : uint8_t { left, center, right };

struct TextRun {
    std::string text; // UTF-8
    std::string fontFamily = "Comic Neue";
    uint16_t weight = 700; // CSS-style 100..900
    float size = 24;       // font size in local units
    Color color = 0xFF000000;
    TextAlign align = TextAlign::center;
    // Layout box in the node's local space: lines are broken at '\n' only, stacked from the box's
    // top, and aligned horizontally inside it; the block is centred vertically in the box.
    float boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    bool hasOutline = false;
    Color outlineColor = 0xFF000000;
    float outlineThickness = 0;
};

// Every node has a local transform: translate(x, y) * rotate(rotation radians) * scale(sx, sy).
// Opacity multiplies down the tree; an invisible node hides its subtree.
struct Node {
    NodeKind kind = NodeKind::group;
    std::string name;    // empty: not a component
    int32_t parent = -1; // index of an earlier node, or -1 for the artboard's root level
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float opacity = 1;
    bool visible = true;
    // shape
    Geometry geometry;
    std::vector<Fill> fills;     // drawn in order, before the strokes
    std::vector<Stroke> strokes; // drawn in order
    // text
    TextRun textRun;
};

// ---------------------------------------------------------------------------------------------
// Animation

enum class LoopMode : uint8_t { oneShot, loop, pingPong };
enum class Interpolation : uint8_t { hold, linear, cubic };

// What a keyed property drives; its rules are its row in animatable_properties.hpp, read through
// propertyInfo() below.
#define ORVO_PROPERTY_ENUMERATOR(name, value, host, paints, range, effect) name,
enum class Property : uint8_t { ORVO_ANIMATABLE_PROPERTIES(ORVO_PROPERTY_ENUMERATOR) };
#undef ORVO_PROPERTY_ENUMERATOR

enum class PropertyValue : uint8_t { number, color, flag };
enum class PropertyHost : uint8_t { artboard, anyNode, shape, text, sizedShape, rectangle };
enum class PaintList : uint8_t { none, fills, strokes };
enum class PropertyRange : uint8_t { any, unit, nonNegative, positive };
enum class PropertyEffect : uint8_t { transform, node, paint, geometry, frame };

struct PropertyInfo {
    const char* name;
    PropertyValue value;
    PropertyHost host;
    PaintList paints;
    PropertyRange range;
    PropertyEffect effect;
};

#define ORVO_PROPERTY_INFO(name, value, host, paints, range, effect)                                         \
    PropertyInfo{#name,                                                                                      \
                 PropertyValue::value,                                                                       \
                 PropertyHost::host,                                                                         \
                 PaintList::paints,                                                                          \
                 PropertyRange::range,                                                                       \
                 PropertyEffect::effect},
inline constexpr PropertyInfo kPropertyInfo[] = {ORVO_ANIMATABLE_PROPERTIES(ORVO_PROPERTY_INFO)};
#undef ORVO_PROPERTY_INFO

inline constexpr size_t kPropertyCount = sizeof(kPropertyInfo) / sizeof(kPropertyInfo[0]);

// The row of a property; `property` must be one of the enumerators.
constexpr const PropertyInfo& propertyInfo(Property property) {
    return kPropertyInfo[static_cast<size_t>(property)];
}

constexpr bool isColorProperty(Property property) {
    return propertyInfo(property).value == PropertyValue::color;
}

struct Keyframe {
    float time = 0; // seconds
    // The property's value: a float, or a Color stored bit for bit for colour properties.
    float value = 0;
    Color color = 0;
    // How the value moves from this keyframe to the next.
    Interpolation interpolation = Interpolation::linear;
    // Cubic-bezier easing from (0,0) to (1,1) through (x1,y1) and (x2,y2), CSS-style.
    float x1 = 0.42f, y1 = 0, x2 = 0.58f, y2 = 1;
};

struct KeyedProperty {
    int32_t node = -1; // node index; ignored for artboard properties
    Property property = Property::x;
    uint32_t paintIndex = 0;
    std::vector<Keyframe> keyframes; // sorted by time, at least one
};

struct Animation {
    std::string name;
    float duration = 1; // seconds, > 0
    LoopMode loop = LoopMode::oneShot;
    std::vector<KeyedProperty> properties;
};

// ---------------------------------------------------------------------------------------------
// State machines

enum class InputKind : uint8_t { boolean, number, trigger };

struct Input {
    std::string name;
    InputKind kind = InputKind::boolean;
    float defaultValue = 0; // boolean: 0 or 1; trigger: ignored
};

enum class ConditionOp : uint8_t { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

// Boolean inputs compare as 0 / 1 with `equal` / `notEqual`; a trigger input holds when it was fired
// since the last advance (op and value ignored).
struct Condition {
    uint32_t input = 0;
    ConditionOp op = ConditionOp::equal;
    float value = 0;
};

struct Transition {
    uint32_t to = 0;                   // state index in the same layer
    std::vector<Condition> conditions; // all must hold; none: always
    float duration = 0;                // mix seconds
    // When >= 0 the transition may be taken only once the source animation has played this fraction
    // of its duration (in the current loop). Negative: no exit time.
    float exitTime = -1;
};

enum class StateKind : uint8_t { entry, any, exit, animation, blend1D, timeByNumber };

struct BlendEntry {
    float value = 0;        // input value at which this animation has full weight
    uint32_t animation = 0; // animation index in the artboard
};

struct State {
    StateKind kind = StateKind::animation;
    std::string name;
    uint32_t animation = 0; // animation, timeByNumber
    float speed = 1;        // animation, blend1D
    uint32_t input = 0;     // blend1D, timeByNumber: a number input
    // timeByNumber: animation time = input value x timeScale seconds, wrapped by the animation's loop
    // mode (one-shot clamps).
    float timeScale = 1;
    std::vector<BlendEntry> blend; // blend1D, sorted by value
    std::vector<Transition> transitions;
};

// Each layer starts in its entry state (exactly one per layer, index `entry`). The any state's
// transitions are checked from every state (at most one any state, index `any` or -1).
struct Layer {
    std::string name;
    std::vector<State> states;
    uint32_t entry = 0;
    int32_t any = -1;
};

struct StateMachine {
    std::string name;
    std::vector<Input> inputs;
    std::vector<Layer> layers; // applied in order, later layers over earlier ones
};

// ---------------------------------------------------------------------------------------------
// Artboards and files

struct Artboard {
    std::string name;
    float width = 0, height = 0;    // the frame, > 0
    float originX = 0, originY = 0; // fractions of the frame
    bool clip = true;
    std::vector<Node> nodes; // parents before children; drawn in this order
    std::vector<Animation> animations;
    std::vector<StateMachine> stateMachines; // the first is the default
};

struct File {
    std::vector<Artboard> artboards; // the first is the default
    // What the renderer derives from the file and keeps with it (outlines that no instance changes).
    // The file itself never changes; this is touched by the drawing thread only.
    mutable std::shared_ptr<void> rendererData;
};

// Whether a node of this kind and geometry carries `property` (an artboard property fits any node,
// since it ignores it). Paint indices are checked by paintCount.
inline bool propertyFits(Property property, const Node& node) {
    const bool shape = node.kind == NodeKind::shape;
    switch (propertyInfo(property).host) {
    case PropertyHost::artboard:
    case PropertyHost::anyNode:
        return true;
    case PropertyHost::shape:
        return shape;
    case PropertyHost::text:
        return node.kind == NodeKind::text;
    case PropertyHost::sizedShape:
        return shape && node.geometry.kind != GeometryKind::path;
    case PropertyHost::rectangle:
        return shape && node.geometry.kind == GeometryKind::rectangle;
    }
    return false;
}

// How many paints `paintIndex` may select among for `property` on `node` (0 when it takes none).
inline size_t paintCount(Property property, const Node& node) {
    switch (propertyInfo(property).paints) {
    case PaintList::fills:
        return node.fills.size();
    case PaintList::strokes:
        return node.strokes.size();
    case PaintList::none:
        return 0;
    }
    return 0;
}

} // namespace orvo::model
