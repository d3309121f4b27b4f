// The hints and kill counter against the recording engine: which sign each moment of a level shows,
// the victory line, a HUD file missing an artboard, and what a frame draws and lays out.

#include "fake_engine_test.hpp"
#include "hud.hpp"

#include <string>

namespace wendo {
namespace {

using kestro::testing::Arg;
using kestro::testing::Call;
using kestro::testing::fake;

using HudTest = kestro::testing::FakeEngineTest;

std::unique_ptr<kestro::File> hudFile() {
    const uint8_t bytes[] = {1};
    return kestro::decodeFFIOrvoFile(bytes);
}

TEST(HudSigns, EachMomentOfALevelShowsItsSign) {
    using Sign = Hud::Sign;
    struct Row {
        const char* moment;
        Hud::Status status;
        Sign sign;
    };
    const Row rows[] = {
        {"fading in, unarmed", {false, false, false, false, false, 0}, Sign::none},
        {"started, unarmed", {true, false, false, false, false, 0}, Sign::gunHint},
        {"armed", {true, true, false, false, false, 3}, Sign::none},
        {"past the end line", {true, true, false, false, true, 40}, Sign::victory},
        {"past the end line, never armed", {true, false, false, false, true, 0}, Sign::victory},
        {"just dead", {true, true, true, false, false, 5}, Sign::none},
        {"dead, a press returns", {true, true, true, true, false, 5}, Sign::pressToContinue},
        {"dead past the end line", {true, true, true, true, true, 5}, Sign::pressToContinue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moment);
        EXPECT_EQ(Hud::signFor(row.status), row.sign);
    }
}

TEST(HudSigns, TheVictoryLineCountsTheKills) {
    EXPECT_EQ(Hud::victoryLine(0), "You made it! 0 zombies down");
    EXPECT_EQ(Hud::victoryLine(1), "You made it! 1 zombie down");
    EXPECT_EQ(Hud::victoryLine(42), "You made it! 42 zombies down");
}

TEST_F(HudTest, AFileWithoutAnArtboardIsNamedAndReleased) {
    // GunHint, Victory, then no Continue.
    fake().scriptHandles("orvoFileArtboardNamed", {0x9001, 0x9002, 0});
    std::string reason;
    EXPECT_EQ(Hud::make(hudFile(), reason), nullptr);
    EXPECT_EQ(reason, "no artboard \"Continue\"");
    EXPECT_EQ(fake().liveCount(), 0u);
}

TEST_F(HudTest, AFrameDrawsTheCounterAndOneSignAndLaysOutTextOnlyWhenItChanges) {
    std::string reason;
    std::unique_ptr<Hud> hud = Hud::make(hudFile(), reason);
    ASSERT_NE(hud, nullptr) << reason;
    const LevelView view = LevelView::of(toolkit::Size{1280.0, 720.0});
    kestro::FFIOrvoRenderer renderer = kestro::Renderer::make();
    auto texts = [] { return fake().callsNamed("artboardSetText"); };

    Hud::Status status;
    fake().clearCalls();
    hud->draw(renderer, 0.016, view, status); // before start: nothing
    EXPECT_TRUE(fake().callsNamed("artboardDraw").empty());

    status.started = true;
    hud->draw(renderer, 0.016, view, status);
    EXPECT_EQ(fake().callsNamed("artboardDraw").size(), 2u); // the counter and the gun hint
    EXPECT_TRUE(texts().empty());                            // the counter already reads 0

    status.armed = true;
    status.kills = 7;
    fake().clearCalls();
    hud->draw(renderer, 0.016, view, status);
    hud->draw(renderer, 0.016, view, status);
    EXPECT_EQ(fake().callsNamed("artboardDraw").size(), 2u); // the counter alone, twice
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].args[1], Arg{std::string("Kills")});
    EXPECT_EQ(texts()[0].args[2], Arg{std::string("7")});

    status.reachedEnd = true;
    fake().clearCalls();
    hud->draw(renderer, 0.016, view, status);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].args[2], Arg{std::string("You made it! 7 zombies down")});

    // In virtual pixels: the view's scale, then the counter's corner 24 virtual pixels in from the
    // top-right corner.
    const std::vector<Call> transforms = fake().callsNamed("transform");
    ASSERT_GE(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].args[0], Arg{static_cast<float>(view.scale)});
    EXPECT_EQ(transforms[1].args[4], Arg{static_cast<float>(view.size.width - Hud::cornerMargin)});
    EXPECT_EQ(transforms[1].args[5], Arg{static_cast<float>(Hud::cornerMargin)});
    hud->dispose();
    EXPECT_EQ(fake().liveCount(), 0u);
}

} // namespace
} // namespace wendo
