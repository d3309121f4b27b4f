// The source language: fixtures compile to exactly the packed bytes, defaults, unit conversions,
// animations, state machines and templates.

#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"
#include "model_compare.hpp"
#include "orvo_source.hpp"
#include "param_name.hpp"
#include "result_text.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace orvo::source {
namespace {

using namespace orvo::model;

// Returns an empty File when compilation fails, after recording the error text as a test failure.
// EXPECT is used because gtest's ASSERT macros only work in functions returning void. Callers then
// reach for artboards.at(0), which throws on the empty File and ends the test instead of reading
// past the vector.
model::File compile(const std::string& text) {
    CompileResult result = compileSource(text);
    EXPECT_EQ(wendo::testing::errorText(result), "");
    return result ? std::move(result).value() : model::File{};
}

// The bytes are copied into the string unchanged, with the length taken from the vector, so the
// compiler sees the file exactly as it is on disk.
std::string fixtureSource(const std::string& name) {
    std::vector<uint8_t> bytes =
        orvo::testing::readBytes(std::string(WENDO_FIXTURE_SOURCE_DIR) + "/" + name + ".json");
    return std::string(bytes.begin(), bytes.end());
}

// The parameter is the bare fixture name. It selects both the JSON source and the packed bytes it
// is compared with, so a new entry needs both under the same name.
class SourceFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SourceFixtureTest, CompilesToThePackedBytesAndRoundTrips) {
    File file = compile(fixtureSource(GetParam()));
    std::vector<uint8_t> bytes = format::writeFile(file);
    // An exact byte comparison: any change in what the writer emits, even one that reads back to
    // the same model, fails here until the packed fixtures match again.
    EXPECT_EQ(bytes, orvo::testing::fixtureBytes(GetParam()));
    format::LoadError error;
    // Reads back the bytes just written, not the stored fixture, so the round trip is still
    // checked when the comparison above has failed.
    auto read = format::readFile(bytes.data(), bytes.size(), &error);
    // Must stop the test, since the next line dereferences the pointer. The reader's reason for
    // refusing the data goes into the message.
    ASSERT_NE(read, nullptr) << format::describe(error);
    // firstDifference returns an empty string when the models agree; otherwise its text shows up
    // in the failure.
    EXPECT_EQ(orvo::testing::firstDifference(file, *read), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SourceFixtureTest,
                         ::testing::Values("shapes", "animations", "machine", "templates"),
                         [](const auto& testCase) { return wendo::testing::paramName(testCase.param); });

// The division is done in double and rounded to float once, which keeps the expected angles as
// close as a float allows.
constexpr float kRadiansPerDegree = float(std::numbers::pi / 180);

// Each node gives little more than the key that decides its kind: "rect" makes a shape, "text" a
// text run and "children" a group, even when the child list is empty. All other values checked
// below must come from the compiler.
TEST(Source, DefaultsForEverythingLeftOut) {
    File file = compile(R"({"artboards": [{"name": "a", "size": [10, 20], "nodes": [
        {"rect": {"width": 4, "height": 5}},
        {"text": "hi"},
        {"children": []}]}]})");
    const Artboard& a = file.artboards.at(0);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(a.originX, 0);
    EXPECT_EQ(a.originY, 0);
    EXPECT_TRUE(a.clip);
    // Guards the unchecked indexing that follows; a wrong count would otherwise read outside the
    // vector.
    ASSERT_EQ(a.nodes.size(), 3u);
    const Node& box = a.nodes[0];
    EXPECT_EQ(box.kind, NodeKind::shape);
    EXPECT_EQ(box.name, "");
    // Parents are indices into the artboard's flat node list, and -1 marks a node at the top
    // level.
    EXPECT_EQ(box.parent, -1);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.scaleX, 1);
    EXPECT_EQ(box.opacity, 1);
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.geometry.kind, GeometryKind::rectangle);
    EXPECT_EQ(box.geometry.x, 0);
    EXPECT_EQ(box.geometry.cornerRadius, 0);
    EXPECT_TRUE(box.fills.empty());
    EXPECT_TRUE(box.strokes.empty());
    const TextRun& run = a.nodes[1].textRun;
    EXPECT_EQ(a.nodes[1].kind, NodeKind::text);
    EXPECT_EQ(run.fontFamily, "Comic Neue");
    EXPECT_EQ(run.weight, 700);
    EXPECT_EQ(run.size, 24);
    EXPECT_EQ(run.color, 0xFF000000);
    EXPECT_EQ(run.align, TextAlign::center);
    EXPECT_FALSE(run.hasOutline);
    EXPECT_EQ(a.nodes[2].kind, NodeKind::group);
}

// Nodes are flattened with a parent ahead of its children, so the indices used below are g 0, e 1,
// p 2, r 3 and t 4. Inserting a node into the source shifts every index after it.
TEST(Source, UnitsAndShorthands) {
    File file =
        compile(R"({"artboards": [{"name": "a", "width": 10, "height": 20, "origin": [0.5, 1], "clip": false,
      "nodes": [
        {"name": "g", "rotation": 90, "scale": [2, 3], "children": [
          {"name": "e", "ellipse": [1, 2, 5], "fill": "#80112233", "stroke": "#112233"},
          {"name": "p", "polygon": {"rx": 4, "ry": 6, "sides": 7},
           "fill": {"linear": [0, 0, 10, 0], "stops": ["#FF0000", "#00FF00", "#0000FF"]}},
          {"name": "r", "ellipse": {"cx": 1, "rx": 2, "ry": 3},
           "fill": {"radial": [1, 2, 3], "stops": [[0, "#000000"], [0.3, "#FFFFFF"]]}}
        ]},
        {"name": "t", "text": "x", "weight": "bold", "outline": "#FFFFFF", "box": [1, 2, 3, 4]}
      ]}]})");
    const Artboard& a = file.artboards.at(0);
    EXPECT_EQ(a.originX, 0.5f);
    EXPECT_FALSE(a.clip);
    // Compared with gtest's few-ULP tolerance, because the compiler may convert degrees in a
    // different order of operations and round differently in the last bits.
    EXPECT_FLOAT_EQ(a.nodes[0].rotation, 90 * kRadiansPerDegree);
    EXPECT_EQ(a.nodes[0].scaleY, 3);
    const Node& e = a.nodes[1];
    EXPECT_EQ(e.parent, 0);
    EXPECT_EQ(e.geometry.kind, GeometryKind::ellipse);
    EXPECT_EQ(e.geometry.x, 1);
    // The three numbers are centre x, centre y and radius, while the model stores full extents:
    // radius 5 gives a width and height of 10.
    EXPECT_EQ(e.geometry.width, 10);
    EXPECT_EQ(e.geometry.height, 10);
    // Eight hex digits carry alpha first, so 80 is the alpha here. Six digits get an alpha of FF,
    // as the stroke on the next line shows.
    EXPECT_EQ(e.fills.at(0).paint.color, 0x80112233u);
    EXPECT_EQ(e.strokes.at(0).paint.color, 0xFF112233u);
    EXPECT_EQ(e.strokes[0].thickness, 1);
    const Node& p = a.nodes[2];
    EXPECT_EQ(p.geometry.sides, 7u);
    // The polygon's radii double in the same way: rx 4 becomes width 8 and ry 6 becomes height 12.
    EXPECT_EQ(p.geometry.width, 8);
    EXPECT_EQ(p.geometry.height, 12);
    const Paint& linear = p.fills.at(0).paint;
    EXPECT_EQ(linear.kind, PaintKind::linearGradient);
    ASSERT_EQ(linear.stops.size(), 3u);
    // Stops listed as plain colours are spread evenly: three of them land on 0, 0.5 and 1. The
    // radial fill below gives its positions explicitly instead.
    EXPECT_EQ(linear.stops[1].position, 0.5f);
    EXPECT_EQ(linear.end.x, 10);
    const Paint& radial = a.nodes[3].fills.at(0).paint;
    EXPECT_EQ(radial.kind, PaintKind::radialGradient);
    EXPECT_EQ(radial.start.y, 2);
    // Centre (1, 2) with radius 3 puts the end point at x = 1 + 3 = 4.
    EXPECT_EQ(radial.end.x, 4); // the radius lies along x
    EXPECT_EQ(radial.stops[1].position, 0.3f);
    const TextRun& t = a.nodes[4].textRun;
    EXPECT_EQ(t.weight, 700);
    EXPECT_TRUE(t.hasOutline);
    EXPECT_EQ(t.outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.outlineThickness, 1);
    EXPECT_EQ(t.boxHeight, 4);
}

// Covers the three ways to write a key: [time, value], [time, value, easing] and an object with
// named members. "ellipse.r" expands into a width and a height track, so the four entries for "e"
// give five properties, and the "frame" entry makes six. They are checked in source order.
TEST(Source, AnimationKeys) {
    File file = compile(R"({"artboards": [{"name": "a", "size": [10, 10],
      "nodes": [{"name": "e", "ellipse": [0, 0, 1], "fills": ["#000000", "#FFFFFF"]}],
      "animations": [{"name": "m", "easing": "easeOut", "keys": {"e": {
          "rotation": [[0, 0], [0.5, 180, "linear"], {"time": 2, "value": 90, "easing": [0.1, 0.2, 0.3, 0.4]}],
          "ellipse.r": [[0, 3]],
          "fillColor[1]": [[1, "#FF0000"]],
          "visible": [[0, false], [1, true]]}},
        "frame": {"height": [[0, 5]]}}]}]})");
    const Animation& m = file.artboards.at(0).animations.at(0);
    // With no duration given, the latest key over all tracks decides: rotation ends at 2, while
    // the others stop at 1 or earlier.
    EXPECT_EQ(m.duration, 2); // the last keyframe
    EXPECT_EQ(m.loop, LoopMode::oneShot);
    ASSERT_EQ(m.properties.size(), 6u);
    const KeyedProperty& rotation = m.properties[0];
    EXPECT_EQ(rotation.property, Property::rotation);
    EXPECT_EQ(rotation.node, 0);
    ASSERT_EQ(rotation.keyframes.size(), 3u);
    EXPECT_EQ(rotation.keyframes[0].interpolation, Interpolation::cubic); // the animation's easing
    EXPECT_EQ(rotation.keyframes[0].x1, 0);
    // easeOut is the CSS curve (0, 0, 0.58, 1), so x1 is 0 and x2 is 0.58.
    EXPECT_EQ(rotation.keyframes[0].x2, 0.58f);
    EXPECT_EQ(rotation.keyframes[1].interpolation, Interpolation::linear);
    // Key values are converted like static ones: 180 degrees is stored as pi radians.
    EXPECT_FLOAT_EQ(rotation.keyframes[1].value, float(std::numbers::pi));
    // Four numbers as an easing are x1, y1, x2, y2 in that order, which makes the last one y2.
    EXPECT_EQ(rotation.keyframes[2].y2, 0.4f);
    EXPECT_EQ(m.properties[1].property, Property::geometryWidth);
    // A keyed radius is doubled just as a static one is: 3 becomes a width of 6.
    EXPECT_EQ(m.properties[1].keyframes[0].value, 6);
    EXPECT_EQ(m.properties[2].property, Property::geometryHeight);
    EXPECT_EQ(m.properties[3].property, Property::fillColor);
    // The number in brackets picks the fill, counted from 0, so this track drives the second of
    // the node's two fills.
    EXPECT_EQ(m.properties[3].paintIndex, 1u);
    EXPECT_EQ(m.properties[3].keyframes[0].color, 0xFFFF0000u);
    // Colour keys use the color field and leave the numeric value at 0.
    EXPECT_EQ(m.properties[3].keyframes[0].value, 0);
    EXPECT_EQ(m.properties[4].property, Property::visible);
    EXPECT_EQ(m.properties[4].keyframes[1].value, 1);
    // Visibility switches at its key rather than blending, so it holds even though the animation
    // sets easeOut for keys without an easing of their own.
    EXPECT_EQ(m.properties[4].keyframes[0].interpolation, Interpolation::hold);
    EXPECT_EQ(m.properties[5].property, Property::artboardHeight);
    // Tracks under "frame" drive the artboard itself, so there is no node to index.
    EXPECT_EQ(m.properties[5].node, -1);
}

// The checks address inputs, states and transitions by position, so reordering or inserting any of
// them in the machine fixture means updating the numbers here.
TEST(Source, StateMachine) {
    File file = compile(fixtureSource("machine"));
    const Artboard& a = file.artboards.at(0);
    ASSERT_EQ(a.stateMachines.size(), 2u);
    const StateMachine& logic = a.stateMachines[0];
    ASSERT_EQ(logic.inputs.size(), 6u);
    EXPECT_EQ(logic.inputs[0].kind, InputKind::boolean);
    EXPECT_EQ(logic.inputs[1].defaultValue, 1);
    EXPECT_EQ(logic.inputs[3].kind, InputKind::number);
    EXPECT_EQ(logic.inputs[3].defaultValue, 2.5f);
    EXPECT_EQ(logic.inputs[4].kind, InputKind::trigger);
    ASSERT_EQ(logic.layers.size(), 2u);
    const Layer& body = logic.layers[0];
    EXPECT_EQ(body.entry, 0u);
    EXPECT_EQ(body.any, 1);
    ASSERT_EQ(body.states.size(), 7u); // entry, any, idle, move, dial, dead, gone
    // Entry and any take slots 0 and 1 in this layer, so the first state named in the source,
    // idle, is state 2.
    EXPECT_EQ(body.states[0].transitions.at(0).to, 2u);
    const State& idle = body.states[2];
    EXPECT_EQ(idle.name, "idle");
    ASSERT_EQ(idle.transitions.size(), 2u);
    EXPECT_EQ(idle.transitions[0].to, 3u);
    EXPECT_EQ(idle.transitions[0].duration, 0.25f);
    EXPECT_EQ(idle.transitions[0].exitTime, -1);
    const Condition& armedFalse = idle.transitions[1].conditions.at(0);
    EXPECT_EQ(armedFalse.input, 1u);
    EXPECT_EQ(armedFalse.op, ConditionOp::equal);
    // A test for a boolean being false is stored as "equal to 0"; there is no separate negation
    // operator on the condition.
    EXPECT_EQ(armedFalse.value, 0);
    EXPECT_EQ(idle.transitions[1].conditions.at(1).op, ConditionOp::notEqual);
    const State& move = body.states[3];
    EXPECT_EQ(move.kind, StateKind::blend1D);
    EXPECT_EQ(move.input, 2u);
    EXPECT_EQ(move.speed, 1.5f);
    ASSERT_EQ(move.blend.size(), 3u);
    EXPECT_EQ(move.blend[2].value, 1);
    EXPECT_EQ(move.blend[2].animation, 2u);
    EXPECT_EQ(move.transitions[0].conditions.at(0).value, 0); // "!walking"
    EXPECT_EQ(move.transitions[0].exitTime, 0.5f);
    const State& dial = body.states[4];
    EXPECT_EQ(dial.kind, StateKind::timeByNumber);
    EXPECT_EQ(dial.timeScale, 0.5f);
    // Gathers the operators of all of dial's transitions into one flat list. That checks their
    // order, but not which transition holds which condition.
    std::vector<ConditionOp> ops;
    for (const Transition& t : dial.transitions) {
        for (const Condition& c : t.conditions) {
            ops.push_back(c.op);
        }
    }
    EXPECT_EQ(
        ops, (std::vector<ConditionOp>{ConditionOp::less, ConditionOp::lessOrEqual, ConditionOp::greater,
                                       ConditionOp::greaterOrEqual, ConditionOp::equal, ConditionOp::equal}));
    EXPECT_EQ(body.states[6].kind, StateKind::exit);
    EXPECT_EQ(body.states[1].transitions.at(0).to, 5u); // any -> dead on "hit"
    EXPECT_EQ(body.states[1].transitions[0].conditions.at(0).input, 4u);
    const Layer& flash = logic.layers[1];
    // -1 means the layer has no any state, and then no slot is set aside for one.
    EXPECT_EQ(flash.any, -1);
    EXPECT_EQ(flash.states.size(), 3u);
    EXPECT_EQ(flash.states[2].speed, 1);
    const StateMachine& simple = a.stateMachines[1];
    ASSERT_EQ(simple.layers.size(), 1u);
    EXPECT_EQ(simple.layers[0].name, "");
    // Only entry comes ahead of the listed states here, so the first of them is 1, not 2 as in the
    // body layer.
    EXPECT_EQ(simple.layers[0].states[0].transitions.at(0).to, 1u); // the first listed state
}

// Returns the first node with the name, as a reference into the artboard, so the File must outlive
// it. An unknown name throws, which gtest reports as a failure of the running test.
const Node& named(const Artboard& a, const std::string& name) {
    for (const Node& n : a.nodes) {
        if (n.name == name) {
            return n;
        }
    }
    throw std::runtime_error("no node " + name);
}

// The artboards form a chain: zombieRed overrides zombie, and the third builds on zombieRed.
// Values that were not overridden must come through each step unchanged.
TEST(Source, TemplatesAndOverrides) {
    File file = compile(fixtureSource("templates"));
    ASSERT_EQ(file.artboards.size(), 3u);
    const Artboard& plain = file.artboards[0];
    const Artboard& red = file.artboards[1];
    const Artboard& big = file.artboards[2];
    EXPECT_EQ(plain.name, "zombie");
    EXPECT_EQ(plain.width, 120);
    EXPECT_EQ(plain.originY, 1);
    EXPECT_EQ(named(plain, "body").fills[0].paint.color, 0xFF558855u);
    EXPECT_EQ(plain.animations.size(), 1u);
    EXPECT_EQ(plain.stateMachines.size(), 1u);

    EXPECT_EQ(red.name, "zombieRed");
    // Overrides edit existing nodes and add none. Node indices therefore stay the same, which the
    // animation check further down relies on.
    EXPECT_EQ(red.nodes.size(), plain.nodes.size());
    EXPECT_EQ(named(red, "body").fills[0].paint.color, 0xFFAA3333u);
    EXPECT_EQ(named(red, "body").strokes[0].paint.color, 0xFF330000u);
    EXPECT_EQ(named(red, "body").strokes[0].thickness, 3); // only the colour changed
    EXPECT_EQ(named(red, "head").fills[0].paint.color, 0xFFCC4444u);
    EXPECT_EQ(named(red, "head").fills[1].paint.color, 0x20000000u); // null keeps it
    EXPECT_EQ(named(red, "head").fills[1].paint.blendMode, BlendMode::multiply);
    EXPECT_EQ(named(red, "head").scaleX, 1.2f);
    EXPECT_FLOAT_EQ(named(red, "arm").rotation, 20 * kRadiansPerDegree);
    EXPECT_FALSE(named(red, "arm").visible);
    EXPECT_EQ(named(red, "word").textRun.text, "BRAINS");
    EXPECT_EQ(named(red, "word").textRun.size, 24);
    EXPECT_EQ(named(red, "word").textRun.color, 0xFFFF0000u);
    // The inherited animation still points at the same index as in the plain artboard, so its
    // track drives the matching node of the copy.
    EXPECT_EQ(red.animations.at(0).properties.at(0).node, plain.animations.at(0).properties.at(0).node);

    // 120 * 1.5 = 180, the same factor as the root's scale below.
    EXPECT_EQ(big.width, 180);
    EXPECT_EQ(big.height, 300);
    EXPECT_EQ(named(big, "root").scaleX, 1.5f);
    EXPECT_EQ(named(big, "body").geometry.width, 50);
    EXPECT_EQ(named(big, "body").fills[0].paint.color, 0xFFAA3333u); // from zombieRed
    EXPECT_EQ(named(big, "word").textRun.text, "BRAINS");
}

} // namespace
} // namespace orvo::source
