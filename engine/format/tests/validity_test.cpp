// Semantic rules: each case breaks one rule of a valid model, writes it and expects the reader to
// refuse it with exactly that reason. validate() must agree with the reader.

#include "format/format_tags.hpp"
#include "format/model_validation.hpp"
#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"
#include "sample_model.hpp"
#include "param_name.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace orvo::format {
namespace {

using namespace orvo::model;

// One broken rule. The name labels the test, breakIt changes the first artboard of a sample model,
// and expected is the reason that both validate() and the reader must give.
struct Case {
    const char* name;
    std::function<void(Artboard&)> breakIt;
    LoadError expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The index follows the order in sampleFile: 0 group, 1 rectangle, 2 path, 3 text, 4 ellipse.
// Inserting a node there shifts what the cases below break.
Node& node(Artboard& a, size_t i) {
    return a.nodes[i];
}
Layer& layer(Artboard& a) {
    return a.stateMachines[0].layers[0];
}
// States of the sample's only layer: 0 entry, 1 any, 2 animation, 3 blend1D, 4 timeByNumber, 5
// exit.
State& state(Artboard& a, size_t i) {
    return layer(a).states[i];
}
// The x track of node 0 in the animation "move", with keyframes at times 0 and 1. Cases that need
// another property or node retarget this track.
KeyedProperty& keyed(Artboard& a) {
    return a.animations[0].properties[0];
}

// Validation reports the first rule broken, so a change should break just the rule it names; if it
// also broke one that is checked earlier, the case would fail with that other reason. Indices one
// past the end are chosen against the sample's sizes: 5 nodes, 2 animations, 3 inputs and 6
// states.
const Case kCases[] = {
    {"nan node x", [](Artboard& a) { node(a, 0).x = kNaN; }, LoadError::nonFiniteNumber},
    {"infinite artboard origin", [](Artboard& a) { a.originX = kInf; }, LoadError::nonFiniteNumber},
    {"nan path point", [](Artboard& a) { node(a, 2).geometry.path.points[1].y = kNaN; },
     LoadError::nonFiniteNumber},
    {"nan keyframe value", [](Artboard& a) { keyed(a).keyframes[0].value = kNaN; },
     LoadError::nonFiniteNumber},
    {"infinite exit time", [](Artboard& a) { state(a, 2).transitions[0].exitTime = -kInf; },
     LoadError::nonFiniteNumber},
    {"zero width", [](Artboard& a) { a.width = 0; }, LoadError::badFrameSize},
    {"negative height", [](Artboard& a) { a.height = -1; }, LoadError::badFrameSize},
    {"parent is itself", [](Artboard& a) { node(a, 1).parent = 1; }, LoadError::badParent},
    {"parent is later", [](Artboard& a) { node(a, 1).parent = 3; }, LoadError::badParent},
    {"parent below -1", [](Artboard& a) { node(a, 1).parent = -2; }, LoadError::badParent},
    {"path points missing", [](Artboard& a) { node(a, 2).geometry.path.points.pop_back(); },
     LoadError::pathPointCountMismatch},
    {"path starts with a line", [](Artboard& a) { node(a, 2).geometry.path.verbs[0] = PathVerb::line; },
     LoadError::pathMustStartWithMove},
    {"polygon with two sides",
     [](Artboard& a) {
         // The sample has no polygon, so its ellipse is turned into one before the side count is
         // set.
         node(a, 4).geometry.kind = GeometryKind::polygon;
         node(a, 4).geometry.sides = 2;
     },
     LoadError::badPolygonSides},
    {"polygon with too many sides",
     [](Artboard& a) {
         node(a, 4).geometry.kind = GeometryKind::polygon;
         node(a, 4).geometry.sides = 1025;
     },
     LoadError::badPolygonSides},
    {"gradient with one stop", [](Artboard& a) { node(a, 4).fills[0].paint.stops.pop_back(); },
     LoadError::tooFewGradientStops},
    {"gradient stops unsorted",
     [](Artboard& a) {
         // Both positions stay within 0 to 1, so only their order is wrong: 0.5 comes before 0.25.
         node(a, 4).fills[0].paint.stops[0].position = 0.5f,
                 node(a, 4).fills[0].paint.stops[1].position = 0.25f;
     },
     LoadError::badGradientStops},
    {"gradient stop past 1", [](Artboard& a) { node(a, 4).fills[0].paint.stops[1].position = 1.5f; },
     LoadError::badGradientStops},
    {"negative stroke", [](Artboard& a) { node(a, 1).strokes[0].thickness = -1; },
     LoadError::negativeThickness},
    {"negative outline", [](Artboard& a) { node(a, 3).textRun.outlineThickness = -1; },
     LoadError::negativeThickness},
    {"zero font size", [](Artboard& a) { node(a, 3).textRun.size = 0; }, LoadError::badFontSize},
    {"font weight 0", [](Artboard& a) { node(a, 3).textRun.weight = 0; }, LoadError::badFontWeight},
    {"font weight 1001", [](Artboard& a) { node(a, 3).textRun.weight = 1001; }, LoadError::badFontWeight},
    {"zero duration", [](Artboard& a) { a.animations[0].duration = 0; }, LoadError::badDuration},
    {"keyed node missing", [](Artboard& a) { keyed(a).node = 5; }, LoadError::nodeIndexOutOfRange},
    {"keyed node negative", [](Artboard& a) { keyed(a).node = -1; }, LoadError::nodeIndexOutOfRange},
    {"fill colour of a group", [](Artboard& a) { a.animations[1].properties[0].node = 0; },
     LoadError::propertyNotForNode},
    {"text colour of a shape",
     [](Artboard& a) {
         // Node 1 is the rectangle, which has no text run. The resize keeps only the first
         // keyframe, at time 0.
         keyed(a).node = 1, keyed(a).property = Property::textColor, keyed(a).keyframes.resize(1);
     },
     LoadError::propertyNotForNode},
    {"corner radius of an ellipse",
     [](Artboard& a) { keyed(a).node = 4, keyed(a).property = Property::cornerRadius; },
     LoadError::propertyNotForNode},
    {"geometry width of a path",
     [](Artboard& a) { keyed(a).node = 2, keyed(a).property = Property::geometryWidth; },
     LoadError::propertyNotForNode},
    {"second fill missing", [](Artboard& a) { a.animations[1].properties[0].paintIndex = 1; },
     LoadError::paintIndexOutOfRange},
    {"stroke thickness of stroke 1",
     [](Artboard& a) {
         // The box has a single stroke, so index 1 is the first one out of range.
         keyed(a).node = 1, keyed(a).property = Property::strokeThickness, keyed(a).paintIndex = 1;
     },
     LoadError::paintIndexOutOfRange},
    {"no keyframes", [](Artboard& a) { keyed(a).keyframes.clear(); }, LoadError::noKeyframes},
    {"keyframes unsorted", [](Artboard& a) { keyed(a).keyframes[0].time = 2; }, LoadError::keyframesUnsorted},
    {"negative keyframe time", [](Artboard& a) { keyed(a).keyframes[0].time = -0.5f; },
     LoadError::keyframesUnsorted},
    {"cubic x outside 0..1", [](Artboard& a) { keyed(a).keyframes[1].x2 = 1.5f; }, LoadError::badEasing},
    {"frame size keyed to zero",
     [](Artboard& a) {
         // A keyed frame size must obey the same rule as the artboard's own width. One keyframe is
         // enough to break it: the second still holds 10.
         keyed(a).property = Property::artboardWidth;
         keyed(a).keyframes[0].value = 0;
     },
     LoadError::badFrameSize},
    {"boolean default 2", [](Artboard& a) { a.stateMachines[0].inputs[0].defaultValue = 2; },
     LoadError::badInputDefault},
    {"no entry state", [](Artboard& a) { state(a, 0).kind = StateKind::exit; }, LoadError::noEntryState},
    {"two entry states", [](Artboard& a) { state(a, 5).kind = StateKind::entry; },
     LoadError::multipleEntryStates},
    {"two any states", [](Artboard& a) { state(a, 5).kind = StateKind::any; }, LoadError::multipleAnyStates},
    {"state animation missing", [](Artboard& a) { state(a, 2).animation = 2; },
     LoadError::animationIndexOutOfRange},
    {"blend animation missing", [](Artboard& a) { state(a, 3).blend[1].animation = 7; },
     LoadError::animationIndexOutOfRange},
    {"blend input missing", [](Artboard& a) { state(a, 3).input = 3; }, LoadError::inputIndexOutOfRange},
    {"condition input missing", [](Artboard& a) { state(a, 2).transitions[0].conditions[0].input = 3; },
     LoadError::inputIndexOutOfRange},
    {"blend by a boolean", [](Artboard& a) { state(a, 3).input = 0; }, LoadError::inputKindMismatch},
    {"time by a trigger", [](Artboard& a) { state(a, 4).input = 2; }, LoadError::inputKindMismatch},
    {"blend without entries", [](Artboard& a) { state(a, 3).blend.clear(); }, LoadError::emptyBlendState},
    {"blend values equal", [](Artboard& a) { state(a, 3).blend[1].value = 0; }, LoadError::blendUnsorted},
    {"transition past the states", [](Artboard& a) { state(a, 2).transitions[0].to = 6; },
     LoadError::stateIndexOutOfRange},
    {"transition to entry", [](Artboard& a) { state(a, 2).transitions[0].to = 0; },
     LoadError::badTransitionTarget},
    {"transition to any", [](Artboard& a) { state(a, 2).transitions[0].to = 1; },
     LoadError::badTransitionTarget},
    {"boolean compared with <",
     [](Artboard& a) { state(a, 2).transitions[0].conditions[0].op = ConditionOp::less; },
     LoadError::badConditionOp},
    {"boolean compared with 3", [](Artboard& a) { state(a, 2).transitions[0].conditions[0].value = 3; },
     LoadError::badConditionOp},
    {"negative mix", [](Artboard& a) { state(a, 2).transitions[0].duration = -1; },
     LoadError::badMixDuration},
};

class ValidityTest : public ::testing::TestWithParam<Case> {};

TEST_P(ValidityTest, ReaderRefusesWithTheReason) {
    // Built anew for each case, so no change carries over into the next one.
    File file = orvo::testing::sampleFile();
    GetParam().breakIt(file.artboards[0]);
    // Comparing names instead of enum values makes a failure show both reasons as words. This
    // relies on the names being distinct, which EveryReasonHasItsOwnNameAndText checks.
    EXPECT_STREQ(name(validate(file)), name(GetParam().expected));
    // The writer does not validate, which is what lets the broken model reach the reader as bytes.
    std::vector<uint8_t> bytes = writeFile(file);
    // Starts as none, so the last check fails if the reader refuses the file without setting a
    // reason.
    LoadError error = LoadError::none;
    EXPECT_EQ(readFile(bytes.data(), bytes.size(), &error), nullptr);
    EXPECT_STREQ(name(error), name(GetParam().expected));
}

// GoogleTest allows only letters, digits and underscores in test names, while the case names hold
// spaces and signs such as "<", hence paramName.
INSTANTIATE_TEST_SUITE_P(Rules, ValidityTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return wendo::testing::paramName(testCase.param.name); });

// The baseline for the cases above: if the sample itself broke a rule, a case could be refused for
// that rule and not for its own change.
TEST(Validity, SampleModelIsValid) {
    File file = orvo::testing::sampleFile();
    EXPECT_EQ(validate(file), LoadError::none);
    std::vector<uint8_t> bytes = writeFile(file);
    EXPECT_NE(readFile(bytes.data(), bytes.size()), nullptr);
}

// Exactly the depth limit loads; one more does not. The chain is linear, so it also shows the
// reader needs no recursion for deep trees.
TEST(Validity, NodeDepthLimit) {
    for (uint32_t depth : {kMaxNodeDepth, kMaxNodeDepth + 1}) {
        File file = orvo::testing::sampleFile();
        Artboard& a = file.artboards[0];
        // Keyed properties point at the sample's nodes by index and states point at its
        // animations, so both go before the nodes are replaced; otherwise a stale reference could
        // be reported in place of the depth.
        a.animations.clear();
        a.stateMachines.clear();
        a.nodes.clear();
        for (uint32_t i = 0; i < depth; ++i) {
            // The first node gets parent -1, a root, and each later one the node just before it.
            // Three nodes get -1, 0, 1, a chain three deep, so the node count equals the depth.
            a.nodes.emplace_back().parent = int32_t(i) - 1;
        }
        std::vector<uint8_t> bytes = writeFile(file);
        LoadError error = LoadError::none;
        // Only the success is kept; the model is released at the end of this statement.
        const bool loaded = readFile(bytes.data(), bytes.size(), &error) != nullptr;
        EXPECT_EQ(loaded, depth <= kMaxNodeDepth) << "depth " << depth;
        // The reason is checked in both rounds: none at the limit and nodeTreeTooDeep one past it,
        // so a refusal for some other rule does not pass.
        EXPECT_STREQ(name(error), name(depth > kMaxNodeDepth ? LoadError::nodeTreeTooDeep : LoadError::none))
            << "depth " << depth;
    }
}

TEST(Validity, EveryReasonHasItsOwnNameAndText) {
    std::set<std::string> names, texts;
    // Walks the enum by number from 0, so it needs values without gaps. A reason declared after
    // badMixDuration is not covered until this bound moves.
    for (int i = 0; i <= int(LoadError::badMixDuration); ++i) {
        LoadError e = LoadError(i);
        // The insert reports false when an equal string is already in the set, which is how a name
        // given to two reasons shows up. The sets hold std::string, so the characters are
        // compared, not the pointers.
        EXPECT_TRUE(names.insert(name(e)).second) << name(e);
        EXPECT_TRUE(texts.insert(describe(e)).second) << describe(e);
    }
    // A number with no reason of its own must still give a readable text.
    EXPECT_STREQ(describe(LoadError(250)), "unknown load error");
}

} // namespace
} // namespace orvo::format
