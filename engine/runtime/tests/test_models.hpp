/*
 * Builds model values from short argument lists so that a test can state a whole artboard or state
 * machine in a few nested calls. Keys go into keyed properties, those into animations, and
 * conditions go into transitions, which go into states; artboard and fileOf wrap the result for an
 * instance to load. Links between the parts are plain indices that are not checked here, so the
 * lists must be in the order the indices assume.
 */
#pragma once

// Small models built in code for runtime and named-function tests.

#include "runtime/model.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvo::testing {

// A parent of -1 makes a top-level node. The x and y given here are the setup values that hold
// while nothing animates them.
inline model::Node group(std::string name, int32_t parent = -1, float x = 0, float y = 0) {
    model::Node node;
    node.kind = model::NodeKind::group;
    node.name = std::move(name);
    node.parent = parent;
    node.x = x;
    node.y = y;
    return node;
}

// The node gets exactly one fill and one stroke, so paint index 0 exists for both and index 1 for
// neither.
inline model::Node rectangle(std::string name, int32_t parent, float width, float height, model::Color fill) {
    model::Node node;
    node.kind = model::NodeKind::shape;
    node.name = std::move(name);
    node.parent = parent;
    node.geometry.kind = model::GeometryKind::rectangle;
    node.geometry.width = width;
    node.geometry.height = height;
    model::Fill f;
    f.paint.color = fill;
    node.fills.push_back(f);
    model::Stroke s;
    s.paint.color = 0xFF000000;
    s.thickness = 2;
    node.strokes.push_back(s);
    return node;
}

inline model::Node textRun(std::string name, std::string text, int32_t parent = -1) {
    model::Node node;
    node.kind = model::NodeKind::text;
    node.name = std::move(name);
    node.parent = parent;
    node.textRun.text = std::move(text);
    return node;
}

inline model::Keyframe key(float time, float value,
                           model::Interpolation interpolation = model::Interpolation::linear) {
    model::Keyframe k;
    k.time = time;
    k.value = value;
    k.interpolation = interpolation;
    return k;
}

// Sets only the colour; the number and the interpolation keep the model's defaults.
inline model::Keyframe colorKey(float time, model::Color color) {
    model::Keyframe k;
    k.time = time;
    k.color = color;
    return k;
}

// The paint index chooses among a node's fills or strokes and matters only for paint properties.
inline model::KeyedProperty keyed(int32_t node, model::Property property, std::vector<model::Keyframe> keys,
                                  uint32_t paintIndex = 0) {
    model::KeyedProperty p;
    p.node = node;
    p.property = property;
    p.paintIndex = paintIndex;
    p.keyframes = std::move(keys);
    return p;
}

inline model::Animation animation(std::string name, float duration, model::LoopMode loop,
                                  std::vector<model::KeyedProperty> properties) {
    model::Animation a;
    a.name = std::move(name);
    a.duration = duration;
    a.loop = loop;
    a.properties = std::move(properties);
    return a;
}

// An animation that holds `node`'s x at `value` (a recognisable pose per state).
inline model::Animation pose(std::string name, int32_t node, float value, float duration = 1,
                             model::LoopMode loop = model::LoopMode::loop) {
    // A single key at time 0 holds its value for the whole animation, so x does not depend on how
    // long the state has played.
    return animation(std::move(name), duration, loop, {keyed(node, model::Property::x, {key(0, value)})});
}

// An animation moving `node`'s x from 0 to `duration` linearly, so x reads the animation time.
inline model::Animation ramp(std::string name, int32_t node, float duration, model::LoopMode loop) {
    // With a duration of 2 the keys are (0, 0) and (2, 2), so 1.5 seconds in, x is 1.5.
    return animation(std::move(name), duration, loop,
                     {keyed(node, model::Property::x, {key(0, 0), key(duration, duration)})});
}

// Blend entries, the driving input and the time scale are not parameters; tests that need them set
// them on the returned state.
inline model::State state(model::StateKind kind, uint32_t animation = 0,
                          std::vector<model::Transition> transitions = {}) {
    model::State s;
    s.kind = kind;
    s.animation = animation;
    s.transitions = std::move(transitions);
    return s;
}

// By default the transition is immediate: no conditions, no mix time, and a negative exit time,
// which means none is required.
inline model::Transition transition(uint32_t to, std::vector<model::Condition> conditions = {},
                                    float duration = 0, float exitTime = -1) {
    model::Transition t;
    t.to = to;
    t.conditions = std::move(conditions);
    t.duration = duration;
    t.exitTime = exitTime;
    return t;
}

// The defaults suit a trigger, where only the input index matters.
inline model::Condition when(uint32_t input, model::ConditionOp op = model::ConditionOp::equal,
                             float value = 0) {
    return model::Condition{input, op, value};
}

inline model::Input input(std::string name, model::InputKind kind, float defaultValue = 0) {
    model::Input i;
    i.name = std::move(name);
    i.kind = kind;
    i.defaultValue = defaultValue;
    return i;
}

// The file becomes read-only once returned, so instances can share it.
inline std::shared_ptr<const model::File> fileOf(std::vector<model::Artboard> artboards) {
    auto file = std::make_shared<model::File>();
    file->artboards = std::move(artboards);
    return file;
}

inline model::Artboard artboard(std::string name, float width, float height,
                                std::vector<model::Node> nodes = {}) {
    model::Artboard a;
    a.name = std::move(name);
    a.width = width;
    a.height = height;
    a.nodes = std::move(nodes);
    return a;
}

} // namespace orvo::testing
