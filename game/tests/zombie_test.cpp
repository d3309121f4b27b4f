// Zombies on the recording engine: placing one on a free spot, wandering, chasing and fleeing, and the
// damage rule with its bullet holes, knocked-off pieces, kill words and kill count.

#include "actor_test_support.hpp"

#include <numbers>

namespace wendo {
namespace {

using namespace wendo::testing;

// Fixture for the zombie tests: every test starts with a living hero in the scene, because chasing
// depends on his position and kills are counted on him. Zombies are placed relative to him or far
// off at x 3000 and beyond, then driven by advance() or damage().
class ZombieTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        makeHero(); // at (1200, 0)
    }
    // Units per second: a 0.1 s step covers 25 for a fast zombie and 10 for any other.
    double pace(const ZombieSceneObject& zombie) const { return zombie.fast() ? 250.0 : 100.0; }
    static size_t pieceCount(const Scene& level) {
        size_t pieces = 0;
        for (const auto& [object, owned] : level.objects) {
            // Arms, legs and leg bones all come from spawnLimb() as ArmSceneObject, so this one
            // cast finds every kind of limb.
            pieces += dynamic_cast<ArmSceneObject*>(object) != nullptr ? 1 : 0;
        }
        return pieces;
    }
};

TEST_F(ZombieTest, ItChasesTheLivingHeroOnlyWithinSixHundredUnits) {
    struct Case {
        const char* name;
        Vec2D offset; // from the hero
        bool chases;
        double sideways; // the unit direction's x part, when chasing
    };
    // The limit itself is outside: 600 does not chase, 599.9 does. The diagonal case is 500 away,
    // so its sideways part is -300 / 500 = -0.6. On the hero there is no direction to take, and
    // the sideways part must come out as 0.
    const Case cases[] = {
        {"exactly 600 away", {600.0, 0.0}, false, 0.0},  {"just inside", {599.9, 0.0}, true, -1.0},
        {"diagonal inside", {300.0, 400.0}, true, -0.6}, {"on the hero", {0.0, 0.0}, true, 0.0},
        {"far behind", {0.0, -5000.0}, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* zombie = place<ZombieSceneObject>(hero().position() + c.offset);
        const Vec2D from = zombie->position();
        // Read before the step, because a chase resets it to 0 and wandering adds the step to it.
        const double phase = zombie->wanderTime();
        const double step = pace(*zombie) * 0.1;
        EXPECT_TRUE(zombie->advance(0.1));
        if (c.chases) {
            // Always up the road at full pace; sideways towards the hero.
            EXPECT_DOUBLE_EQ(zombie->position().x, from.x + c.sideways * step);
            EXPECT_DOUBLE_EQ(zombie->position().y, from.y - step);
            // A chase drags the home column along and restarts the sway, so a zombie that loses
            // the hero wanders around the place it reached instead of jumping back to its old
            // column.
            EXPECT_EQ(zombie->homeX(), zombie->position().x);
            EXPECT_EQ(zombie->wanderTime(), 0.0);
        } else {
            // Wandering sways up to 100 units either side of the home column, by the sine of half
            // the wander time. A freshly placed zombie's home is its own x.
            EXPECT_DOUBLE_EQ(zombie->position().x, from.x + 100.0 * std::sin(0.5 * (phase + 0.1)));
            // A wandering zombie moves up the road by less than its full pace, and may not move up
            // at all in a step, but it never goes back down.
            EXPECT_LE(zombie->position().y, from.y);
            EXPECT_GT(zombie->position().y, from.y - step);
            EXPECT_EQ(zombie->homeX(), from.x);
        }
        // Removed so that each case runs with a single zombie in the scene.
        scene->remove(*zombie);
    }
}

TEST_F(ZombieTest, OnceTheHeroIsDeadItTurnsAwayFromHim) {
    killHero();
    auto* zombie = place<ZombieSceneObject>(hero().position() + Vec2D(300.0, 0.0));
    const Vec2D from = zombie->position();
    zombie->advance(0.1);
    const double step = pace(*zombie) * 0.1;
    // The zombie stands to the hero's right, so fleeing adds to x where chasing would subtract.
    // The move up the road is the same in both.
    EXPECT_DOUBLE_EQ(zombie->position().x, from.x + step);
    EXPECT_DOUBLE_EQ(zombie->position().y, from.y - step);
}

TEST_F(ZombieTest, PoseFourMakesAFastZombie) {
    int fast = 0, slow = 0;
    for (int i = 0; i < 40; ++i) {
        // 100 units straight below the hero is within chasing range, so the zombie moves up at its
        // full pace and the y step shows its speed directly. A wandering zombie's step would vary.
        auto* zombie = place<ZombieSceneObject>(hero().position() + Vec2D(0.0, 100.0));
        EXPECT_EQ(zombie->fast(), numberOf(zombie->stateMachine(), "Pose") == 4.0);
        const double y = zombie->position().y;
        zombie->advance(0.1);
        EXPECT_DOUBLE_EQ(zombie->position().y, y - (zombie->fast() ? 25.0 : 10.0));
        (zombie->fast() ? fast : slow)++;
        scene->remove(*zombie);
    }
    // The pose is random. Without both kinds among the 40, the checks above would have covered
    // only one speed.
    EXPECT_GT(fast, 0);
    EXPECT_GT(slow, 0);
}

// Every damage call on many zombies, each checked against the rule: a remaining bullet hole is spent
// (or not) on a coin flip; otherwise the hit counter counts up to 2, the call that reaches 2 may knock a
// piece off but never kills, and only the next call past the bullet holes kills.
TEST_F(ZombieTest, EveryDamageCallFollowsTheRule) {
    int pieces = 0, bringsToTwo = 0, bulletHoles = 0;
    for (int z = 0; z < 30; ++z) {
        auto* zombie = place<ZombieSceneObject>(Vec2D(3000.0 + 300.0 * z, 0.0));
        kestro::StateMachine& machine = zombie->stateMachine();
        for (int call = 0; call < 20; ++call) {
            SCOPED_TRACE(::testing::Message() << "zombie " << z << ", call " << call);
            // The state is captured before the call, since which branch of the rule applies
            // depends on what was true then.
            const int bullets = zombie->bulletIndex();
            const double hit = numberOf(machine, "Hit");
            const bool wasDead = zombie->dead();
            const int kills = hero().kills();
            const size_t before = pieceCount(*scene);
            fake().clearCalls();
            const bool result = zombie->damage(*file, z % 2 == 0);
            // A moved bullet index means the flip spent a hole. That call does nothing else: Hit
            // stays put, and the result only repeats whether the zombie was already dead, because
            // a dead zombie can still take holes.
            if (zombie->bulletIndex() != bullets) {
                ++bulletHoles;
                EXPECT_EQ(zombie->bulletIndex(), bullets + 1);
                // The trigger is named after the new index: going from 1 to 2 fires Bullet_2.
                EXPECT_EQ(firesOf(machine, "Bullet_" + std::to_string(bullets + 1)), 1u);
                EXPECT_EQ(result, wasDead);
                EXPECT_EQ(numberOf(machine, "Hit"), hit);
            } else if (wasDead) {
                // A dead zombie with no hole spent still answers true, but writes no number and no
                // text, so its kill word is not replaced.
                EXPECT_TRUE(result);
                EXPECT_TRUE(fake().callsNamed("setNumberValue").empty());
                EXPECT_TRUE(fake().callsNamed("artboardSetText").empty());
            } else if (hit != 2.0) {
                EXPECT_FALSE(result);
                EXPECT_FALSE(zombie->dead());
                EXPECT_EQ(numberOf(machine, "Hit"), hit + 1.0);
                if (hit + 1.0 == 2.0) {
                    ++bringsToTwo;
                    // Only the call that brings Hit to 2 may add a limb. The check after the
                    // branches caps it at one per call.
                    pieces += static_cast<int>(pieceCount(*scene) - before);
                } else {
                    EXPECT_EQ(pieceCount(*scene), before);
                }
            } else {
                EXPECT_TRUE(result);
                EXPECT_TRUE(zombie->dead());
                EXPECT_EQ(hero().kills(), kills + 1);
            }
            EXPECT_LE(pieceCount(*scene), before + 1);
        }
        // Every call on a living zombie either spends a hole or moves the counter on, so none is
        // wasted and 20 calls are enough to kill.
        EXPECT_TRUE(zombie->dead());
    }
    // Each of the 30 zombies passes through 2 exactly once. The knock-off itself is a matter of
    // chance, so it must happen for some of them but not for all.
    EXPECT_EQ(bringsToTwo, 30);
    EXPECT_GT(pieces, 0);
    EXPECT_LT(pieces, 30);
    EXPECT_GT(bulletHoles, 0);
}

TEST_F(ZombieTest, AKillWritesItsWordAndTheLevelsCountOnTheZombie) {
    struct Case {
        bool byRailGun;
        const char* run;
        const char* look;
        const char* otherLook;
    };
    // The rail gun comes up twice, so the third kill shows that the count runs on across weapons
    // and zombies.
    const Case cases[] = {{true, "Zap", "Death_2", "IsDeath"},
                          {false, "Splat", "IsDeath", "Death_2"},
                          {true, "Zap", "Death_2", "IsDeath"}};
    int kill = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kill " << kill + 1);
        auto* zombie = placeSturdyZombie(Vec2D(3000.0, 0.0));
        // Uses up the bullet holes first. With one left, the flip could spend it on the final call
        // and the zombie would survive.
        while (zombie->bulletIndex() < 3) {
            zombie->damage(*file, c.byRailGun);
        }
        // With Hit at 2 and no holes left, the next call must be the kill. Clearing the log after
        // this keeps the setup's own writes out of the checks.
        setNumber(zombie->stateMachine(), "Hit", 2.0);
        fake().clearCalls();
        EXPECT_TRUE(zombie->damage(*file, c.byRailGun));
        ++kill;
        EXPECT_EQ(hero().kills(), kill);
        const std::vector<Call> texts = fake().callsNamed("artboardSetText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].args[0], Arg{handleOf(zombie->artboard())});
        EXPECT_EQ(texts[0].args[1], Arg{std::string(c.run)});
        const std::string text = std::get<std::string>(texts[0].args[2]);
        // The count is the hero's total, not the zombie's, so the three texts end in x1, x2 and
        // x3.
        const std::string suffix = " x" + std::to_string(kill);
        // Guards the subtraction below: sizes are unsigned, and a text shorter than the suffix
        // would wrap around.
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        const std::string word = text.substr(0, text.size() - suffix.size());
        const auto& words = c.byRailGun
                                ? std::vector<std::string_view>(ZombieSceneObject::railGunWords.begin(),
                                                                ZombieSceneObject::railGunWords.end())
                                : std::vector<std::string_view>(ZombieSceneObject::machineGunWords.begin(),
                                                                ZombieSceneObject::machineGunWords.end());
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
        // Exactly one write of true to the weapon's own death input, and none at all to the other,
        // not even false.
        EXPECT_EQ(writesTo(zombie->stateMachine(), Input::boolean, c.look), std::vector<Arg>{true});
        EXPECT_TRUE(writesTo(zombie->stateMachine(), Input::boolean, c.otherLook).empty());
    }
}

TEST_F(ZombieTest, WithoutPieceArtboardsNothingIsKnockedOff) {
    for (const char* piece : {"Arm", "Leg", "Leg bone"}) {
        fake().setMissing(piece);
    }
    for (int z = 0; z < 20; ++z) {
        auto* zombie = place<ZombieSceneObject>(Vec2D(3000.0 + 300.0 * z, 0.0));
        for (int call = 0; call < 20 && !zombie->dead(); ++call) {
            zombie->damage(*file, false);
        }
        // Failing to make a piece must not hold up the damage rule: the zombie still dies.
        EXPECT_TRUE(zombie->dead());
    }
    EXPECT_EQ(pieceCount(*scene), 0u);
}

// make() draws the artboard's kind and number, then up to 40 candidate spots; replaying the class's
// generator from the same seed tells which candidate it took.
TEST_F(ZombieTest, MakeTakesTheFirstFreeSpotOrElseTheFortieth) {
    const Vec2D area(1000.0, 500.0);
    const double top = 2000.0;
    struct Case {
        const char* name;
        bool occupied;
        int candidate; // 1-based
    };
    // The free case has to run first, because the blocker placed for the second one stays in the
    // scene.
    for (const Case& c : {Case{"free", false, 1}, Case{"occupied", true, 40}}) {
        SCOPED_TRACE(c.name);
        if (c.occupied) {
            // The huge box is in force only while the blocker is placed. The usual box is restored
            // before make() runs, so the new zombie is tested at its normal size.
            fake().setBounds({-1e5f, -1e5f, 1e5f, 1e5f});
            place<DynamicSceneObject>(Vec2D(1000.0, top)); // a character over the whole area
            fake().setBounds(actorBox);
        }
        GameRandom::seedAll(99);
        fake().clearCalls();
        std::unique_ptr<ZombieSceneObject> zombie = ZombieSceneObject::make(*file, area, *scene, top);
        ASSERT_NE(zombie, nullptr);

        // Seeding again rewinds the generator to where make() began. The replay must then draw in
        // the same order as make(): kind, number, then x and y for each candidate. An extra or
        // swapped draw would shift everything after it.
        GameRandom::seedAll(99);
        GameRandom& replay = ZombieSceneObject::random();
        const bool male = replay.nextBool();
        const int number = replay.nextInt(8) + 1;
        Vec2D expected(0.0, 0.0);
        for (int i = 0; i < c.candidate; ++i) {
            // x is drawn in its own statement because C++ does not fix the order in which
            // arguments are evaluated. Drawn inside the Vec2D call, x and y could swap their
            // random values.
            const double x = 350.0 + replay.nextDouble() * area.x;
            expected = Vec2D(x, top + replay.nextDouble() * area.y);
        }
        // When every spot is taken, the fortieth candidate is used although it is occupied, so
        // make() still returns a zombie instead of giving up.
        EXPECT_EQ(zombie->position(), expected);
        const std::string name = (male ? "Male Zombie " : "Female Zombie ") + std::to_string(number);
        const std::vector<Call> lookups = fake().callsNamed("orvoFileArtboardNamed");
        // One lookup shows that the artboard is chosen once, before the search for a spot, and not
        // again for each candidate.
        ASSERT_EQ(lookups.size(), 1u);
        EXPECT_EQ(lookups[0].args[1], Arg{name});
        EXPECT_EQ(callsOn("artboardSetFrameOrigin", handleOf(zombie->artboard())).front().args[1],
                  Arg{false});
        // make() hands the zombie to its caller and does not add it to the scene, so the test has
        // to dispose of it.
        zombie->dispose();
    }
}

TEST_F(ZombieTest, MakeWithoutItsArtboardMakesNothing) {
    for (const char* kind : {"Male Zombie ", "Female Zombie "}) {
        // All 16 names make() can draw are missing, so every random choice below has to fail.
        for (int n = 1; n <= 8; ++n) {
            fake().setMissing(kind + std::to_string(n));
        }
    }
    const size_t live = fake().liveCount();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ZombieSceneObject::make(*file, Vec2D(1000.0, 500.0), *scene, 0.0), nullptr);
    }
    // The live count must be unchanged after ten failed attempts: a failed make() leaves no engine
    // object behind.
    EXPECT_EQ(fake().liveCount(), live);
}

} // namespace
} // namespace wendo
