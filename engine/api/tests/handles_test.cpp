#include "api/engine_state.hpp"
#include "api/orvo_api.hpp"
#include "api_test_models.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvo::api {
namespace {

using orvo::testing::heroFile;

std::string hex(Handle handle) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(handle));
    return text;
}

TEST(Handles, UseAfterReleaseAndDoubleReleaseAreReportedOnceAndHarmless) {
    const LiveCounts before = liveCounts();
    const Handle file = addFile(heroFile());
    const Handle artboard = orvoFileArtboardDefault(file);
    ASSERT_NE(artboard, 0u);
    EXPECT_EQ(liveCounts().artboards, before.artboards + 1);
    deleteArtboardInstance(artboard);
    EXPECT_EQ(liveCounts().artboards, before.artboards);

    ::testing::internal::CaptureStderr();
    float bounds[4] = {9, 9, 9, 9};
    artboardBounds(artboard, bounds);
    artboardBounds(artboard, bounds); // same (function, handle): no second line
    deleteArtboardInstance(artboard);
    deleteArtboardInstance(artboard);
    EXPECT_FALSE(artboardSetText(artboard, "Bubble", "x"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "orvo: artboardBounds ignored handle " + hex(artboard) + ": stale or released handle\n" +
                       "orvo: deleteArtboardInstance ignored handle " + hex(artboard) +
                       ": stale or released handle\n" + "orvo: artboardSetText ignored handle " +
                       hex(artboard) + ": stale or released handle\n");
    EXPECT_EQ(bounds[0], 0); // a bad handle reads as an empty box
    EXPECT_EQ(bounds[2], 0);
    EXPECT_EQ(liveCounts().artboards, before.artboards);
    deleteOrvoFile(file);
    EXPECT_EQ(liveCounts().files, before.files);
}

TEST(Handles, ForeignAndMadeUpHandlesAreRejectedAndNullIsSilent) {
    const Handle file = addFile(heroFile());
    ::testing::internal::CaptureStderr();
    deleteArtboardInstance(file);                       // a file handle where an artboard is expected
    stateMachineInstanceAdvance(0x0300000100000063, 1); // right kind, slot never used
    stateMachineInstanceAdvance(0, 1);                  // none: ignored quietly
    EXPECT_EQ(orvoFileArtboardDefault(0), 0u);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "orvo: deleteArtboardInstance ignored handle " + hex(file) + ": not a handle of this kind\n" +
                  "orvo: stateMachineInstanceAdvance ignored handle 0x0300000100000063: stale or released "
                  "handle\n");
    EXPECT_NE(orvoFileArtboardDefault(file), 0u); // the file is untouched
    deleteOrvoFile(file);
}

TEST(Handles, PartsTurnStaleWithTheirOwner) {
    const LiveCounts before = liveCounts();
    const Handle file = addFile(heroFile());
    const Handle artboard = orvoFileArtboardNamed(file, "hero");
    const Handle machine = orvoArtboardStateMachineDefault(artboard);
    const Handle arm = artboardComponentNamed(artboard, "arm");
    const Handle walk = artboardAnimationNamed(artboard, "walk");
    const Handle aim = stateMachineInstanceNumber(machine, "aim");
    ASSERT_NE(arm, 0u);
    ASSERT_NE(walk, 0u);
    ASSERT_NE(aim, 0u);
    // The game releases the machine first; releasing the artboard first must not break the machine.
    deleteArtboardInstance(artboard);
    ::testing::internal::CaptureStderr();
    float m[6] = {};
    componentGetWorldTransform(arm, m);
    animationInstanceAdvance(walk, 0.1f);
    stateMachineInstanceAdvance(machine, 0.1f); // still live: drives the orphaned artboard
    setNumberValue(aim, 2);
    EXPECT_EQ(getNumberValue(aim), 2);
    deleteStateMachineInstance(machine);
    EXPECT_EQ(getNumberValue(aim), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "orvo: componentGetWorldTransform ignored handle " + hex(arm) +
                       ": stale or released handle\n" + "orvo: animationInstanceAdvance ignored handle " +
                       hex(walk) + ": stale or released handle\n" + "orvo: getNumberValue ignored handle " +
                       hex(aim) + ": stale or released handle\n");
    EXPECT_EQ(m[0], 1); // a bad component reads as the identity
    EXPECT_EQ(m[4], 0);
    deleteOrvoFile(file);
    const LiveCounts after = liveCounts();
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.artboards, before.artboards);
    EXPECT_EQ(after.machines, before.machines);
}

TEST(Handles, InputOfAnotherKindIsRejected) {
    const Handle file = addFile(heroFile());
    const Handle artboard = orvoFileArtboardDefault(file);
    const Handle machine = orvoArtboardStateMachineDefault(artboard);
    const Handle aim = stateMachineInstanceNumber(machine, "aim");
    ::testing::internal::CaptureStderr();
    setBooleanValue(aim, true);
    fireTrigger(aim);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "orvo: setBooleanValue ignored handle " + hex(aim) + ": input of another kind\n" +
                       "orvo: fireTrigger ignored handle " + hex(aim) + ": input of another kind\n");
    deleteStateMachineInstance(machine);
    deleteArtboardInstance(artboard);
    deleteOrvoFile(file);
}

} // namespace
} // namespace orvo::api
