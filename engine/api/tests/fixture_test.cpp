// Packed fixtures (engine/format/tests/fixtures, compiled by orvo-pack) loaded through
// "loadOrvoFile" and run through the named functions.

#include "api/engine_state.hpp"
#include "api/orvo_api.hpp"
#include "runtime/artboard_instance.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace orvo::api {
namespace {

// Binary mode and stream buffer iterators keep each byte as it is, whitespace included. A file
// that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(WENDO_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A loaded fixture with its default artboard (and machine, when it has one), released in order.
struct Loaded {
    // Each step takes the handle made by the one before, and a 0 passes down the chain, so
    // checking the last handle needed covers the earlier ones. A file without state machines
    // leaves only machine at 0.
    explicit Loaded(const std::string& name) {
        const std::vector<uint8_t> bytes = readFixture(name);
        file = loadOrvoFile(bytes.data(), bytes.size());
        artboard = orvoFileArtboardDefault(file);
        machine = orvoArtboardStateMachineDefault(artboard);
    }
    // A machine of 0 is ignored without a report. Pass a Loaded by reference, as play does: a copy
    // would release the same handles a second time.
    ~Loaded() {
        deleteStateMachineInstance(machine);
        deleteArtboardInstance(artboard);
        deleteOrvoFile(file);
    }
    // The reference points into the live instance, so it shows the values after the latest
    // advance. The name must exist in the fixture, because the index found is used as it comes.
    const runtime::NodeState& node(const char* name) const {
        const runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "test");
        return instance->node(static_cast<size_t>(instance->findNode(name)));
    }
    Handle file = 0, artboard = 0, machine = 0;
};

TEST(Fixtures, MachineInputsAndStates) {
    Loaded machine("machine.orvo");
    ASSERT_NE(machine.file, 0u);
    ASSERT_NE(machine.machine, 0u);
    struct Lookup {
        Handle (*find)(Handle, const char*);
        const char* name;
        bool found;
    };
    // The last two rows must find nothing. "walking" is in the file as a boolean, so asking for it
    // as a number gives 0: findInput matches name and kind together.
    const Lookup lookups[] = {
        {stateMachineInstanceBoolean, "walking", true}, {stateMachineInstanceBoolean, "armed", true},
        {stateMachineInstanceNumber, "speed", true},    {stateMachineInstanceNumber, "level", true},
        {stateMachineInstanceTrigger, "hit", true},     {stateMachineInstanceTrigger, "reset", true},
        {stateMachineInstanceNumber, "walking", false}, {stateMachineInstanceBoolean, "go", false},
    };
    for (const Lookup& l : lookups) {
        EXPECT_EQ(l.find(machine.machine, l.name) != 0, l.found) << l.name;
    }
    EXPECT_EQ(getNumberValue(stateMachineInstanceNumber(machine.machine, "level")), 2.5f);

    stateMachineInstanceAdvance(machine.machine, 0);
    EXPECT_FLOAT_EQ(machine.node("dot").y, 32); // idle at its start
    setBooleanValue(stateMachineInstanceBoolean(machine.machine, "walking"), true);
    const Handle speed = stateMachineInstanceNumber(machine.machine, "speed");
    setNumberValue(speed, 1);
    stateMachineInstanceAdvance(machine.machine, 0.1f); // into "move", mixing over 0.25 s
    stateMachineInstanceAdvance(machine.machine, 0.25f);
    // The step that enters a state adds nothing to that state's time, so only the 0.25 s counts:
    // at speed 1.5 it plays 0.375 s, which is 0.75 of the 0.5 s animation, and x is 10 + 44 * 0.75
    // = 43. The mix is over by then, so none of the idle pose remains in x.
    EXPECT_FLOAT_EQ(machine.node("dot").x, 10 + 44 * (0.25f * 1.5f / 0.5f)); // "run" at 0.375 s of 0.5

    fireTrigger(stateMachineInstanceTrigger(machine.machine, "hit"));
    stateMachineInstanceAdvance(machine.machine, 0.1f); // any -> dead; the flash layer starts too
    stateMachineInstanceAdvance(machine.machine, 0.1f);
    // Half of 255 is 127.5, which rounds up to 128 (0x80) in each colour channel, while alpha
    // stays 0xFF.
    EXPECT_EQ(machine.node("dot").fillColors[0], 0xFF808080u); // half way from white to black
    // Again the entering step adds no time: the second 0.1 s at speed 2 puts "die" at 0.2 s, and
    // the 0.4 s below adds 0.8 s, which brings it to its end at 1 s.
    EXPECT_NEAR(machine.node("dot").opacity, 0.8f, 1e-5);      // "die" at speed 2, mix over
    stateMachineInstanceAdvance(machine.machine, 0.4f);        // "die" done: exit ends the layer
    EXPECT_FLOAT_EQ(machine.node("dot").opacity, 1);           // nothing keys it any more
}

// What a reader of an instance sees: every node's values and derived state, and the frame.
std::vector<float> snapshot(Handle artboard) {
    // One flat list lets two states be compared with ==, so floats must match exactly, without
    // tolerance. textVersion is not in the list: snapshots can be equal while it differs, and the
    // text reset test depends on that.
    const runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "test");
    std::vector<float> out;
    const runtime::Bounds b = instance->bounds();
    const runtime::Mat2D& r = instance->renderTransform();
    out.insert(out.end(), {b.minX, b.minY, b.maxX, b.maxY, r.xx, r.xy, r.yx, r.yy, r.tx, r.ty});
    for (size_t i = 0; i < instance->nodeCount(); ++i) {
        const runtime::NodeState& n = instance->node(i);
        out.insert(out.end(), {n.x,
                               n.y,
                               n.rotation,
                               n.scaleX,
                               n.scaleY,
                               n.opacity,
                               float(n.visible),
                               n.geometryX,
                               n.geometryY,
                               n.geometryWidth,
                               n.geometryHeight,
                               n.cornerRadius,
                               n.world.xx,
                               n.world.xy,
                               n.world.yx,
                               n.world.yy,
                               n.world.tx,
                               n.world.ty,
                               n.worldOpacity,
                               float(n.shown),
                               float(n.textColor)});
        for (model::Color c : n.fillColors) {
            out.push_back(float(c));
        }
        out.insert(out.end(), n.text.begin(), n.text.end());
    }
    return out;
}

// Drives a machine through inputs, a trigger, a mix and the exit state, and changes the artboard
// the ways the named functions can; returns a snapshot after every step.
std::vector<std::vector<float>> play(const Loaded& loaded) {
    // Works only with the inputs and the "dot" node of machine.orvo. On a machine that has played
    // before, these lookups return the handles it already has, so a second run also shows whether
    // a reset cleared the values behind them.
    std::vector<std::vector<float>> steps;
    const Handle walking = stateMachineInstanceBoolean(loaded.machine, "walking");
    const Handle speed = stateMachineInstanceNumber(loaded.machine, "speed");
    const Handle hit = stateMachineInstanceTrigger(loaded.machine, "hit");
    stateMachineInstanceAdvance(loaded.machine, 0);
    steps.push_back(snapshot(loaded.artboard));
    setBooleanValue(walking, true);
    setNumberValue(speed, 1);
    // The second 0.1 s stops inside the 0.25 s mix and the last step takes it past its end, so
    // both a blended and a settled pose are recorded.
    for (float seconds : {0.1f, 0.1f, 0.25f}) {
        stateMachineInstanceAdvance(loaded.machine, seconds);
        steps.push_back(snapshot(loaded.artboard));
    }
    fireTrigger(hit);
    for (float seconds : {0.1f, 0.1f, 0.4f, 0.1f}) {
        stateMachineInstanceAdvance(loaded.machine, seconds);
        steps.push_back(snapshot(loaded.artboard));
    }
    // These come after the last advance, because an advance in which an animation writes the
    // node's x, y, rotation or scale would drop the pinned transform. They also leave the artboard
    // changed, which gives a later reset more to undo than animated values.
    artboardSetFrameOrigin(loaded.artboard, false);
    artboardSetRenderTransform(loaded.artboard, 2, 0, 0, 2, 5, 7);
    componentSetWorldTransform(artboardComponentNamed(loaded.artboard, "dot"), 1, 0, 0, 1, 3, 4);
    steps.push_back(snapshot(loaded.artboard));
    return steps;
}

TEST(Fixtures, AResetMachineAndArtboardPlayLikeNewOnes) {
    Loaded reused("machine.orvo");
    ASSERT_NE(reused.machine, 0u);
    const std::vector<float> initial = snapshot(reused.artboard);
    const auto first = play(reused);
    stateMachineInstanceReset(reused.machine);
    EXPECT_EQ(snapshot(reused.artboard), initial);
    // Anything left from the first run would show here. If walking were still true, for example,
    // the steps before it is set could already differ.
    const auto again = play(reused);

    Loaded fresh("machine.orvo");
    EXPECT_EQ(again, play(fresh));
    EXPECT_EQ(again, first);
}

TEST(Fixtures, AResetArtboardShowsItsModelTextAgain) {
    const std::vector<uint8_t> bytes = readFixture("shapes.orvo");
    const Handle file = loadOrvoFile(bytes.data(), bytes.size());
    const Handle artboard = orvoFileArtboardDefault(file);
    runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "test");
    ASSERT_NE(instance, nullptr);
    const std::vector<float> initial = snapshot(artboard);
    const size_t note = static_cast<size_t>(instance->findNode("note"));
    const uint32_t version = instance->node(note).textVersion;
    ASSERT_TRUE(artboardSetText(artboard, "note", "a much longer text than the model's"));
    // The named reset takes a machine handle, so the artboard is reset directly, through a pointer
    // that must not be used after deleteArtboardInstance.
    instance->reset();
    EXPECT_EQ(snapshot(artboard), initial);
    // The renderer's layout of the changed text must not be taken for the model's.
    EXPECT_NE(instance->node(note).textVersion, version);
    deleteArtboardInstance(artboard);
    deleteOrvoFile(file);
}

TEST(Fixtures, AnimationsThroughNamedFunctions) {
    Loaded animated("animations.orvo");
    ASSERT_NE(animated.artboard, 0u);
    EXPECT_EQ(animated.machine, 0u); // no state machines
    EXPECT_TRUE(artboardSetFrameOrigin(animated.artboard, false));

    const Handle grow = artboardAnimationNamed(animated.artboard, "grow");
    ASSERT_NE(grow, 0u);
    animationInstanceAdvance(grow, 1);
    float b[4];
    artboardBounds(animated.artboard, b);
    // The box is 200 wide and 50 high, with the origin at half its width and on its bottom edge,
    // so x runs from -100 to 100 and y from -50 to 0. The x values checked below are shifted by
    // the same 100.
    EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{-100, -50, 100, 0}));

    const Handle interpolations = artboardAnimationNamed(animated.artboard, "interpolations");
    const Handle mover = artboardComponentNamed(animated.artboard, "mover");
    float m[6];
    animationInstanceAdvance(interpolations, 0.25f); // hold
    componentGetWorldTransform(mover, m);
    EXPECT_FLOAT_EQ(m[4], 0 - 100);
    // Advances add up, so this one puts the animation at 0.25 + 0.5 = 0.75 s.
    animationInstanceAdvance(interpolations, 0.5f); // linear, half way from 10 to 20
    componentGetWorldTransform(mover, m);
    EXPECT_FLOAT_EQ(m[4], 15 - 100);

    const Handle once = artboardAnimationNamed(animated.artboard, "once");
    animationInstanceAdvance(once, 5); // one-shot: stays at its end
    componentGetWorldTransform(mover, m);
    // These two hold the cosine and sine of the angle. A float can't hold pi exactly, so the sine
    // only comes near 0 and needs the tolerance.
    EXPECT_NEAR(m[0], -1, 1e-5); // rotated 180 degrees
    EXPECT_NEAR(m[1], 0, 1e-5);

    EXPECT_TRUE(artboardSetText(animated.artboard, "label", "42"));
    EXPECT_EQ(animated.node("label").text, "42");
}

} // namespace
} // namespace orvo::api
