// The real game for tests that play it: the headless backend, the real engine and the packed assets of
// the build, every generator seeded. Tests that play through the painter hold one of these.
#pragma once

#include "engine_wiring.hpp"
#include "game_random.hpp"
#include "main.hpp"
#include "projectile.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <cstdint>
#include <memory>

namespace wendo::testing {

struct RealGame {
    std::unique_ptr<toolkit::headless::HeadlessApp> app;
    std::unique_ptr<WendoPainter> painter;

    // Seeds every generator with `seed` and starts the app on `config` (its assets those the build
    // packed) with the engine wired in, then makes the painter. No frame has run yet.
    void start(toolkit::headless::HeadlessConfig config, uint64_t seed = 1) {
        GameRandom::seedAll(seed);
        config.assetBase = WENDO_ASSET_BASE;
        app = std::make_unique<toolkit::headless::HeadlessApp>(config);
        wireEngine(app->binding());
        painter = std::make_unique<WendoPainter>();
    }

    // The painter first, then what the level's shots share, then the app; generators unseeded.
    void stop() {
        painter.reset();
        MachineGunProjectile::releaseSharedPaint();
        app.reset();
        GameRandom::seedAll(std::nullopt);
    }
};

// A pointer event at logical (x, y).
inline toolkit::PointerEvent pointerAt(double x, double y) {
    toolkit::PointerEvent event;
    event.localPosition = toolkit::Offset{x, y};
    return event;
}

} // namespace wendo::testing
