// The level's framing on the real engine and the packed level: at each window size and pixel ratio,
// while the hero idles (and in the idle close-up, with his bubble shown), aims, fires and walks into
// the crowd, his head and his health bar lie inside the window, checked frame by frame from the view
// transform and their bounds in the world. Nothing is rasterised; the painter runs beside the
// headless app, whose virtual clock the hero's stopwatches read.

#include "engine_wiring.hpp"
#include "game_random.hpp"
#include "hero.hpp"
#include "level_view.hpp"
#include "main.hpp"
#include "projectile.hpp"
#include "scene.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace wendo {
namespace {

constexpr double frame = 1.0 / 60.0;

// The head in the helmet's frame: the helmet with its brim and stroke, and the face and ears below it.
const AABB headAroundHelmet = AABB::fromValues(-57.0, -37.0, 57.0, 78.0);

toolkit::PointerEvent at(double x, double y) {
    toolkit::PointerEvent event;
    event.localPosition = toolkit::Offset{x, y};
    return event;
}

struct Case {
    toolkit::Size logical;
    double ratio;
};

std::string describe(const Case& c) {
    return std::to_string(static_cast<int>(c.logical.width)) + "x" +
           std::to_string(static_cast<int>(c.logical.height)) + " at ratio " + std::to_string(c.ratio);
}

class Framing : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        GameRandom::seedAll(1);
        const Case& c = GetParam();
        _device = toolkit::Size{c.logical.width * c.ratio, c.logical.height * c.ratio};
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = c.logical;
        config.devicePixelRatio = c.ratio;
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

    void step() {
        _app->runFrames(1);
        _painter->paint(_device, frame);
    }
    template <typename Done>
    bool stepUntil(Done done, double seconds) {
        for (double t = 0; t < seconds && !done(); t += frame) {
            step();
        }
        return done();
    }

    // The box `local` around the world point `at`, in device pixels of the frame just drawn.
    AABB onScreen(const Vec2D& at, const AABB& local) const {
        const Scene& level = *_painter->levelScene();
        const std::array<Vec2D, 2> corners = {at + Vec2D(local[0], local[1]), at + Vec2D(local[2], local[3])};
        return AABB::fromPoints(corners, level.viewTransform);
    }

    // Steps `seconds` and checks every frame; the first frame out of the window fails the case.
    void watch(const std::string& phase, double seconds, bool withBubble = false) {
        const Hero& hero = _painter->levelScene()->hero();
        for (double t = 0; t < seconds && !hero.dead(); t += frame) {
            step();
            if (hero.dead()) {
                return;
            }
            const Vec2D helmet = hero.helmet()->worldTransform().translation();
            const AABB bar = hero.healthBarArtboard().bounds();
            std::vector<std::pair<const char*, AABB>> boxes = {
                {"head", onScreen(hero.position() + helmet, headAroundHelmet)},
                {"health bar", onScreen(hero.healthPosition(), bar)},
            };
            if (withBubble && t > 0.5) {
                boxes.emplace_back(
                    "bubble", onScreen(hero.position() + _bubble->worldTransform().translation(), bubbleBox));
            }
            checkHudClear(boxes, phase, t);
            for (const auto& [name, box] : boxes) {
                const bool inside =
                    box[0] >= 0.0 && box[1] >= 0.0 && box[2] <= _device.width && box[3] <= _device.height;
                ASSERT_TRUE(inside) << describe(GetParam()) << ": the " << name << " leaves the window while "
                                    << phase << " (" << t << " s in): (" << box[0] << ", " << box[1]
                                    << ") - (" << box[2] << ", " << box[3] << ") in " << _device.width
                                    << " x " << _device.height << ", zoom "
                                    << _painter->levelScene()->cameraZoom;
            }
        }
    }

    // The hints never cover the hero, his health bar or his bubble: neither the counter nor any of
    // the signs (whichever the moment shows) overlaps their boxes.
    void checkHudClear(std::vector<std::pair<const char*, AABB>> boxes, const std::string& phase, double t) {
        const Scene& level = *_painter->levelScene();
        if (!level.hud) {
            return;
        }
        const Hero& hero = level.hero();
        boxes.emplace_back("hero", onScreen(hero.position(), hero.artboard().bounds()));
        const LevelView view = LevelView::of(_device);
        const std::pair<const char*, AABB> hud[] = {
            {"kill counter", level.hud->counterBox(view)},
            {"gun hint", level.hud->signBox(view, Hud::Sign::gunHint)},
            {"victory line", level.hud->signBox(view, Hud::Sign::victory)},
            {"press to continue", level.hud->signBox(view, Hud::Sign::pressToContinue)},
        };
        for (const auto& [sign, signBox] : hud) {
            for (const auto& [name, box] : boxes) {
                ASSERT_FALSE(AABB::testOverlap(signBox, box))
                    << describe(GetParam()) << ": the " << sign << " covers the " << name << " while "
                    << phase << " (" << t << " s in)";
            }
        }
    }

    // The bubble in its group's frame (its body and tail, with the stroke).
    static inline const AABB bubbleBox = AABB::fromValues(-3.0, -83.0, 193.0, 3.0);
    toolkit::Size _device;
    std::unique_ptr<toolkit::headless::HeadlessApp> _app;
    std::unique_ptr<WendoPainter> _painter;
    std::unique_ptr<kestro::Component> _bubble;
};

TEST_P(Framing, TheHerosHeadAndHealthBarStayInTheWindow) {
    WendoPainter& painter = *_painter;
    const toolkit::Size size = GetParam().logical;
    ASSERT_TRUE(painter.hasIntroFile());
    ASSERT_TRUE(stepUntil([&] { return painter.fade() == WendoFade::complete; }, 3.0));
    painter.onPointerDown(at(size.width / 2, size.height * 0.8));
    painter.onPointerUp(at(size.width / 2, size.height * 0.8));
    ASSERT_TRUE(stepUntil([&] { return painter.levelScene() != nullptr; }, 5.0));
    Hero& hero = painter.levelScene()->hero();
    ASSERT_NE(hero.helmet(), nullptr);
    _bubble = hero.artboard().component("bubbleGroup");
    ASSERT_NE(_bubble, nullptr);
    for (int i = 0; i < 50 && !painter.levelScene()->started; ++i) {
        watch("the level fades in", 0.1);
    }
    ASSERT_TRUE(painter.levelScene()->started);

    watch("idling, then in the close-up with his bubble", 12.0, true);
    const Vec2D centre(size.width / 2, size.height / 2);
    painter.onPointerDown(at(centre.x, centre.y));
    painter.onPointerMove(at(centre.x + 20, centre.y));
    watch("aiming", 1.5);
    painter.onPointerMove(at(centre.x, centre.y + 60));
    watch("firing", 1.5);
    painter.onPointerUp(at(centre.x, centre.y + 60));
    watch("idling after firing", 1.0);
    painter.onPointerDown(at(centre.x, centre.y));
    painter.onPointerMove(at(centre.x, centre.y + 150));
    watch("walking and firing", 15.0);
}

INSTANTIATE_TEST_SUITE_P(SizesAndRatios, Framing,
                         ::testing::Values(Case{{640, 360}, 1}, Case{{1280, 720}, 1}, Case{{1920, 1080}, 1},
                                           Case{{720, 1280}, 1}, Case{{2560, 1080}, 1}, Case{{640, 360}, 2},
                                           Case{{1280, 720}, 2}, Case{{720, 1280}, 2}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             const Case& c = param.param;
                             return std::to_string(static_cast<int>(c.logical.width)) + "x" +
                                    std::to_string(static_cast<int>(c.logical.height)) + "_ratio" +
                                    std::to_string(static_cast<int>(c.ratio));
                         });

} // namespace
} // namespace wendo
