// The hero on the recording engine: the joystick's pulls, steering between the road's edges and through
// the end fence's gap, the health bar, zombie contacts, death and the speech bubble.

#include "actor_test_support.hpp"

namespace wendo {
namespace {

using namespace wendo::testing;

class HeroTest : public ActorTest {};

TEST_F(HeroTest, APullAimsFiresOrWalksByItsLength) {
    struct Case {
        Vec2D pull;
        HeroState state;
        Vec2D targetVelocity;
        float walk;
        double targetAim;
    };
    const Case cases[] = {
        {{0.0, 40.0}, HeroState::aiming, {0.0, 0.0}, 0.0f, 50.0},
        {{0.0, 40.5}, HeroState::firing, {0.0, 0.0}, 0.0f, 50.0},
        {{0.0, 90.0}, HeroState::firing, {0.0, 0.0}, 0.0f, 50.0},
        {{0.0, 90.5}, HeroState::walkingAndFiring, {0.0, 500.0}, 1.0f, 50.0},
        // Sideways speed and aim follow the pull without a limit.
        {{300.0, 0.0}, HeroState::walkingAndFiring, {900.0, 500.0}, 1.0f, 200.0},
        {{-100.0, 0.0}, HeroState::walkingAndFiring, {-300.0, 500.0}, 1.0f, 0.0},
        {{-30.0, 0.0}, HeroState::aiming, {0.0, 0.0}, 0.0f, 35.0},
    };
    Hero& h = makeHero();
    const Vec2D origin(400.0, 300.0);
    h.onPointerDown(origin);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pull (" << c.pull.x << ", " << c.pull.y << ")");
        fake().clearCalls();
        h.onPointerMove(origin + c.pull, Vec2D(0.0, 0.0));
        EXPECT_EQ(h.state(), c.state);
        EXPECT_EQ(h.targetVelocity(), c.targetVelocity);
        EXPECT_EQ(writesTo(heroMachine(), Input::number, "walk"), std::vector<Arg>{c.walk});
        EXPECT_DOUBLE_EQ(h.targetAim(), c.targetAim);
    }
}

TEST_F(HeroTest, APressSetsOnlyTheOriginAndTheStateAndAReleaseRestsTheAim) {
    Hero& h = makeHero();
    h.onPointerMove(Vec2D(500.0, 500.0), Vec2D(0.0, 0.0)); // no press yet: nothing
    EXPECT_EQ(h.state(), HeroState::idle);
    EXPECT_EQ(h.targetAim(), 0.0);

    h.onPointerDown(Vec2D(100.0, 100.0));
    h.onPointerMove(Vec2D(250.0, 100.0), Vec2D(0.0, 0.0));
    const Vec2D velocity = h.targetVelocity();
    const double aim = h.targetAim();
    h.onPointerDown(Vec2D(300.0, 300.0));
    EXPECT_EQ(h.state(), HeroState::aiming);
    EXPECT_EQ(*h.pointerOrigin(), Vec2D(300.0, 300.0));
    EXPECT_EQ(h.targetVelocity(), velocity);
    EXPECT_EQ(h.targetAim(), aim);

    fake().clearCalls();
    h.onPointerUp();
    EXPECT_EQ(h.state(), HeroState::idle);
    EXPECT_EQ(h.targetVelocity(), Vec2D(0.0, 0.0));
    EXPECT_EQ(h.targetAim(), 50.0);
    EXPECT_EQ(writesTo(heroMachine(), Input::number, "walk"), std::vector<Arg>{0.0f});
    EXPECT_EQ(*h.pointerOrigin(), Vec2D(300.0, 300.0));
}

TEST_F(HeroTest, AimAndVelocityEaseTowardsTheirTargets) {
    Hero& h = makeHero();
    h.onPointerDown(Vec2D(0.0, 0.0));
    h.onPointerMove(Vec2D(100.0, 0.0), Vec2D(0.0, 0.0)); // aim 100, walking at (300, 500)
    fake().clearCalls();
    h.advance(0.05);
    EXPECT_DOUBLE_EQ(h.currentAim(), 100.0 * 0.75);
    EXPECT_EQ(writesTo(heroMachine(), Input::number, "aim"), std::vector<Arg>{75.0f});
    EXPECT_DOUBLE_EQ(h.velocity().x, 300.0 * 0.5);
    EXPECT_DOUBLE_EQ(h.velocity().y, 500.0 * 0.5);
    EXPECT_DOUBLE_EQ(h.position().y, 250.0 * 0.05);
    h.advance(1.0); // both rates reach their targets within a second
    EXPECT_EQ(h.currentAim(), 100.0);
    EXPECT_EQ(h.velocity(), Vec2D(300.0, 500.0));
}

// The hero walks straight down the road for a tenth of a second at 500 units per second; the end line
// (endY - 50) lies 20 units below the start.
TEST_F(HeroTest, TheEndLineIsCrossedOnlyThroughTheGap) {
    struct Case {
        Vec2D start;
        double endY;
        double expectedY;
    };
    const Case cases[] = {
        {{1000.0, 0.0}, 70.0, 20.0},  // left of the gap: held on the line
        {{1099.0, 0.0}, 70.0, 20.0},  // one unit short of the gap
        {{1100.0, 0.0}, 70.0, 50.0},  // the gap's left edge
        {{1357.0, 0.0}, 70.0, 50.0},  // its right edge
        {{1358.0, 0.0}, 70.0, 20.0},  // right of it
        {{1000.0, 20.0}, 70.0, 20.0}, // on the line: not across it
        {{1000.0, 21.0}, 70.0, 71.0}, // past it: nothing holds him back
        {{1000.0, 0.0}, 200.0, 50.0}, // the line out of reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from (" << c.start.x << ", " << c.start.y << ")");
        Hero& h = makeHero(c.start);
        h.setEndY(c.endY);
        h.onPointerDown(Vec2D(0.0, 0.0));
        h.onPointerMove(Vec2D(0.0, 100.0), Vec2D(0.0, 0.0));
        h.advance(0.1);
        EXPECT_EQ(h.position().x, c.start.x);
        EXPECT_DOUBLE_EQ(h.position().y, c.expectedY);
    }
}

TEST_F(HeroTest, TheRoadEdgesStopHimSidewaysWithoutResettingHisVelocity) {
    struct Case {
        double x;
        double pullX;
        double expectedX;
    };
    const Case cases[] = {{110.0, -100.0, 100.0},
                          {100.0, -100.0, 100.0},
                          {2290.0, 100.0, 2300.0},
                          {2300.0, 100.0, 2300.0},
                          {1000.0, 100.0, 1030.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Hero& h = makeHero(Vec2D(c.x, 0.0));
        h.onPointerDown(Vec2D(0.0, 0.0));
        h.onPointerMove(Vec2D(c.pullX, 0.0), Vec2D(0.0, 0.0));
        h.advance(0.1);
        EXPECT_DOUBLE_EQ(h.position().x, c.expectedX);
        EXPECT_EQ(h.velocity().x, 3.0 * c.pullX);
    }
}

TEST_F(HeroTest, TheHealthBarFollowsTheHelmetWithALag) {
    struct Case {
        bool helmet;
        Vec2D expected; // after a step of 1/9 s or more, from a hero at (1200, 0)
    };
    // The helmet's case first: from then on the character has none.
    for (const Case& c : {Case{true, {965.0, -143.0}}, Case{false, {960.0, -150.0}}}) {
        SCOPED_TRACE(c.helmet ? "helmet" : "no helmet");
        if (!c.helmet) {
            fake().setMissing("Helmet");
        }
        Hero& h = makeHero();
        EXPECT_EQ(h.healthPosition(), Vec2D(960.0, -150.0));
        if (c.helmet) {
            auto helmet = heroArtboard().component("Helmet");
            ASSERT_NE(helmet, nullptr);
            fake().worldTransforms()[handleOf(*helmet)] = {1, 0, 0, 1, 5, 7};
        }
        h.advance(0.05); // 0.45 of the way
        EXPECT_DOUBLE_EQ(h.healthPosition().x, 960.0 + (c.expected.x - 960.0) * 0.45);
        h.advance(0.12);
        EXPECT_EQ(h.healthPosition(), c.expected);
        fake().clearCalls();
        h.advance(0.2);
        const std::vector<Call> placed = callsOn("artboardSetRenderTransform", handleOf(healthBarArtboard()));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].args[5], Arg{static_cast<float>(c.expected.x)});
        EXPECT_EQ(placed[0].args[6], Arg{static_cast<float>(c.expected.y)});
    }
}

TEST_F(HeroTest, ContactsCountOncePerTestAndNeverTwiceInARowFromOneZombie) {
    Hero& h = makeHero();
    const Vec2D ahead = h.position() + Vec2D(0.0, contactAhead);
    ZombieSceneObject* first = placeSturdyZombie(ahead + Vec2D(-20.0, 0.0));
    ZombieSceneObject* second = placeSturdyZombie(ahead + Vec2D(20.0, 0.0));

    h.advance(0.0); // the contact test waits for 100 ms of the stopwatch
    EXPECT_EQ(h.hitsTaken(), 0.0);
    elapse(0.101);
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 1.0); // both touch him: one contact
    EXPECT_EQ(firesOf(healthBarMachine(), "hit"), 1u);
    ZombieSceneObject* attacker = h.lastAttacker();
    ASSERT_TRUE(attacker == first || attacker == second);
    ZombieSceneObject* other = attacker == first ? second : first;

    elapse(0.05); // the stopwatch restarted at the contact
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 1.0);
    elapse(0.06);
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 2.0);
    EXPECT_EQ(h.lastAttacker(), other);

    // Alone, the last attacker is ignored until another zombie has touched him.
    scene->remove(*attacker);
    elapse(0.2);
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 2.0);
}

TEST_F(HeroTest, TheSideOfAContactPicksTheTriggersAndTheShake) {
    struct Case {
        double zombieX; // relative to the hero
        bool contact;
        const char* side;
        double shake;
    };
    const Case cases[] = {
        {-50.0, true, "hitLeft", 1.0},  {50.0, true, "hitRight", -1.0},  {0.0, true, "hitRight", -1.0},
        {-140.0, true, "hitLeft", 1.0}, {140.0, true, "hitRight", -1.0}, // the boxes' edges touch
        {-141.0, false, "", 0.0},       {141.0, false, "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zombieX);
        Hero& h = makeHero();
        scene->shake = 0.0;
        ZombieSceneObject* zombie = placeSturdyZombie(h.position() + Vec2D(c.zombieX, contactAhead));
        fake().clearCalls();
        elapse(0.2);
        h.advance(0.0);
        EXPECT_EQ(h.hitsTaken(), c.contact ? 1.0 : 0.0);
        EXPECT_EQ(scene->shake, c.shake);
        if (c.contact) {
            EXPECT_EQ(firesOf(heroMachine(), c.side), 1u);
            EXPECT_EQ(firesOf(zombie->stateMachine(), c.side), 1u);
            const std::string otherSide = std::string(c.side) == "hitLeft" ? "hitRight" : "hitLeft";
            EXPECT_EQ(firesOf(heroMachine(), otherSide), 0u);
        }
        scene->remove(*zombie);
    }
}

TEST_F(HeroTest, ADeadZombieDoesNotTouchHim) {
    Hero& h = makeHero();
    auto* zombie = place<ZombieSceneObject>(h.position() + Vec2D(0.0, contactAhead));
    for (int i = 0; i < 100 && !zombie->dead(); ++i) {
        zombie->damage(*file, false);
    }
    ASSERT_TRUE(zombie->dead());
    elapse(0.2);
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 0.0);
}

TEST_F(HeroTest, TheFifthContactKillsAtOnceAfterFiveDamageCallsOnTheKiller) {
    Hero& h = makeHero();
    const Vec2D ahead = h.position() + Vec2D(0.0, contactAhead);
    ZombieSceneObject* zombies[] = {placeSturdyZombie(ahead + Vec2D(-20.0, 0.0)),
                                    placeSturdyZombie(ahead + Vec2D(20.0, 0.0))};
    for (int contact = 1; contact <= 4; ++contact) {
        elapse(0.2);
        h.advance(0.0);
        EXPECT_EQ(h.hitsTaken(), contact);
        EXPECT_FALSE(h.dead());
    }
    const size_t objectsBefore = scene->objects.size();
    fake().clearCalls();
    elapse(0.2);
    h.advance(0.0);
    EXPECT_EQ(h.hitsTaken(), 5.0);
    ASSERT_TRUE(h.dead());
    EXPECT_EQ(h.state(), HeroState::dead);
    EXPECT_FALSE(h.doesDraw());

    // Each damage call either spends a bullet hole or counts a hit on the killer: five in all, every one
    // before the death marker's artboard is looked up.
    ZombieSceneObject& killer = *h.lastAttacker();
    const uint64_t hit = inputHandle(killer.stateMachine(), Input::number, "Hit");
    size_t deathLookup = fake().calls().size();
    size_t damageCalls = 0;
    size_t lastDamage = 0;
    std::vector<uint64_t> bullets;
    for (const char* name : {"Bullet_1", "Bullet_2", "Bullet_3"}) {
        bullets.push_back(inputHandle(killer.stateMachine(), Input::trigger, name));
    }
    const auto& calls = fake().calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        const bool countsHit = call.name == "setNumberValue" && call.args[0] == Arg{hit};
        const bool spendsBullet =
            call.name == "fireTrigger" &&
            std::find(bullets.begin(), bullets.end(), std::get<uint64_t>(call.args[0])) != bullets.end();
        if (countsHit || spendsBullet) {
            ++damageCalls;
            lastDamage = i;
        }
        if (call.name == "orvoFileArtboardNamed" && call.args[1] == Arg{std::string("Death")} &&
            deathLookup == calls.size()) {
            deathLookup = i;
        }
    }
    EXPECT_EQ(damageCalls, 5u);
    EXPECT_LT(lastDamage, deathLookup);
    ASSERT_LT(deathLookup, calls.size());

    // The death marker: a plain character at his position, drawn in his place.
    ASSERT_EQ(scene->objects.size(), objectsBefore + 1);
    DynamicSceneObject* marker = nullptr;
    for (const auto& [object, owned] : scene->objects) {
        if (object != zombies[0] && object != zombies[1]) {
            marker = static_cast<DynamicSceneObject*>(object);
        }
    }
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->position(), h.position());
    EXPECT_EQ(marker->classification(), SceneClassification::character);
    EXPECT_EQ(callsOn("artboardSetFrameOrigin", handleOf(marker->artboard())).front().args[1], Arg{false});
}

TEST_F(HeroTest, TriggerOneFiresOnEveryStepOnceDeathIsOverFiveAndAHalfSecondsOld) {
    Hero& h = makeHero();
    killHero();
    DynamicSceneObject* marker = nullptr;
    for (const auto& [object, owned] : scene->objects) {
        if (dynamic_cast<ZombieSceneObject*>(object) == nullptr) {
            marker = static_cast<DynamicSceneObject*>(object);
        }
    }
    ASSERT_NE(marker, nullptr);
    fake().clearCalls();
    h.advance(5.5);
    EXPECT_EQ(h.deathTime(), 5.5);
    EXPECT_EQ(firesOf(marker->stateMachine(), "Trigger 1"), 0u);
    h.advance(0.001);
    h.advance(0.0);
    EXPECT_EQ(firesOf(marker->stateMachine(), "Trigger 1"), 2u);
}

// "Death" is an optional piece of the hero's file: without it (or without its machine) he dies all the
// same, and nothing takes his place.
class HeroWithoutDeathTest : public HeroTest {
protected:
    void diesWithoutAMarker() {
        Hero& h = makeHero();
        killHero();
        EXPECT_TRUE(h.dead());
        EXPECT_EQ(scene->objects.size(), 2u); // the two zombies only
        h.advance(6.0);
        EXPECT_EQ(h.deathTime(), 6.0);
    }
};

TEST_F(HeroWithoutDeathTest, NoArtboard) {
    fake().setMissing("Death");
    diesWithoutAMarker();
}

TEST_F(HeroWithoutDeathTest, NoStateMachine) {
    fake().setWithoutMachine("Death");
    diesWithoutAMarker();
}

TEST_F(HeroTest, TheBubbleShowsItsEndTextOnlyOnceTheEndIsReached) {
    Hero& h = makeHero();
    fake().clearCalls();
    h.showBubble();
    EXPECT_TRUE(fake().callsNamed("artboardSetText").empty());
    EXPECT_EQ(writesTo(heroMachine(), Input::boolean, "Bubble"), std::vector<Arg>{true});

    // A fence whose line the hero has passed.
    auto* fence = place<Ending>(h.position() - Vec2D(0.0, 1000.0));
    scene->ending = fence;
    fence->advance(0.1);
    ASSERT_TRUE(scene->reachedEnd());
    fake().clearCalls();
    h.showBubble();
    h.hideBubble();
    const std::vector<Call> texts = fake().callsNamed("artboardSetText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args, (std::vector<Arg>{handleOf(heroArtboard()), std::string("Bubble"),
                                               std::string("Easy peasy...")}));
    EXPECT_EQ(writesTo(heroMachine(), Input::boolean, "Bubble"), (std::vector<Arg>{true, false}));
}

} // namespace
} // namespace wendo
