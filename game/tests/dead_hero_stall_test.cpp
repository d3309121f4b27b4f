// A stall while the hero is dead, on the real engine and the packed level: the recording engine cannot
// kill him. The painter is driven frame by frame beside the headless app, whose virtual clock the
// hero's stopwatches read; nothing is rasterised (no texture is bound), the game logic runs in full.
// With seed 1 the crowd kills the hero a few seconds into his walk down the road.

#include "engine_wiring.hpp"
#include "game_random.hpp"
#include "hero.hpp"
#include "main.hpp"
#include "projectile.hpp"
#include "scene.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace wendo {
namespace {

constexpr double frame = 1.0 / 60.0;
const toolkit::Size size{1280.0, 720.0};

toolkit::PointerEvent at(double x, double y) {
    toolkit::PointerEvent event;
    event.localPosition = toolkit::Offset{x, y};
    return event;
}

class DeadHeroStall : public ::testing::Test {
protected:
    void SetUp() override {
        GameRandom::seedAll(1);
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = size;
        config.assetBase = WENDO_ASSET_BASE;
        _app = std::make_unique<toolkit::headless::HeadlessApp>(config);
        wireEngine(_app->binding());
        _painter = std::make_unique<WendoPainter>();
        _app->runFrames(1);
    }
    void TearDown() override {
        _painter.reset();
        MachineGunProjectile::releaseSharedPaint();
        _app.reset();
        GameRandom::seedAll(std::nullopt);
    }

    // One frame: the clock moves on by `seconds` in whole frame periods (a stall skips frames), pending
    // asset replies are delivered, then the painter is told the frame's elapsed time.
    void step(double seconds = frame) {
        _app->runFrames(std::llround(seconds / frame));
        _painter->paint(size, seconds);
    }
    // Steps until `done` holds, for at most `seconds`; true when it held.
    template <typename Done>
    bool stepUntil(Done done, double seconds) {
        for (double t = 0; t < seconds && !done(); t += frame) {
            step();
        }
        return done();
    }

    std::unique_ptr<toolkit::headless::HeadlessApp> _app;
    std::unique_ptr<WendoPainter> _painter;
};

TEST_F(DeadHeroStall, ATwoSecondFrameAfterDeathKeepsTheCameraFiniteFiresNothingAndStillEndsInTheMenu) {
    WendoPainter& painter = *_painter;
    ASSERT_TRUE(painter.hasIntroFile());
    ASSERT_TRUE(stepUntil([&] { return painter.fade() == WendoFade::complete; }, 3.0));
    painter.onPointerDown(at(640, 600));
    painter.onPointerUp(at(640, 600));
    ASSERT_TRUE(
        stepUntil([&] { return painter.levelScene() != nullptr && painter.levelScene()->started; }, 10.0));
    Scene& level = *painter.levelScene();
    const Hero& hero = level.hero();
    // Pull the joystick down the road: the hero walks into the crowd, firing.
    painter.onPointerDown(at(640, 300));
    painter.onPointerMove(at(640, 700));
    ASSERT_TRUE(stepUntil([&] { return hero.dead(); }, 60.0)) << "the crowd no longer kills the hero";

    const double deathTime = hero.deathTime();
    const size_t shots = hero.projectiles().size();
    step(2.0);
    ASSERT_EQ(painter.levelScene(), &level);
    EXPECT_DOUBLE_EQ(hero.deathTime() - deathTime, 2.0); // the frame's seconds, not clamped
    EXPECT_LE(hero.projectiles().size(), shots);
    for (double v : {level.cameraPosition.x, level.cameraPosition.y, level.cameraOffset.x,
                     level.cameraOffset.y, level.cameraZoom}) {
        EXPECT_TRUE(std::isfinite(v));
    }
    painter.onPointerUp(at(640, 700));
    // The dying animation plays out and the level fades back to the menu.
    EXPECT_TRUE(stepUntil([&] { return painter.levelScene() == nullptr; }, 15.0));
    EXPECT_EQ(painter.gameState(), WendoGameState::mainMenu);
}

} // namespace
} // namespace wendo
