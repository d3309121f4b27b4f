// The hero's shots on the recording engine: what a hit does to a streak and a beam, how they fly, shrink
// and fade, when they are spent, the sideways jitter, and what they release.

#include "actor_test_support.hpp"

namespace wendo {
namespace {

using namespace wendo::testing;

class ProjectileTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        makeHero(); // the zombies count their kills on him
    }
    // A zombie that dies on the next damage call: its bullet holes are spent and its hit counter is at
    // the killing value.
    ZombieSceneObject* doomedZombie(const Vec2D& position) {
        ZombieSceneObject* zombie = placeSturdyZombie(position);
        // A damage call leaves its mark either in a bullet hole or in the hit counter, so the
        // number of calls needed is not fixed. The loop ends when all three holes are used.
        while (zombie->bulletIndex() < 3) {
            zombie->damage(*file, false);
        }
        // Set after the loop, because the calls in it may have changed the counter.
        setNumber(zombie->stateMachine(), "Hit", 2.0);
        return zombie;
    }
    // Counts damage calls by their traces: each one either writes "Hit" or fires one of the three
    // bullet triggers. Only calls recorded since the last clearCalls are seen.
    static size_t damageCalls(ZombieSceneObject& zombie) {
        size_t calls = writesTo(zombie.stateMachine(), Input::number, "Hit").size();
        for (const char* bullet : {"Bullet_1", "Bullet_2", "Bullet_3"}) {
            calls += firesOf(zombie.stateMachine(), bullet);
        }
        return calls;
    }
};

TEST_F(ProjectileTest, AMachineGunHitDamagesTheLastZombieReportedAndStopsOnlyWhenClipped) {
    struct Case {
        const char* name;
        std::vector<int> hits; // 0 a sturdy zombie, 1 a pickup
        double fraction;
        bool damages;
        bool stops;
    };
    // A fraction below 1 means the streak was clipped on its way. The last object reported decides
    // alone: with a pickup last, the zombie before it is not hurt and the streak flies on even at
    // 0.5.
    const Case cases[] = {
        {"nothing met", {}, 1.0, false, false},     {"unclipped zombie", {0}, 1.0, true, false},
        {"clipped zombie", {0}, 0.25, true, true},  {"a pickup last", {0, 1}, 0.5, false, false},
        {"a zombie last", {1, 0}, 0.5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZombieSceneObject* zombie = placeSturdyZombie(Vec2D(0.0, 0.0));
        auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets", std::optional<int>(1));
        std::vector<SceneObject*> hits;
        for (int kind : c.hits) {
            // The two branches have different pointer types, and the cast gives them the common
            // base the conditional needs.
            hits.push_back(kind == 0 ? static_cast<SceneObject*>(zombie) : pickup);
        }
        MachineGunProjectile shot(Vec2D(10.0, 20.0), Vec2D(0.0, 1.0));
        fake().clearCalls();
        EXPECT_EQ(shot.hit(*scene, hits, c.fraction), nullptr); // a sturdy zombie does not die
        EXPECT_EQ(damageCalls(*zombie), c.damages ? 1u : 0u);
        EXPECT_EQ(shot.stopped(), c.stops);
        // The streak starts 120 long at y = 20 and points down. A fraction of 0.25 ends it at y =
        // 50, one of 0.5 at y = 80, and an unstopped one at y = 140.
        EXPECT_EQ(shot.end(), c.stops ? Vec2D(10.0, 20.0 + 120.0 * c.fraction) : Vec2D(10.0, 140.0));
        shot.dispose();
        scene->remove(*zombie);
        scene->remove(*pickup);
    }
}

TEST_F(ProjectileTest, AMachineGunHitThatKillsReturnsTheZombie) {
    ZombieSceneObject* zombie = doomedZombie(Vec2D(0.0, 0.0));
    MachineGunProjectile shot(Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    std::vector<SceneObject*> hits{zombie};
    EXPECT_EQ(shot.hit(*scene, hits, 0.5), zombie);
    EXPECT_TRUE(zombie->dead());
    shot.dispose();
}

TEST_F(ProjectileTest, ARailGunHitGivesEachZombieSixCallsAtMostAndReturnsTheLastOneKilled) {
    ZombieSceneObject* first = doomedZombie(Vec2D(0.0, 0.0));
    ZombieSceneObject* second = doomedZombie(Vec2D(300.0, 0.0));
    ZombieSceneObject* survivor = placeSturdyZombie(Vec2D(600.0, 0.0));
    auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets", std::optional<int>(1));
    // The survivor comes last and the pickup in between, so the result can only be the last zombie
    // killed and not simply the last object met. The beam passes through the pickup without taking
    // it.
    std::vector<SceneObject*> hits{first, pickup, second, survivor};
    RailGunProjectile beam(540.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    fake().clearCalls();
    EXPECT_EQ(beam.hit(*scene, hits, 0.1), second);
    EXPECT_TRUE(first->dead());
    EXPECT_TRUE(second->dead());
    EXPECT_EQ(damageCalls(*survivor), 6u);
    EXPECT_EQ(beam.end(), Vec2D(540.0, 0.0)); // the fraction is not used
    EXPECT_FALSE(pickup->picked());

    // Once stopped, a beam never hits again.
    ZombieSceneObject* later = doomedZombie(Vec2D(900.0, 0.0));
    std::vector<SceneObject*> again{later};
    EXPECT_EQ(beam.hit(*scene, again, 1.0), nullptr);
    EXPECT_FALSE(later->dead());
    beam.dispose();
}

// A zombie killed by the beam takes no further calls: no bullet hole is spent on it after its kill word.
TEST_F(ProjectileTest, ARailGunStopsDamagingAZombieOnceItIsKilled) {
    std::vector<ZombieSceneObject*> zombies;
    std::vector<SceneObject*> hits;
    // Whether a damage call uses a hole or the hit counter varies, so twelve zombies are tried. At
    // most three of the six calls can go into holes, and the next one kills, so each of them dies.
    for (int i = 0; i < 12; ++i) {
        ZombieSceneObject* zombie = placeSturdyZombie(Vec2D(300.0 * i, 0.0));
        setNumber(zombie->stateMachine(), "Hit", 2.0); // bullet holes still to spend
        zombies.push_back(zombie);
        hits.push_back(zombie);
    }
    RailGunProjectile beam(540.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    fake().clearCalls();
    EXPECT_EQ(beam.hit(*scene, hits, 1.0), zombies.back());
    for (ZombieSceneObject* zombie : zombies) {
        ASSERT_TRUE(zombie->dead());
        std::vector<uint64_t> bullets;
        for (const char* name : {"Bullet_1", "Bullet_2", "Bullet_3"}) {
            bullets.push_back(inputHandle(zombie->stateMachine(), Input::trigger, name));
        }
        const auto& calls = fake().calls();
        // Starts past the end, so no trigger counts as late until the kill word has been seen.
        // That word is the text set on this zombie's own artboard.
        size_t killedAt = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name == "artboardSetText" && calls[i].args[0] == Arg{handleOf(zombie->artboard())}) {
                killedAt = i;
            }
            if (calls[i].name == "fireTrigger" && i > killedAt) {
                EXPECT_EQ(std::count(bullets.begin(), bullets.end(), std::get<uint64_t>(calls[i].args[0])),
                          0);
            }
        }
    }
    beam.dispose();
}

TEST_F(ProjectileTest, ARailGunHitOnNothingStillStopsTheBeam) {
    RailGunProjectile beam(540.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    std::vector<SceneObject*> none;
    EXPECT_EQ(beam.hit(*scene, none, 1.0), nullptr);
    // The beam stops on its first hit test whether or not it met something, so it cannot do damage
    // in a later frame.
    EXPECT_TRUE(beam.stopped());
    beam.dispose();
}

TEST_F(ProjectileTest, AStreakFliesFastGrowsAndShrinksIntoItsImpactPoint) {
    MachineGunProjectile shot(Vec2D(0.0, 0.0), Vec2D(0.0, 1.0));
    EXPECT_EQ(shot.end(), Vec2D(0.0, 120.0));
    shot.advance(hero(), 0.1);
    // In 0.1 s the tail moves 505 and the tip 606, a fifth faster, so the streak grows from 120 to
    // 221.
    EXPECT_DOUBLE_EQ(shot.start().y, 505.0);
    EXPECT_DOUBLE_EQ(shot.end().y, 120.0 + 606.0);

    shot.stop(0.5);
    // Read back and not calculated, since what matters is that the tip stays there while the tail
    // closes in.
    const Vec2D impact = shot.end();
    shot.advance(hero(), 0.05); // 13 x 0.05 = 0.65 of the way
    EXPECT_DOUBLE_EQ(shot.start().y, 505.0 + (impact.y - 505.0) * 0.65);
    EXPECT_EQ(shot.end(), impact);
    // At 13 per second the tail arrives after 1/13 s. A step of 0.5 s would carry it 6.5 times as
    // far, so it has to be held at the impact point.
    for (double step : {1.0 / 13.0, 0.5}) {
        SCOPED_TRACE(step);
        MachineGunProjectile stopped(Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
        stopped.stop(1.0);
        stopped.advance(hero(), step);
        EXPECT_EQ(stopped.start(), stopped.end());
        stopped.dispose();
    }
    shot.dispose();
}

TEST_F(ProjectileTest, ABeamFollowsTheMuzzleAndThinsOut) {
    Hero& h = hero();
    ASSERT_NE(h.muzzle(), nullptr);
    // The first two numbers are where the x axis points, (0, 2), and the last two are the muzzle's
    // place relative to the hero. The axis keeps its length of 2, so a beam of 100 reaches 200.
    fake().worldTransforms()[handleOf(*h.muzzle())] = {0, 2, -2, 0, 10, 20};
    RailGunProjectile beam(100.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    beam.advance(h, 0.1);
    EXPECT_EQ(beam.start(), h.position() + Vec2D(10.0, 20.0));
    EXPECT_EQ(beam.direction(), Vec2D(0.0, 2.0)); // not normalised
    EXPECT_EQ(beam.end(), beam.start() + Vec2D(0.0, 200.0));
    EXPECT_DOUBLE_EQ(beam.thickness(), 15.0);
    beam.advance(h, 0.5);
    // The thickness ends at zero and does not turn negative once the beam has outlived its
    // thinning.
    EXPECT_EQ(beam.thickness(), 0.0);
    beam.dispose();
}

TEST_F(ProjectileTest, AShotIsSpentOnlyOnceItOutlivesItsLifetime) {
    struct Case {
        const char* name;
        std::unique_ptr<Projectile> shot;
        double lifetime;
    };
    Case cases[] = {
        {"machine gun", std::make_unique<MachineGunProjectile>(Vec2D(0.0, 0.0), Vec2D(1.0, 0.0)), 0.5},
        {"rail gun", std::make_unique<RailGunProjectile>(100.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0)), 0.3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two halves add up to the lifetime without rounding, so the age is exactly at the limit.
        // The shot still lives there, and the smallest step beyond it makes advance return true.
        EXPECT_FALSE(c.shot->advance(hero(), c.lifetime / 2.0));
        EXPECT_FALSE(c.shot->advance(hero(), c.lifetime / 2.0));
        EXPECT_EQ(c.shot->age(), c.lifetime);
        EXPECT_FALSE(c.shot->isDead());
        EXPECT_TRUE(c.shot->advance(hero(), 1e-9));
        EXPECT_TRUE(c.shot->isDead());
        c.shot->dispose();
    }
}

TEST_F(ProjectileTest, DisposeReleasesThePathAndTheBeamsOwnPaint) {
    const size_t before = fake().liveCount();
    // Made before the counting starts, so that the shared stroke is not mistaken for something a
    // shot owns.
    MachineGunProjectile::machineGunStroke(); // shared, made once
    const size_t withStroke = fake().liveCount();
    MachineGunProjectile shot(Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    RailGunProjectile beam(100.0, Vec2D(0.0, 0.0), Vec2D(1.0, 0.0));
    // Three objects: a path for each shot and the paint of the beam.
    EXPECT_EQ(fake().liveCount(), withStroke + 3);
    shot.dispose();
    beam.dispose();
    EXPECT_EQ(fake().liveCount(), withStroke);
    // At most one, because the stroke may exist already when the test begins.
    EXPECT_LE(withStroke, before + 1);
}

TEST_F(ProjectileTest, TheJitterNudgesTheDirectionSidewaysOnly) {
    // The nudge is random, so fifty draws are checked. It is added to x only: along x the
    // normalising takes it away again, while downwards it tilts the direction by less than 0.05,
    // which leaves y above 0.998.
    for (int i = 0; i < 50; ++i) {
        const Vec2D along = jitter(Vec2D(1.0, 0.0));
        EXPECT_NEAR(along.x, 1.0, 1e-15) << i; // (1 + nudge, 0) normalised
        EXPECT_EQ(along.y, 0.0) << i;
        const Vec2D down = jitter(Vec2D(0.0, 1.0));
        EXPECT_LT(std::abs(down.x), 0.05) << i;
        EXPECT_NEAR(down.x * down.x + down.y * down.y, 1.0, 1e-12) << i;
        EXPECT_GT(down.y, 0.99) << i;
    }
}

} // namespace
} // namespace wendo
