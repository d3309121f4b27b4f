// Heads and limbs knocked off zombies, on the recording engine: a head's straight flight and growth
// until it is removed, and a limb's throw, spin, landing, rest and removal.

#include "actor_test_support.hpp"

namespace wendo {
namespace {

using namespace wendo::testing;

// Fixture for the piece tests. Pieces are spawned into a scene, stepped by calling advance() by
// hand, and judged from two sources: the object's own state and the calls the engine recorded.
// Tests that count recorded calls clear the log first, so that only the steps under test are
// counted.
class ZombiePiecesTest : public ActorTest {
protected:
    // The render transform the piece last wrote into its artboard.
    static std::vector<Arg> lastRenderTransform(DynamicSceneObject& piece) {
        // An empty result means nothing was written since the log was last cleared. The caller's
        // comparison then fails cleanly, where back() on an empty vector would be undefined.
        const std::vector<Call> writes = callsOn("artboardSetRenderTransform", handleOf(piece.artboard()));
        return writes.empty() ? std::vector<Arg>{} : writes.back().args;
    }
    // Builds the argument list of a pure scale and translation, narrowed to float like the
    // recorded arguments. The leading 0 only holds the place of the artboard handle, so callers
    // must overwrite element 0 before comparing.
    static std::vector<Arg> scaledAt(double scale, const Vec2D& position) {
        return {Arg{uint64_t{0}},
                Arg{static_cast<float>(scale)},
                Arg{0.0f},
                Arg{0.0f},
                Arg{static_cast<float>(scale)},
                Arg{static_cast<float>(position.x)},
                Arg{static_cast<float>(position.y)}};
    }
    // Spawns limbs until one spins the way asked.
    ArmSceneObject* limbSpinning(bool backwards) {
        // The spin direction is random, so this retries up to 50 times. Clearing the log before
        // each spawn means that on return it holds only the calls of the limb handed back, which
        // lets a test check what spawning wrote.
        for (int i = 0; i < 50; ++i) {
            fake().clearCalls();
            ArmSceneObject* limb = spawnLimb(*scene, *file, "Arm", Vec2D(500.0, 1000.0));
            // A spin speed of exactly 0 would count as forwards.
            if ((limb->spinSpeed() < 0.0) == backwards) {
                return limb;
            }
            scene->remove(*limb);
        }
        ADD_FAILURE() << "no limb spinning " << (backwards ? "backwards" : "forwards");
        return nullptr;
    }
};

TEST_F(ZombiePiecesTest, AHeadFliesStraightGrowsAndLeavesOnceLargerThanTen) {
    HeadSceneObject* head = spawnHead(*scene, *file, Vec2D(500.0, 1000.0));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->classification(), SceneClassification::sky);
    const Vec2D velocity = head->velocity();
    // Both ranges are half-open, but the excluded ends differ: x may equal -600 but not 600, y may
    // equal -1300 but not -2000. Negative y points up, so a head always starts upwards.
    EXPECT_GE(velocity.x, -600.0);
    EXPECT_LT(velocity.x, 600.0);
    EXPECT_GT(velocity.y, -2000.0);
    EXPECT_LE(velocity.y, -1300.0);
    kestro::StateMachine& machine = head->stateMachine();
    // A step of 0.25 is exact in binary, so the nine growth steps add up without rounding and the
    // scale can be compared with EXPECT_EQ.
    for (int step = 1; step <= 9; ++step) {
        EXPECT_TRUE(head->advance(0.25));
    }
    // 1 + 9 x (4 x 0.25): exactly 10, which is not larger than 10.
    EXPECT_EQ(head->scale(), 10.0);
    EXPECT_EQ(head->velocity(), velocity); // no gravity, no drag
    EXPECT_NEAR(head->position().x, 500.0 + velocity.x * 2.25, 1e-9);
    EXPECT_NEAR(head->position().y, 1000.0 + velocity.y * 2.25, 1e-9);
    EXPECT_NEAR(numberOf(machine, "numRot2D"), head->rot2DSpeed() * 2.25, 1e-4);
    EXPECT_NEAR(numberOf(machine, "numRot3D"), head->rot3DSpeed() * 2.25, 1e-4);
    // Bounds: the artboard's box scaled about its origin, then moved to the position.
    EXPECT_EQ(head->bounds().values(), AABB::fromValues(-1000.0, -3000.0, 1000.0, 0.0)
                                           .offset(head->position().x, head->position().y)
                                           .values());
    std::vector<Arg> expected = scaledAt(10.0, head->position());
    expected[0] = Arg{handleOf(head->artboard())};
    EXPECT_EQ(lastRenderTransform(*head), expected);

    // The size test comes before the growth within a step. At 10 the head passes the test and
    // grows to 11, and only the following call finds it too large and returns false.
    EXPECT_TRUE(head->advance(0.25)); // still exactly 10 at the test: advanced once more
    EXPECT_EQ(head->scale(), 11.0);
    EXPECT_FALSE(head->advance(0.25));
}

TEST_F(ZombiePiecesTest, ALimbLandsFiresEndOnceAndRestsTwoSeconds) {
    ArmSceneObject* limb = spawnLimb(*scene, *file, "Leg", Vec2D(500.0, 1000.0));
    ASSERT_NE(limb, nullptr);
    kestro::StateMachine& machine = limb->stateMachine();
    const int id = limb->proxyId;
    fake().clearCalls();
    bool wasSky = false;
    int steps = 0;
    // With the starting speed 6 and gravity 9.8 checked in ALimbThrownFollowsItsArc, the altitude
    // first drops below 0 on step 24, at 0.05 x (6 x 24 - 0.49 x 300) = -0.15. The limit of 100
    // only stops a limb that never lands from hanging the test.
    while (!limb->landed()) {
        ASSERT_LT(++steps, 100);
        EXPECT_TRUE(limb->advance(0.05));
        wasSky = wasSky || limb->classification() == SceneClassification::sky;
        // Rising through altitude 1 changes the pass it is drawn in, not its tree or its leaf.
        EXPECT_EQ(limb->proxyId, id);
        EXPECT_EQ(scene->dynamicTree.nodes()[id].userData, limb);
    }
    EXPECT_TRUE(wasSky);
    EXPECT_EQ(limb->classification(), SceneClassification::character);
    // The log was cleared before the first step, so this count covers the whole flight and the
    // landing.
    EXPECT_EQ(firesOf(machine, "End"), 1u);
    // The landing step's position stands: below the ground point by the altitude it had before the clamp.
    const Vec2D landedAt = limb->position();
    EXPECT_EQ(limb->altitude(), 0.0);
    EXPECT_EQ(limb->scale(), 1.0);
    // Altitude and scale are reset on landing, but the position is not worked out again. An
    // altitude of -0.15 before the clamp leaves y 0.15 x 512.8 = 76.92 below the ground point.
    EXPECT_EQ(landedAt.x, limb->groundPosition().x);
    EXPECT_GT(landedAt.y, limb->groundPosition().y);

    const float spin = static_cast<float>(numberOf(machine, "numAmount"));
    // Eight steps of 0.25 make exactly 2 s, again without rounding. The limb survives that step,
    // and the next advance, even one of 0.001, ends it.
    for (int rest = 1; rest <= 8; ++rest) {
        // Clearing on each pass makes the counts below per step: a resting limb still writes its
        // transform and reads its bounds once, but leaves its spin input alone and does not fire
        // End again.
        fake().clearCalls();
        EXPECT_TRUE(limb->advance(0.25)) << rest; // rests 2 s exactly, and is still there
        EXPECT_EQ(limb->position(), landedAt);
        EXPECT_EQ(limb->restTime(), 0.25 * rest);
        EXPECT_EQ(callsOn("artboardSetRenderTransform", handleOf(limb->artboard())).size(), 1u);
        EXPECT_EQ(callsOn("artboardBounds", handleOf(limb->artboard())).size(), 1u);
        EXPECT_TRUE(writesTo(machine, Input::number, "numAmount").empty());
        EXPECT_EQ(firesOf(machine, "End"), 0u);
    }
    EXPECT_EQ(numberOf(machine, "numAmount"), spin);
    EXPECT_FALSE(limb->advance(0.001));
}

TEST_F(ZombiePiecesTest, ALimbSpinningBackwardsCountsDownFromAHundred) {
    ArmSceneObject* backwards = limbSpinning(true);
    ASSERT_NE(backwards, nullptr);
    EXPECT_EQ(numberOf(backwards->stateMachine(), "numAmount"), 100.0);
    // The spin speed is negative here, so the amount falls: a speed of -10 would take it from 100
    // to 99 in this step.
    backwards->advance(0.1);
    EXPECT_NEAR(numberOf(backwards->stateMachine(), "numAmount"), 100.0 + 0.1 * backwards->spinSpeed(), 1e-4);
    EXPECT_GE(backwards->spinSpeed(), -20.0);
    EXPECT_LT(backwards->spinSpeed(), -5.0);

    ArmSceneObject* forwards = limbSpinning(false);
    ASSERT_NE(forwards, nullptr);
    // A forwards limb gets no starting amount. Only the backwards one needs 100 written at spawn,
    // to have something to count down from.
    EXPECT_TRUE(writesTo(forwards->stateMachine(), Input::number, "numAmount").empty());
    EXPECT_GE(forwards->spinSpeed(), 20.0);
    EXPECT_LT(forwards->spinSpeed(), 35.0);
}

TEST_F(ZombiePiecesTest, ALimbThrownFollowsItsArc) {
    ArmSceneObject* limb = spawnLimb(*scene, *file, "Leg bone", Vec2D(500.0, 1000.0));
    ASSERT_NE(limb, nullptr);
    EXPECT_EQ(limb->classification(), SceneClassification::character);
    limb->advance(0.5);
    // One step: speed 6 - 4.9 = 1.1, altitude 0.55.
    EXPECT_DOUBLE_EQ(limb->verticalSpeed(), 6.0 - 9.8 * 0.5);
    // The speed is updated first and the altitude then uses the new speed. Using the old one would
    // give 6 x 0.5 = 3 instead of 0.55.
    EXPECT_DOUBLE_EQ(limb->altitude(), (6.0 - 9.8 * 0.5) * 0.5);
    // An altitude of 0.55 gives a scale of 1 + 0.3025 = 1.3025 and, below, a drawn y of 1000 -
    // 0.55 x 512.8 = 717.96. The ground point moves only sideways.
    EXPECT_DOUBLE_EQ(limb->scale(), 1.0 + limb->altitude() * limb->altitude());
    EXPECT_DOUBLE_EQ(limb->groundPosition().x, 500.0 + limb->velocity().x * 0.5);
    EXPECT_EQ(limb->groundPosition().y, 1000.0);
    EXPECT_DOUBLE_EQ(limb->position().y, 1000.0 - limb->altitude() * 512.8);
    std::vector<Arg> expected = scaledAt(limb->scale(), limb->position());
    expected[0] = Arg{handleOf(limb->artboard())};
    EXPECT_EQ(lastRenderTransform(*limb), expected);
}

TEST_F(ZombiePiecesTest, PiecesWithoutTheirArtboardAreNotMade) {
    fake().setMissing("Head");
    fake().setMissing("Arm");
    EXPECT_EQ(spawnHead(*scene, *file, Vec2D(0.0, 0.0)), nullptr);
    EXPECT_EQ(spawnLimb(*scene, *file, "Arm", Vec2D(0.0, 0.0)), nullptr);
    // Each limb depends only on the artboard it names, so a missing "Arm" does not stop a "Leg".
    EXPECT_NE(spawnLimb(*scene, *file, "Leg", Vec2D(0.0, 0.0)), nullptr);
    // The one object is the leg: the two failed spawns left nothing behind in the scene.
    EXPECT_EQ(scene->objects.size(), 1u);
}

} // namespace
} // namespace wendo
