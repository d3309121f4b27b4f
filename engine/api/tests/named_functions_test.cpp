/*
 * Exercises the handle-based API from file to artboard instance to state machine instance. Failed
 * lookups are expected to give the handle 0. Where movement is tested, inputs are set first, the
 * machine is advanced, and only then is a component's transform read. Artboard and machine handles
 * are released by the code that obtained them, machine before artboard before file, while input
 * and component handles are never released here.
 */
#include "api/engine_state.hpp"
#include "api/orvo_api.hpp"
#include "api_test_models.hpp"
#include "format/load_error.hpp"
#include "format/orvo_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::api {
namespace {

using orvo::testing::heroFile;

// A file with one hero artboard and its machine, released in the game's order.
struct Hero {
    // Each handle is obtained from the one before it, so these steps cannot be reordered.
    Hero() {
        file = addFile(heroFile());
        artboard = orvoFileArtboardNamed(file, "hero");
        machine = orvoArtboardStateMachineDefault(artboard);
    }
    // Runs for whatever the handles hold at the end of the test. A test that releases one of them
    // itself must set it to 0 first, or it would be released twice.
    ~Hero() {
        deleteStateMachineInstance(machine);
        deleteArtboardInstance(artboard);
        deleteOrvoFile(file);
    }
    Handle file = 0, artboard = 0, machine = 0;
};

std::vector<float> boundsOf(Handle artboard) {
    std::vector<float> b(4);
    artboardBounds(artboard, b.data());
    return b;
}

TEST(NamedFunctions, LookupsGiveNewInstancesOrNull) {
    Hero hero;
    // Fatal checks, because the lookups below mean nothing without a working artboard and machine.
    ASSERT_NE(hero.artboard, 0u);
    ASSERT_NE(hero.machine, 0u);
    EXPECT_EQ(orvoFileArtboardNamed(hero.file, "missing"), 0u);
    EXPECT_EQ(orvoFileArtboardNamed(hero.file, nullptr), 0u);
    EXPECT_EQ(artboardAnimationNamed(hero.artboard, "missing"), 0u);
    EXPECT_EQ(artboardComponentNamed(hero.artboard, "missing"), 0u);
    EXPECT_EQ(stateMachineInstanceBoolean(hero.machine, "aim"), 0u); // a number, not a boolean
    EXPECT_EQ(stateMachineInstanceTrigger(hero.machine, "missing"), 0u);
    EXPECT_NE(stateMachineInstanceTrigger(hero.machine, "fire"), 0u);
    const Handle rock = orvoFileArtboardNamed(hero.file, "rock");
    EXPECT_NE(rock, 0u);
    EXPECT_EQ(orvoArtboardStateMachineDefault(rock), 0u); // no state machines
    const Handle first = orvoFileArtboardDefault(hero.file);
    // Both handles come from the same artboard, yet they must differ: a lookup makes a new
    // instance instead of returning an existing one. That is why first and rock are deleted
    // separately below.
    EXPECT_NE(first, hero.artboard);
    EXPECT_EQ(boundsOf(first), boundsOf(hero.artboard)); // the default is the first artboard, "hero"
    deleteArtboardInstance(first);
    deleteArtboardInstance(rock);
}

TEST(NamedFunctions, TwoInstancesOfOneArtboardAreIndependent) {
    Hero a;
    const Handle other = orvoFileArtboardNamed(a.file, "hero");
    const Handle otherMachine = orvoArtboardStateMachineDefault(other);
    EXPECT_TRUE(artboardSetFrameOrigin(a.artboard, false));
    EXPECT_TRUE(artboardSetText(a.artboard, "Bubble", "Easy peasy..."));
    // The input only takes effect in the next advance, which enters "walk" at its time 0. The 0.25
    // seconds therefore do not show in the x read below.
    setBooleanValue(stateMachineInstanceBoolean(a.machine, "Bubble"), true);
    stateMachineInstanceAdvance(a.machine, 0.25f);
    stateMachineInstanceAdvance(otherMachine, 0.25f);
    // Six floats per transform; elements 4 and 5 are the x and y translation.
    float moved[6], still[6];
    componentGetWorldTransform(artboardComponentNamed(a.artboard, "body"), moved);
    componentGetWorldTransform(artboardComponentNamed(other, "body"), still);
    EXPECT_FLOAT_EQ(moved[4], 0.0f - 100); // walking: x = time 0 (entered this advance), shifted
    EXPECT_FLOAT_EQ(still[4], 50);         // idle, frame origin
    deleteStateMachineInstance(a.machine);
    deleteArtboardInstance(a.artboard);
    // Zeroed so that the destructor of Hero does not release these two handles again.
    a.machine = a.artboard = 0;
    stateMachineInstanceAdvance(otherMachine, 0.25f); // the other keeps working
    // Unshifted bounds show that turning the frame origin off on the first instance did not reach
    // this one.
    EXPECT_EQ(boundsOf(other), (std::vector<float>{0, 0, 200, 100}));
    deleteStateMachineInstance(otherMachine);
    deleteArtboardInstance(other);
}

TEST(NamedFunctions, BoundsFollowFrameOrigin) {
    Hero hero;
    EXPECT_EQ(boundsOf(hero.artboard), (std::vector<float>{0, 0, 200, 100}));
    // A new artboard already has the frame origin on, so setting it to true is expected to return
    // false, and the switch to false returns true.
    EXPECT_FALSE(artboardSetFrameOrigin(hero.artboard, true));
    EXPECT_TRUE(artboardSetFrameOrigin(hero.artboard, false));
    // The values are two corners, not a corner and a size: with the frame origin off both move by
    // -100, so (200, 100) becomes (100, 0).
    EXPECT_EQ(boundsOf(hero.artboard), (std::vector<float>{-100, -100, 100, 0}));
}

// False covers more than an unknown run: a null run name gives it, and so does null text for
// "Bubble", a run that exists.
TEST(NamedFunctions, SetTextReportsWhetherTheRunExists) {
    Hero hero;
    EXPECT_TRUE(artboardSetText(hero.artboard, "Bubble", "Easy peasy..."));
    EXPECT_FALSE(artboardSetText(hero.artboard, "Pew", "PEW"));
    EXPECT_FALSE(artboardSetText(hero.artboard, nullptr, "PEW"));
    EXPECT_FALSE(artboardSetText(hero.artboard, "Bubble", nullptr));
}

TEST(NamedFunctions, NumberInputsReadBackAsThirtyTwoBitFloats) {
    Hero hero;
    const Handle aim = stateMachineInstanceNumber(hero.machine, "aim");
    setNumberValue(aim, 0.1f);
    EXPECT_EQ(getNumberValue(aim), 0.1f);
    // 0.1f widens to about 0.1000000015, so a caller that compares the result with the double 0.1
    // finds it greater, not equal.
    EXPECT_GT(static_cast<double>(getNumberValue(aim)), 0.1);
}

TEST(NamedFunctions, ComponentsMoveInDrawingSpaceAndOverridesSurviveAdvances) {
    Hero hero;
    artboardSetFrameOrigin(hero.artboard, false);
    // Runs the machine once without letting time pass, so the arm is read in its starting pose.
    stateMachineInstanceAdvance(hero.machine, 0);
    const Handle arm = artboardComponentNamed(hero.artboard, "arm");
    float m[6];
    componentGetWorldTransform(arm, m);
    // The sums are x = -40 and y = -50. The first 50 is also the idle x of "body", and -100 is the
    // shift from turning the frame origin off. Exact comparison works because these small whole
    // numbers have exact float forms.
    EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 1, 50 + 10 - 100, 50 - 100}));
    componentSetWorldTransform(arm, 1, 0, 0, 1, 0, 0); // the joystick's "back to the origin"
    // An advance follows each override, since the pose it computes is what could put the arm back
    // at (-40, -50).
    stateMachineInstanceAdvance(hero.machine, 0.1f);
    componentGetWorldTransform(arm, m);
    EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 1, 0, 0}));
    // The target is again given in world coordinates. Reading back (30, 40) shows that it also
    // replaces the earlier override at (0, 0).
    componentSetLocalFromWorld(arm, 1, 0, 0, 1, 30, 40);
    stateMachineInstanceAdvance(hero.machine, 0.1f);
    componentGetWorldTransform(arm, m);
    EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 1, 30, 40}));
}

TEST(NamedFunctions, BatchAdvanceSkipsBadHandlesAndAdvancesTheRest) {
    Hero a, b;
    const Handle bBubble = stateMachineInstanceBoolean(b.machine, "Bubble");
    setBooleanValue(bBubble, true);
    // The good handles stand at both ends, so a loop that stopped at the first bad entry would
    // leave b.machine without its advance.
    const Handle machines[] = {a.machine, 0, 0x0300000000fffff0, b.machine};
    ::testing::internal::CaptureStderr();
    stateMachineInstanceBatchAdvance(machines, 4, 0.5f);
    // A null array with a nonzero count must return without reading any element. Whatever the two
    // calls print is captured and dropped, so this test does not fix the wording.
    stateMachineInstanceBatchAdvance(nullptr, 3, 0.5f);
    ::testing::internal::GetCapturedStderr();
    float m[6];
    componentGetWorldTransform(artboardComponentNamed(a.artboard, "body"), m);
    // The input of a was left alone, so its body stays at the idle x of 50, while b moves to 0.
    EXPECT_EQ(m[4], 50);
    componentGetWorldTransform(artboardComponentNamed(b.artboard, "body"), m);
    EXPECT_EQ(m[4], 0); // entered "walk" in this advance
}

TEST(NamedFunctions, LoadOrvoFileRefusesBadBytesQuietlyWithAReason) {
    // Later counts are compared with this snapshot, so files that are already alive do not disturb
    // the test.
    const LiveCounts before = liveCounts();
    ::testing::internal::CaptureStderr();
    // Eight bytes are as many as the magic and version take up, so the input is long enough for a
    // header but does not start with "ORVO".
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'o', 'r', 'v', 'o'};
    EXPECT_EQ(loadOrvoFile(junk, sizeof junk), 0u);
    ASSERT_NE(lastRefusedFileReason(), nullptr);
    EXPECT_STREQ(lastRefusedFileReason(), format::describe(format::LoadError::badMagic));
    EXPECT_EQ(loadOrvoFile(nullptr, 10), 0u);
    EXPECT_STREQ(lastRefusedFileReason(), "no bytes");
    EXPECT_EQ(loadOrvoFile(junk, 0), 0u);
    EXPECT_STREQ(lastRefusedFileReason(), "no bytes");
    // The caller names the file on its own line; a second line from the engine would only repeat it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(liveCounts().files, before.files);
}

TEST(NamedFunctions, LoadOrvoFileReadsWhatTheWriterWrote) {
    // The model goes through bytes and back, and the checks below look up its artboard, machine,
    // trigger and text run by way of the API. The vector stays alive until after the file is
    // deleted.
    const std::vector<uint8_t> bytes = format::writeFile(*heroFile());
    const Handle file = loadOrvoFile(bytes.data(), bytes.size());
    ASSERT_NE(file, 0u);
    const Handle artboard = orvoFileArtboardNamed(file, "hero");
    const Handle machine = orvoArtboardStateMachineDefault(artboard);
    ASSERT_NE(machine, 0u);
    EXPECT_NE(stateMachineInstanceTrigger(machine, "fire"), 0u);
    EXPECT_TRUE(artboardSetText(artboard, "Bubble", "ok"));
    deleteStateMachineInstance(machine);
    deleteArtboardInstance(artboard);
    deleteOrvoFile(file);
}

TEST(NamedFunctions, LiveCountsTrackFilesArtboardsAndMachines) {
    const LiveCounts before = liveCounts();
    {
        // The inner scope makes the destructor of Hero run before the final counts are taken.
        Hero hero;
        const Handle extra = orvoFileArtboardDefault(hero.file);
        const LiveCounts during = liveCounts();
        EXPECT_EQ(during.files, before.files + 1);
        // One instance belongs to hero and one is extra. Machines rise by only one, because making
        // an artboard instance does not make a machine.
        EXPECT_EQ(during.artboards, before.artboards + 2);
        EXPECT_EQ(during.machines, before.machines + 1);
        deleteArtboardInstance(extra);
    }
    const LiveCounts after = liveCounts();
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.artboards, before.artboards);
    EXPECT_EQ(after.machines, before.machines);
}

} // namespace
} // namespace orvo::api
