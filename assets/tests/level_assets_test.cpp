// The packed artwork against what the game asks of it: every artboard, default state machine, input
// (of the right kind), component, text run and animation the game looks up by name, and the geometry
// the level's layout assumes.

#include "api/orvo_api.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvo::api::Handle;

// Selects the lookup call in findInput and the word kindName puts into a failure message, so a new
// kind needs a branch in both.
enum class Kind { boolean, number, trigger };

// The name is kept as a bare pointer, which is enough because the tables below fill it from string
// literals, and those live as long as the program.
struct Input {
    Kind kind;
    const char* name;
};

// What one artboard must offer. The constructor's defaults let a table entry stop at the last
// thing it needs, so {"Small Bush"} alone means an artboard with a default state machine and
// nothing else to look up.
struct ArtboardNeeds {
    ArtboardNeeds(std::string artboardName, bool hasMachine = true, std::vector<Input> inputList = {},
                  std::vector<const char*> componentList = {}, std::vector<const char*> textRunList = {},
                  std::vector<const char*> animationList = {})
        : artboard(std::move(artboardName)), machine(hasMachine), inputs(std::move(inputList)),
          components(std::move(componentList)), textRuns(std::move(textRunList)),
          animations(std::move(animationList)) {}

    std::string artboard; // empty: the file's default artboard
    bool machine;
    // Looked up on the default state machine, so checkArtboard reaches them only when `machine` is
    // true.
    std::vector<Input> inputs;
    std::vector<const char*> components;
    std::vector<const char*> textRuns;
    std::vector<const char*> animations;
};

struct AssetNeeds {
    const char* asset;
    std::vector<ArtboardNeeds> artboards;
};

// A file that cannot be opened gives an empty vector and no error here; the caller finds out from
// the handle that loadOrvoFile returns.
std::vector<uint8_t> readAsset(const std::string& name) {
    std::ifstream in(std::string(WENDO_ASSET_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Handle findInput(Handle machine, const Input& input) {
    switch (input.kind) {
    case Kind::boolean:
        return orvo::api::stateMachineInstanceBoolean(machine, input.name);
    case Kind::number:
        return orvo::api::stateMachineInstanceNumber(machine, input.name);
    case Kind::trigger:
        return orvo::api::stateMachineInstanceTrigger(machine, input.name);
    }
    // Reached only by a value outside the enumerators. Zero is the null handle, so the caller's
    // expectation would fail rather than pass unnoticed.
    return 0;
}

const char* kindName(Kind kind) {
    return kind == Kind::boolean ? "boolean" : kind == Kind::number ? "number" : "trigger";
}

// Builds 20 entries: 2 prefixes times 8 numbers make 16 zombies, then the head and three pieces.
std::vector<ArtboardNeeds> zombieArtboards() {
    // A template for the zombies. Its empty name would mean the default artboard, so each copy
    // gets its own name before it joins the list.
    const ArtboardNeeds rig{"",
                            true,
                            {{Kind::number, "Pose"},
                             {Kind::number, "Hit"},
                             {Kind::boolean, "IsDeath"},
                             {Kind::boolean, "Death_2"},
                             {Kind::trigger, "Bullet_1"},
                             {Kind::trigger, "Bullet_2"},
                             {Kind::trigger, "Bullet_3"},
                             {Kind::number, "NumDeath"},
                             {Kind::trigger, "hitLeft"},
                             {Kind::trigger, "hitRight"}},
                            {},
                            {"Splat", "Zap"},
                            {}};
    std::vector<ArtboardNeeds> list;
    for (const char* prefix : {"Male Zombie ", "Female Zombie "}) {
        for (int n = 1; n <= 8; ++n) {
            ArtboardNeeds zombie = rig;
            // The prefix ends in a space, so n = 3 gives "Male Zombie 3".
            zombie.artboard = prefix + std::to_string(n);
            list.push_back(zombie);
        }
    }
    list.push_back({"Head",
                    true,
                    {{Kind::number, "numRot2D"}, {Kind::number, "numRot3D"}, {Kind::boolean, "Direction"}}});
    for (const char* piece : {"Arm", "Leg", "Leg bone"}) {
        list.push_back(
            {piece,
             true,
             {{Kind::number, "numAmount"}, {Kind::trigger, "End"}, {Kind::boolean, "IsDirection"}}});
    }
    return list;
}

// Roads, their shadows and rocks pass false and need no state machine. Trees, clouds and the bush
// leave the default, so a missing machine there is a failure.
std::vector<ArtboardNeeds> backgroundArtboards() {
    std::vector<ArtboardNeeds> list{{"Road_1", false}, {"Road_2", false}};
    for (const char* shadows : {"Road_1_Shadows", "Road_2_Shadows"}) {
        list.push_back({shadows, false, {}, {}, {}, {"Breeze"}});
    }
    for (int n = 1; n <= 4; ++n) {
        list.push_back({"Tree_" + std::to_string(n)});
        list.push_back({"Rock_" + std::to_string(n), false});
    }
    for (int n = 1; n <= 3; ++n) {
        list.push_back({"Cloud_" + std::to_string(n)});
    }
    list.push_back({"Small Bush"});
    return list;
}

// One entry per packed file. The arguments go by position, so an empty {} holds the place of a
// list that is not needed: "GunHint" skips inputs, components and text runs to reach its animation
// "pulse". The empty artboard name under bullets.orvo asks for that file's default artboard.
std::vector<AssetNeeds> levelAssets() {
    return {
        {"wendo_v3.orvo",
         {{"Character",
           true,
           {{Kind::number, "aim"},
            {Kind::trigger, "fire"},
            {Kind::trigger, "hitLeft"},
            {Kind::trigger, "hitRight"},
            {Kind::number, "walk"},
            {Kind::number, "numColor"},
            {Kind::boolean, "Bubble"}},
           {"Helmet", "muzzle"},
           {"Bubble"}},
          {"Pew", true, {}, {}, {"Pew"}},
          {"Death", true, {{Kind::trigger, "Trigger 1"}}}}},
        {"hp_bar.orvo", {{"health_bar", true, {{Kind::trigger, "hit"}}}}},
        {"wendo_joystick.orvo",
         {{"joystick",
           true,
           {{Kind::boolean, "joystickActive"}, {Kind::boolean, "shootingOn"}, {Kind::boolean, "arrowOn"}},
           {"cursor"}}}},
        {"end.orvo",
         {{"Fence", true, {{Kind::number, "NumTruck"}}}, {"Entry", true, {{Kind::number, "numdoor"}}}}},
        {"zombies_separate.orvo", zombieArtboards()},
        {"bullets.orvo", {{"", true, {{Kind::number, "numColor"}, {Kind::number, "numPick"}}}}},
        {"wendo_background.orvo", backgroundArtboards()},
        {"hud.orvo",
         {{"GunHint", false, {}, {}, {}, {"pulse"}},
          {"Victory", false, {}, {}, {"Victory"}, {"pop"}},
          {"Continue", false, {}, {}, {}, {"pulse"}},
          {"Kills", false, {}, {}, {"Kills"}}}},
    };
}

// Releases what a check looked up, machines before artboards before the file.
struct Opened {
    // Runs on every way out of the scope, including the early return of a failed ASSERT. Pass an
    // Opened by reference: a copy would release the same handles a second time.
    ~Opened() {
        for (Handle machine : machines) {
            orvo::api::deleteStateMachineInstance(machine);
        }
        for (Handle artboard : artboards) {
            orvo::api::deleteArtboardInstance(artboard);
        }
        orvo::api::deleteOrvoFile(file);
    }
    Handle file = 0;
    std::vector<Handle> artboards;
    std::vector<Handle> machines;
};

// Only a handle that was found is recorded for release; a missing artboard comes back as 0 for the
// caller to judge.
Handle openArtboard(Opened& opened, const std::string& name) {
    const Handle artboard = name.empty() ? orvo::api::orvoFileArtboardDefault(opened.file)
                                         : orvo::api::orvoFileArtboardNamed(opened.file, name.c_str());
    if (artboard != 0) {
        opened.artboards.push_back(artboard);
    }
    return artboard;
}

// A failed ASSERT here leaves this function only, so the test goes on to the next artboard. The
// EXPECT checks carry on after a failure, so one run lists all the missing names of an artboard.
void checkArtboard(Opened& opened, const std::string& asset, const ArtboardNeeds& needs) {
    const std::string where = asset + ": \"" + needs.artboard + "\"";
    const Handle artboard = openArtboard(opened, needs.artboard);
    ASSERT_NE(artboard, 0u) << where << " is missing";
    for (const char* component : needs.components) {
        EXPECT_NE(orvo::api::artboardComponentNamed(artboard, component), 0u)
            << where << " component " << component;
    }
    for (const char* run : needs.textRuns) {
        // Setting the text is itself the check that the run exists. It changes only this instance,
        // which Opened releases afterwards.
        EXPECT_TRUE(orvo::api::artboardSetText(artboard, run, "TEST")) << where << " text run " << run;
    }
    for (const char* animation : needs.animations) {
        EXPECT_NE(orvo::api::artboardAnimationNamed(artboard, animation), 0u)
            << where << " animation " << animation;
    }
    if (!needs.machine) {
        return;
    }
    const Handle machine = orvo::api::orvoArtboardStateMachineDefault(artboard);
    ASSERT_NE(machine, 0u) << where << " has no default state machine";
    // Recorded after the ASSERT, so the list never holds a null handle.
    opened.machines.push_back(machine);
    for (const Input& input : needs.inputs) {
        EXPECT_NE(findInput(machine, input), 0u)
            << where << " " << kindName(input.kind) << " input " << input.name;
    }
}

TEST(LevelAssets, EveryNameTheGameAsksForIsThere) {
    for (const AssetNeeds& asset : levelAssets()) {
        const std::vector<uint8_t> bytes = readAsset(asset.asset);
        // Declared inside the loop, so one file and its instances are released before the next
        // file is loaded.
        Opened opened;
        opened.file = orvo::api::loadOrvoFile(bytes.data(), bytes.size());
        // This ASSERT stands in the test body, so a file that does not load ends the whole test
        // and the assets after it are not checked.
        ASSERT_NE(opened.file, 0u) << asset.asset << " does not load";
        for (const ArtboardNeeds& needs : asset.artboards) {
            checkArtboard(opened, asset.asset, needs);
        }
    }
}

// min x, min y, max x, max y of an artboard of `asset` with frameOrigin as the game sets it.
std::array<float, 4> boundsOf(const char* asset, const std::string& artboard, bool frameOrigin) {
    const std::vector<uint8_t> bytes = readAsset(asset);
    Opened opened;
    opened.file = orvo::api::loadOrvoFile(bytes.data(), bytes.size());
    // Starts as zeros, so a missing artboard reads as an empty box and fails the callers' width
    // checks: 0 - 0 is neither 2400 nor above 360.
    std::array<float, 4> box{};
    const Handle handle = openArtboard(opened, artboard);
    if (handle != 0) {
        // Set before the bounds are read, so that the box is measured under the setting the caller
        // asked for.
        orvo::api::artboardSetFrameOrigin(handle, frameOrigin);
        orvo::api::artboardBounds(handle, box.data());
    }
    return box;
}

TEST(LevelAssets, GeometryTheLayoutAssumes) {
    for (const char* road : {"Road_1", "Road_2"}) {
        const auto box = boundsOf("wendo_background.orvo", road, true);
        EXPECT_FLOAT_EQ(box[0], 0.0f) << road;
        // The width is taken as max x minus min x; with the left edge at 0, the road runs from 0
        // to 2400.
        EXPECT_FLOAT_EQ(box[2] - box[0], 2400.0f) << road;
        EXPECT_GT(box[3] - box[1], 1000.0f) << road;
    }
    // A zombie's box shrunk by 180 on every side must stay non-empty, and its feet sit at the origin.
    for (const char* zombie : {"Male Zombie 1", "Female Zombie 8"}) {
        const auto box = boundsOf("zombies_separate.orvo", zombie, false);
        // Two sides of 180 take away 360, so the comparison is strict: a box 360 wide would shrink
        // to nothing, one of 361 keeps 1.
        EXPECT_GT(box[2] - box[0], 360.0f) << zombie;
        EXPECT_GT(box[3] - box[1], 360.0f) << zombie;
        // Together with the next check this puts x = 0 strictly between the left and right edges.
        EXPECT_LT(box[0], 0.0f) << zombie;
        EXPECT_GT(box[2], 0.0f) << zombie;
    }
    // The fence spans the road from its origin.
    const auto fence = boundsOf("end.orvo", "Fence", false);
    // One unit of slack at either end: the right edge may lie from 2399 to 2401, around the road
    // width checked above.
    EXPECT_NEAR(fence[0], 0.0f, 1.0f);
    EXPECT_NEAR(fence[2], 2400.0f, 1.0f);
}

} // namespace
