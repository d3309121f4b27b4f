// The hero's weapons on the recording engine: the cooldown, bursts and beams with their shot words, the
// no-fire stretch before the end line, the ray test against the zombies' bodies, heads popping, and the
// overlay machines of the top layer.

#include "actor_test_support.hpp"

namespace wendo {
namespace {

using namespace wendo::testing;

constexpr int railGunType = 0;
constexpr int machineGunType = 1;

class HeroWeaponsTest : public ActorTest {
protected:
    // A hero at (1200, 0) who has walked over a pickup of `bulletType` (his cooldown is then 0.3).
    Hero& armedHero(int bulletType) {
        Hero& h = makeHero();
        place<Pickup>(h.position() + Vec2D(0.0, contactAhead), "bullets", std::optional<int>(bulletType));
        elapse(0.2);
        h.advance(0.0);
        EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.3);
        return h;
    }
    void pull(Hero& h, double length) {
        h.onPointerDown(Vec2D(0.0, 0.0));
        h.onPointerMove(Vec2D(0.0, length), Vec2D(0.0, 0.0));
    }
    // Steps the firing hero until his first shot has left: 0.15 s twice.
    void fireOnce(Hero& h) {
        pull(h, 60.0);
        h.advance(0.15);
        ASSERT_TRUE(h.projectiles().empty());
        h.advance(0.15);
        ASSERT_FALSE(h.projectiles().empty());
    }
    // Damage calls a sturdy zombie has taken: bullet holes spent plus hits counted.
    static size_t damageCalls(ZombieSceneObject& zombie) {
        size_t calls = writesTo(zombie.stateMachine(), Input::number, "Hit").size();
        for (const char* bullet : {"Bullet_1", "Bullet_2", "Bullet_3"}) {
            calls += firesOf(zombie.stateMachine(), bullet);
        }
        return calls;
    }
    static size_t headCount(const Scene& level) {
        size_t heads = 0;
        for (const auto& [object, owned] : level.objects) {
            heads += dynamic_cast<HeadSceneObject*>(object) != nullptr ? 1 : 0;
        }
        return heads;
    }
};

TEST_F(HeroWeaponsTest, WithoutAWeaponNothingIsFiredAndTheCooldownIsHeldAtZero) {
    Hero& h = armedHero(7); // collected, but it gives no weapon
    EXPECT_EQ(h.weapon(), HeroWeapon::none);
    fake().clearCalls();
    pull(h, 60.0);
    h.advance(0.1);
    EXPECT_EQ(h.fireCooldown(), 0.0);
    EXPECT_TRUE(h.projectiles().empty());
    EXPECT_EQ(h.overlayCount(), 0u);
    EXPECT_EQ(firesOf(heroMachine(), "fire"), 0u);
}

TEST_F(HeroWeaponsTest, TheFirstShotLeavesOnceTheCooldownHasRunDownInFiringStates) {
    Hero& h = armedHero(machineGunType);
    pull(h, 20.0); // aiming: the cooldown does not run
    h.advance(1.0);
    EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.3);
    fake().clearCalls();
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    EXPECT_EQ(firesOf(heroMachine(), "fire"), 1u);
}

TEST_F(HeroWeaponsTest, AMachineGunBurstIsTwoWordsAndTwoBulletsFromOneOrigin) {
    Hero& h = armedHero(machineGunType);
    ASSERT_NE(h.muzzle(), nullptr);
    // The muzzle 10 right of and 20 below the hero, pointing down the road.
    fake().worldTransforms()[handleOf(*h.muzzle())] = {0, 1, -1, 0, 10, 20};
    fake().clearCalls();
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    ASSERT_EQ(h.projectiles().size(), 2u);
    EXPECT_EQ(h.overlayCount(), 2u);
    EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.028);
    const Vec2D origin(1210.0, 20.0);
    for (const auto& shot : h.projectiles()) {
        const Vec2D d = shot->direction();
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 1.0, 1e-12);
        EXPECT_LE(std::abs(d.x), 0.05); // the jitter is sideways only
        const Vec2D flown = shot->start() - d * (5050.0 * 0.15);
        EXPECT_NEAR(flown.x, origin.x, 1e-9);
        EXPECT_NEAR(flown.y, origin.y, 1e-9);
    }
    EXPECT_NE(h.projectiles()[0]->direction(), h.projectiles()[1]->direction());
    const std::vector<Call> words = fake().callsNamed("artboardSetText");
    ASSERT_EQ(words.size(), 2u);
    for (const Call& word : words) {
        EXPECT_EQ(word.args[1], Arg{std::string("Pew")});
        const std::string text = std::get<std::string>(word.args[2]);
        EXPECT_TRUE(text == "PEW" || text == "POW" || text == "PING") << text;
    }
}

TEST_F(HeroWeaponsTest, ARailGunShotIsOneBeamAndOneWord) {
    Hero& h = armedHero(railGunType);
    fake().clearCalls();
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    ASSERT_EQ(h.projectiles().size(), 1u);
    EXPECT_EQ(h.overlayCount(), 1u);
    EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.44);
    const auto* beam = dynamic_cast<const RailGunProjectile*>(h.projectiles()[0].get());
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->length(), 0.9 * 600.0);
    const std::vector<Call> words = fake().callsNamed("artboardSetText");
    ASSERT_EQ(words.size(), 1u);
    const std::string text = std::get<std::string>(words[0].args[2]);
    EXPECT_NE(std::string("BLAM!! BLAMMO! BOOM! ZIIING! ZILCH!").find(text), std::string::npos) << text;
}

TEST_F(HeroWeaponsTest, NothingIsFiredInTheLastThousandUnitsBeforeTheEndLine) {
    struct Case {
        double endY; // the hero stands at y 0
        bool fires;
    };
    for (const Case& c : {Case{999.0, false}, Case{1000.0, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.endY);
        Hero& h = armedHero(machineGunType);
        h.setEndY(c.endY);
        pull(h, 60.0);
        h.advance(0.15);
        h.advance(0.15);
        h.advance(0.15);
        EXPECT_EQ(h.projectiles().empty(), !c.fires);
        if (!c.fires) {
            EXPECT_DOUBLE_EQ(h.fireCooldown(), -0.15); // it keeps running down
        }
    }
}

// The beam runs along y 0 from the hero at x 1200 to x 1740; a zombie's body is the circle of radius
// 100 whose centre is 174 above its feet.
TEST_F(HeroWeaponsTest, ABeamHitsABodyItTouchesAndMissesOneItPasses) {
    Hero& h = armedHero(railGunType);
    ZombieSceneObject* touched = placeSturdyZombie(Vec2D(1500.0, 274.0));
    ZombieSceneObject* missed = placeSturdyZombie(Vec2D(1700.0, 274.5));
    ZombieSceneObject* crossed = placeSturdyZombie(Vec2D(1600.0, 174.0));
    ZombieSceneObject* beyond = placeSturdyZombie(Vec2D(1850.0, 174.0)); // past the beam's end
    auto* pickup = place<Pickup>(Vec2D(1400.0, 100.0), "bullets", std::optional<int>(5));
    fake().clearCalls();
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    EXPECT_EQ(damageCalls(*touched), 6u); // a sturdy zombie survives all six
    EXPECT_EQ(damageCalls(*crossed), 6u);
    EXPECT_EQ(damageCalls(*missed), 0u);
    EXPECT_EQ(damageCalls(*beyond), 0u);
    EXPECT_FALSE(pickup->picked());
    EXPECT_TRUE(h.projectiles()[0]->stopped());
    h.advance(0.1); // a beam deals damage once, on the step it is fired
    EXPECT_EQ(damageCalls(*touched), 6u);
}

TEST_F(HeroWeaponsTest, ABulletStopsAtTheFirstBodyOnItsWay) {
    Hero& h = armedHero(machineGunType); // the muzzle points along +x: the jitter leaves (1, 0)
    ZombieSceneObject* nearer = placeSturdyZombie(Vec2D(2100.0, 174.0));
    ZombieSceneObject* farther = placeSturdyZombie(Vec2D(2200.0, 174.0));
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    fake().clearCalls();
    h.onPointerUp(); // no more bursts
    h.advance(0.15); // the burst's streaks now span x 1957.5 to 2229
    EXPECT_EQ(damageCalls(*nearer), 2u);
    EXPECT_EQ(damageCalls(*farther), 0u);
    ASSERT_EQ(h.projectiles().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(h.projectiles()[i]->stopped());
        EXPECT_NEAR(h.projectiles()[i]->end().x, 2000.0, 1e-6); // where the ray entered the body
    }
}

TEST_F(HeroWeaponsTest, ShotWordsAreDrawnForElevenFramesAndTheHealthBarWhileHeLives) {
    Hero& h = armedHero(railGunType);
    ASSERT_NO_FATAL_FAILURE(fireOnce(h));
    h.onPointerUp();
    std::vector<size_t> sizes;
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<kestro::StateMachine*> list;
        h.addBatchMachines(list);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), &healthBarMachine());
        sizes.push_back(list.size());
    }
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 2u), 11);
    EXPECT_EQ(sizes.back(), 1u);
    EXPECT_EQ(h.overlayCount(), 0u);

    killHero();
    std::vector<kestro::StateMachine*> list;
    h.addBatchMachines(list);
    EXPECT_TRUE(list.empty());
}

// Beams of 0.44 s kill one zombie each (its hit counter stands at the killing value); a kill pops a head
// with probability 1/4, but never within 600 ms of the last pop.
TEST_F(HeroWeaponsTest, HeadsPopOnKillsAtMostOncePer600Milliseconds) {
    Hero& h = armedHero(railGunType);
    pull(h, 60.0);
    std::vector<double> pops;
    double now = 0.0;
    int kills = 0;
    for (int beam = 0; beam < 60; ++beam) {
        auto* zombie = place<ZombieSceneObject>(Vec2D(1500.0, 174.0));
        setNumber(zombie->stateMachine(), "Hit", 2.0);
        const size_t heads = headCount(*scene);
        elapse(0.44);
        now += 0.44;
        h.advance(0.44);
        ASSERT_TRUE(zombie->dead()) << beam;
        ++kills;
        if (headCount(*scene) > heads) {
            pops.push_back(now);
        }
        EXPECT_LE(headCount(*scene), heads + 1);
    }
    EXPECT_EQ(h.kills(), kills);
    ASSERT_GE(pops.size(), 2u);
    EXPECT_LT(pops.size(), static_cast<size_t>(kills) / 2);
    for (size_t i = 1; i < pops.size(); ++i) {
        EXPECT_GT(pops[i] - pops[i - 1], 0.6) << "pop " << i;
    }
}

TEST_F(HeroWeaponsTest, WithoutAHeadArtboardKillsPopNothing) {
    fake().setMissing("Head");
    Hero& h = armedHero(railGunType);
    pull(h, 60.0);
    for (int beam = 0; beam < 30; ++beam) {
        auto* zombie = place<ZombieSceneObject>(Vec2D(1500.0, 174.0));
        setNumber(zombie->stateMachine(), "Hit", 2.0);
        elapse(0.7);
        h.advance(0.44);
        ASSERT_TRUE(zombie->dead());
    }
    EXPECT_EQ(headCount(*scene), 0u);
    EXPECT_EQ(h.kills(), 30);
}

} // namespace
} // namespace wendo
