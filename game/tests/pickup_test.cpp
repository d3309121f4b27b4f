// Pickups on the recording engine: their bullet type and its look, being taken once, and what the hero
// gets from walking over one.

#include "actor_test_support.hpp"

namespace wendo {
namespace {

using namespace wendo::testing;

class PickupTest : public ActorTest {};

TEST_F(PickupTest, ItShowsItsBulletTypeAndChoosesOneWhenNoneIsGiven) {
    // A given type is kept as it is. 7 is none of the two types chosen at random, yet it is stored
    // and shown too.
    for (int type : {0, 1, 7}) {
        SCOPED_TRACE(type);
        auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets", std::optional<int>(type));
        EXPECT_EQ(pickup->bulletType(), type);
        EXPECT_EQ(numberOf(pickup->stateMachine(), "numColor"), type);
    }
    int counts[2] = {0, 0};
    // The choice is random, so it is repeated. With even odds, forty draws of one single type
    // would come about once in 5 x 10^11 runs.
    for (int i = 0; i < 40; ++i) {
        auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets");
        // An assertion and not an expectation, because the type is used as an index into the two
        // counters below.
        ASSERT_TRUE(pickup->bulletType() == 0 || pickup->bulletType() == 1) << pickup->bulletType();
        EXPECT_EQ(numberOf(pickup->stateMachine(), "numColor"), pickup->bulletType());
        ++counts[pickup->bulletType()];
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
}

TEST_F(PickupTest, OnlyTheFirstPickupCountsAndPlaysThePickUp) {
    auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets", std::optional<int>(1));
    fake().clearCalls();
    EXPECT_TRUE(pickup->pickup());
    EXPECT_TRUE(pickup->picked());
    EXPECT_FALSE(pickup->pickup());
    // Two calls but one write: the second call must not play the animation again.
    EXPECT_EQ(writesTo(pickup->stateMachine(), Input::number, "numPick"), std::vector<Arg>{1.0f});
}

TEST_F(PickupTest, WithoutItsInputsItIsStillTakenOnce) {
    // The inputs have to be gone before the pickup is placed. Being taken is then remembered by
    // the object itself and does not depend on the engine's input.
    fake().setMissing("numColor");
    fake().setMissing("numPick");
    auto* pickup = place<Pickup>(Vec2D(0.0, 0.0), "bullets", std::optional<int>(0));
    EXPECT_TRUE(pickup->pickup());
    EXPECT_FALSE(pickup->pickup());
    EXPECT_TRUE(fake().callsNamed("setNumberValue").empty());
}

TEST_F(PickupTest, WalkingOverOneGivesTheWeaponOfItsType) {
    struct Case {
        int type;
        HeroWeapon weapon;
        std::vector<Arg> color; // what the hero's "numColor" is set to
    };
    // The hero's colour numbers run opposite to the pickup's: type 0 sets 1 and type 1 sets 0. An
    // unknown type gives no weapon and writes no colour, but is still used up and still delays the
    // next shot.
    const Case cases[] = {
        {0, HeroWeapon::railGun, {1.0f}}, {1, HeroWeapon::machineGun, {0.0f}}, {7, HeroWeapon::none, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Hero& h = makeHero();
        auto* pickup =
            place<Pickup>(h.position() + Vec2D(0.0, contactAhead), "bullets", std::optional<int>(c.type));
        fake().clearCalls();
        elapse(0.2);
        // A step of zero seconds keeps the hero in place and takes nothing off his cooldown, so
        // the 0.3 can be compared directly.
        h.advance(0.0);
        EXPECT_TRUE(pickup->picked());
        EXPECT_EQ(h.weapon(), c.weapon);
        EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.3); // the next shot waits
        EXPECT_EQ(writesTo(heroMachine(), Input::number, "numColor"), c.color);

        // Taken: walking over it again gives nothing.
        elapse(0.2);
        h.advance(0.0);
        EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.3);
        // Removed so that the next case's hero meets only his own pickup.
        scene->remove(*pickup);
    }
}

TEST_F(PickupTest, SeveralPickupsAreTakenInOneContactTest) {
    Hero& h = makeHero();
    const Vec2D at = h.position() + Vec2D(0.0, contactAhead);
    auto* railGun = place<Pickup>(at + Vec2D(-30.0, 0.0), "bullets", std::optional<int>(0));
    auto* machineGun = place<Pickup>(at + Vec2D(30.0, 0.0), "bullets", std::optional<int>(1));
    elapse(0.2);
    h.advance(0.0);
    EXPECT_TRUE(railGun->picked());
    EXPECT_TRUE(machineGun->picked());
    // The delays add up, 0.3 for each pickup. Which of the two weapons he ends up with is left
    // open.
    EXPECT_DOUBLE_EQ(h.fireCooldown(), 0.6);
    EXPECT_NE(h.weapon(), HeroWeapon::none);
}

} // namespace
} // namespace wendo
