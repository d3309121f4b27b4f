#pragma once

// A small valid model touching every table, for tests that break one rule at a time.

#include "runtime/model.hpp"

namespace orvo::testing {

// Nodes: 0 group "root"; 1 rectangle "box" (child of 0, one solid fill, one stroke); 2 path "line"
// (move, line, cubic, close); 3 text "label"; 4 ellipse "ball" with a linear gradient fill.
// Animations: 0 "move" (x of node 0), 1 "paint" (fill colour of node 1). State machine "logic":
// inputs 0 "flag" boolean, 1 "amount" number, 2 "poke" trigger; one layer with states
// 0 entry, 1 any, 2 animation, 3 blend1D, 4 timeByNumber, 5 exit.
inline model::File sampleFile() {
    using namespace orvo::model;
    File file;
    Artboard& a = file.artboards.emplace_back();
    a.name = "sample";
    a.width = 100;
    a.height = 50;
    a.originX = 0.5f;
    a.originY = 1;

    Node& root = a.nodes.emplace_back();
    root.name = "root";
    root.x = 10;

    Node& box = a.nodes.emplace_back();
    box.kind = NodeKind::shape;
    box.name = "box";
    box.parent = 0;
    box.geometry.kind = GeometryKind::rectangle;
    box.geometry.width = 20;
    box.geometry.height = 10;
    box.geometry.cornerRadius = 2;
    box.fills.emplace_back().paint.color = 0xFFFF0000;
    box.strokes.emplace_back().thickness = 2;

    Node& line = a.nodes.emplace_back();
    line.kind = NodeKind::shape;
    line.name = "line";
    line.geometry.path.verbs = {PathVerb::move, PathVerb::line, PathVerb::cubic, PathVerb::close};
    line.geometry.path.points = {{0, 0}, {10, 0}, {10, 5}, {5, 10}, {0, 10}};

    Node& label = a.nodes.emplace_back();
    label.kind = NodeKind::text;
    label.name = "label";
    label.textRun.text = "hi";

    Node& ball = a.nodes.emplace_back();
    ball.kind = NodeKind::shape;
    ball.name = "ball";
    ball.geometry.kind = GeometryKind::ellipse;
    ball.geometry.width = ball.geometry.height = 8;
    Paint& gradient = ball.fills.emplace_back().paint;
    gradient.kind = PaintKind::linearGradient;
    gradient.end = {8, 0};
    gradient.stops = {{0, 0xFF000000}, {1, 0xFFFFFFFF}};

    Animation& move = a.animations.emplace_back();
    move.name = "move";
    KeyedProperty& x = move.properties.emplace_back();
    x.node = 0;
    x.property = Property::x;
    x.keyframes = {{0, 0, 0, Interpolation::linear}, {1, 10, 0, Interpolation::cubic}};

    Animation& paint = a.animations.emplace_back();
    paint.name = "paint";
    paint.loop = LoopMode::loop;
    KeyedProperty& fill = paint.properties.emplace_back();
    fill.node = 1;
    fill.property = Property::fillColor;
    Keyframe red;
    red.color = 0xFFFF0000;
    fill.keyframes = {red};

    StateMachine& m = a.stateMachines.emplace_back();
    m.name = "logic";
    m.inputs = {
        {"flag", InputKind::boolean, 0}, {"amount", InputKind::number, 1}, {"poke", InputKind::trigger, 0}};
    Layer& layer = m.layers.emplace_back();
    layer.name = "main";
    layer.entry = 0;
    layer.any = 1;
    State entry;
    entry.kind = StateKind::entry;
    entry.transitions = {{2, {}, 0, -1}};
    State any;
    any.kind = StateKind::any;
    any.transitions = {{5, {{2, ConditionOp::equal, 0}}, 0, -1}};
    State play;
    play.name = "play";
    play.animation = 0;
    play.transitions = {{3, {{0, ConditionOp::equal, 1}, {1, ConditionOp::greater, 0.5f}}, 0.25f, 0.5f}};
    State blend;
    blend.kind = StateKind::blend1D;
    blend.name = "blend";
    blend.input = 1;
    blend.blend = {{0, 0}, {1, 1}};
    State dial;
    dial.kind = StateKind::timeByNumber;
    dial.name = "dial";
    dial.input = 1;
    dial.animation = 1;
    State exit;
    exit.kind = StateKind::exit;
    exit.name = "exit";
    layer.states = {entry, any, play, blend, dial, exit};
    return file;
}

} // namespace orvo::testing
