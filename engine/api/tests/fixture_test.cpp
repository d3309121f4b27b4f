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

std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(WENDO_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A loaded fixture with its default artboard (and machine, when it has one), released in order.
struct Loaded {
    explicit Loaded(const std::string& name) {
        const std::vector<uint8_t> bytes = readFixture(name);
        file = loadOrvoFile(bytes.data(), bytes.size());
        artboard = orvoFileArtboardDefault(file);
        machine = orvoArtboardStateMachineDefault(artboard);
    }
    ~Loaded() {
        deleteStateMachineInstance(machine);
        deleteArtboardInstance(artboard);
        deleteOrvoFile(file);
    }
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
    EXPECT_FLOAT_EQ(machine.node("dot").x, 10 + 44 * (0.25f * 1.5f / 0.5f)); // "run" at 0.375 s of 0.5

    fireTrigger(stateMachineInstanceTrigger(machine.machine, "hit"));
    stateMachineInstanceAdvance(machine.machine, 0.1f); // any -> dead; the flash layer starts too
    stateMachineInstanceAdvance(machine.machine, 0.1f);
    EXPECT_EQ(machine.node("dot").fillColors[0], 0xFF808080u); // half way from white to black
    EXPECT_NEAR(machine.node("dot").opacity, 0.8f, 1e-5);      // "die" at speed 2, mix over
    stateMachineInstanceAdvance(machine.machine, 0.4f);        // "die" done: exit ends the layer
    EXPECT_FLOAT_EQ(machine.node("dot").opacity, 1);           // nothing keys it any more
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
    EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{-100, -50, 100, 0}));

    const Handle interpolations = artboardAnimationNamed(animated.artboard, "interpolations");
    const Handle mover = artboardComponentNamed(animated.artboard, "mover");
    float m[6];
    animationInstanceAdvance(interpolations, 0.25f); // hold
    componentGetWorldTransform(mover, m);
    EXPECT_FLOAT_EQ(m[4], 0 - 100);
    animationInstanceAdvance(interpolations, 0.5f); // linear, half way from 10 to 20
    componentGetWorldTransform(mover, m);
    EXPECT_FLOAT_EQ(m[4], 15 - 100);

    const Handle once = artboardAnimationNamed(animated.artboard, "once");
    animationInstanceAdvance(once, 5); // one-shot: stays at its end
    componentGetWorldTransform(mover, m);
    EXPECT_NEAR(m[0], -1, 1e-5); // rotated 180 degrees
    EXPECT_NEAR(m[1], 0, 1e-5);

    EXPECT_TRUE(artboardSetText(animated.artboard, "label", "42"));
    EXPECT_EQ(animated.node("label").text, "42");
}

} // namespace
} // namespace orvo::api
