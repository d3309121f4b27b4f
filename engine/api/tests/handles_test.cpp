/*
 * Checks that named functions ignore bad handles, report them on stderr once per function and
 * handle, and leave live objects alone. Each test builds the hero file in memory, captures stderr
 * around the calls under test and compares the whole log, so a missing, extra or repeated line
 * fails. Part handles get the closest look: they are shared per owner and name, and they turn
 * stale when the owner is released. The engine state is shared by the tests, so live counts are
 * compared with a baseline taken inside the test, not with fixed numbers.
 */
#include "api/engine_state.hpp"
#include "api/orvo_api.hpp"
#include "api_test_models.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvo::api {
namespace {

using orvo::testing::heroFile;

// Must match the engine's own report format exactly, 16 digits with leading zeros, because the
// logs are compared as whole strings. The cast fits %llx on platforms where a 64-bit handle is an
// unsigned long.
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
    // Filled with 9 so that the zeros checked later can only come from the call itself.
    float bounds[4] = {9, 9, 9, 9};
    artboardBounds(artboard, bounds);
    artboardBounds(artboard, bounds); // same (function, handle): no second line
    deleteArtboardInstance(artboard);
    deleteArtboardInstance(artboard);
    EXPECT_FALSE(artboardSetText(artboard, "Bubble", "x"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Five bad calls give three lines, in the order of each function's first one. The handle is
    // the same throughout, so a report for one function does not silence another.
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
    // A handle of the right kind that is not live gets the same wording whether its slot was
    // released or never used. Only a handle of another kind is told apart.
    stateMachineInstanceAdvance(0x0300000100000063, 1); // right kind, slot never used
    stateMachineInstanceAdvance(0, 1);                  // none: ignored quietly
    EXPECT_EQ(orvoFileArtboardDefault(0), 0u);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "orvo: deleteArtboardInstance ignored handle " + hex(file) + ": not a handle of this kind\n" +
                  "orvo: stateMachineInstanceAdvance ignored handle 0x0300000100000063: stale or released "
                  "handle\n");
    // Passing the file's handle to the wrong delete function must not release the file, so it can
    // still make an artboard.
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
    // The machine holds its artboard instance itself, so losing the artboard's handle does not
    // stop it. The input is a part of the machine, not of the artboard, and so keeps working until
    // the machine is deleted.
    stateMachineInstanceAdvance(machine, 0.1f); // still live: drives the orphaned artboard
    setNumberValue(aim, 2);
    EXPECT_EQ(getNumberValue(aim), 2);
    deleteStateMachineInstance(machine);
    EXPECT_EQ(getNumberValue(aim), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // getNumberValue appears only for its second call, after the machine went. Its first call and
    // setNumberValue found a live input and must leave no line.
    EXPECT_EQ(log, "orvo: componentGetWorldTransform ignored handle " + hex(arm) +
                       ": stale or released handle\n" + "orvo: animationInstanceAdvance ignored handle " +
                       hex(walk) + ": stale or released handle\n" + "orvo: getNumberValue ignored handle " +
                       hex(aim) + ": stale or released handle\n");
    // The array started as zeros, so this 1 was written by the call.
    EXPECT_EQ(m[0], 1); // a bad component reads as the identity
    EXPECT_EQ(m[4], 0);
    deleteOrvoFile(file);
    // No call released a part by itself, yet the part counts must return to the baseline too.
    const LiveCounts after = liveCounts();
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.artboards, before.artboards);
    EXPECT_EQ(after.machines, before.machines);
    EXPECT_EQ(after.animations, before.animations);
    EXPECT_EQ(after.components, before.components);
    EXPECT_EQ(after.inputs, before.inputs);
}

// One kind of part: how to look it up, a name it has on the hero, what counts it and a call that uses
// it (and reports a stale handle).
struct PartCase {
    const char* kind;
    Handle (*lookup)(Handle owner, const char* name);
    bool ownedByMachine;
    const char* name;
    // A pointer to a LiveCounts member lets one loop check all the rows; the three input kinds
    // share a single count.
    size_t LiveCounts::*count;
    // The function name expected in the stale handle report, so it has to be the function that use
    // calls.
    const char* user;
    void (*use)(Handle part);
};

// The names must exist on the hero with the right kind. "Bubble" is also the name of a text run
// there, but the boolean lookup searches only the machine's inputs.
const PartCase kPartCases[] = {
    {"animation", artboardAnimationNamed, false, "walk", &LiveCounts::animations, "animationInstanceAdvance",
     [](Handle h) { animationInstanceAdvance(h, 0.1f); }},
    {"component", artboardComponentNamed, false, "arm", &LiveCounts::components, "componentGetWorldTransform",
     [](Handle h) {
         float m[6];
         componentGetWorldTransform(h, m);
     }},
    {"number", stateMachineInstanceNumber, true, "aim", &LiveCounts::inputs, "setNumberValue",
     [](Handle h) { setNumberValue(h, 1); }},
    {"boolean", stateMachineInstanceBoolean, true, "Bubble", &LiveCounts::inputs, "setBooleanValue",
     [](Handle h) { setBooleanValue(h, true); }},
    {"trigger", stateMachineInstanceTrigger, true, "fire", &LiveCounts::inputs, "fireTrigger",
     [](Handle h) { fireTrigger(h); }},
};

// An artboard instance of the hero with its machine.
struct Owner {
    explicit Owner(Handle file) : artboard(orvoFileArtboardNamed(file, "hero")) {
        machine = orvoArtboardStateMachineDefault(artboard);
    }
    // There is no destructor doing this, because the test has to release owners at chosen points
    // between its count checks. An Owner that is not released stays live and upsets later counts.
    void release() {
        deleteStateMachineInstance(machine);
        deleteArtboardInstance(artboard);
    }
    Handle of(const PartCase& c) const { return c.ownedByMachine ? machine : artboard; }
    Handle artboard = 0, machine = 0;
};

TEST(Handles, RepeatedPartLookupsReturnOneHandlePerOwnerAndNameUntilTheOwnerGoes) {
    const Handle file = addFile(heroFile());
    for (const PartCase& c : kPartCases) {
        SCOPED_TRACE(c.kind);
        const size_t before = liveCounts().*c.count;
        Owner a(file), b(file);
        const Handle part = c.lookup(a.of(c), c.name);
        ASSERT_NE(part, 0u);
        for (int press = 0; press < 100; ++press) { // a lookup per press or frame
            ASSERT_EQ(c.lookup(a.of(c), c.name), part);
        }
        const Handle other = c.lookup(b.of(c), c.name);
        EXPECT_NE(other, part); // another owner instance has parts of its own
        // The 101 lookups on the first owner made one part and the lookup on the second made
        // another, hence two.
        EXPECT_EQ(liveCounts().*c.count, before + 2);

        a.release();
        EXPECT_EQ(liveCounts().*c.count, before + 1);
        // The owner's slot is reused by the next instance; the old part handle stays stale.
        Owner again(file);
        const Handle fresh = c.lookup(again.of(c), c.name);
        EXPECT_NE(fresh, part);
        ::testing::internal::CaptureStderr();
        // Only the first of the three may be reported: releasing one owner must not touch the part
        // of another, nor the new part looked up under the same name.
        c.use(part);
        c.use(other);
        c.use(fresh);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("orvo: ") + c.user +
                                                                " ignored handle " + hex(part) +
                                                                ": stale or released handle\n");
        again.release();
        b.release();
        EXPECT_EQ(liveCounts().*c.count, before);
    }
    Owner hero(file); // one handle per name, not one per owner
    EXPECT_NE(artboardComponentNamed(hero.artboard, "arm"), artboardComponentNamed(hero.artboard, "body"));
    EXPECT_NE(artboardAnimationNamed(hero.artboard, "walk"), artboardAnimationNamed(hero.artboard, "idle"));
    hero.release();
    deleteOrvoFile(file);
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
    // The handle is live, so resolveInput finds it and refuses it only when it compares the kinds.
    // Each function reports separately, which gives two lines for one handle.
    EXPECT_EQ(log, "orvo: setBooleanValue ignored handle " + hex(aim) + ": input of another kind\n" +
                       "orvo: fireTrigger ignored handle " + hex(aim) + ": input of another kind\n");
    deleteStateMachineInstance(machine);
    deleteArtboardInstance(artboard);
    deleteOrvoFile(file);
}

} // namespace
} // namespace orvo::api
