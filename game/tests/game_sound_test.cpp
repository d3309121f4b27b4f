// The game's sound on the real engine, the packed level and the compiled sounds: two levels of seed 1
// (one fought with both guns to the hero's death, one walked to the truck) are played beside the
// headless app with its mix on. Every cue of the game is heard, each event's cue starts in the mixer
// at the first sample of the frame's audio, exactly, and the mix starts silent and never reaches full
// scale.

#include "engine_wiring.hpp"
#include "game_random.hpp"
#include "game_sound.hpp"
#include "hero.hpp"
#include "main.hpp"
#include "pickup.hpp"
#include "projectile.hpp"
#include "scene.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace wendo {
namespace {

constexpr double frame = 1.0 / 60.0;
const toolkit::Size size{640.0, 360.0};

toolkit::PointerEvent at(double x, double y) {
    toolkit::PointerEvent event;
    event.localPosition = toolkit::Offset{x, y};
    return event;
}

using Voice = toolkit::audio::VoiceId;

// What was heard, by the first sample of the frame's audio (the mixer's frames rendered so far).
class Ears final : public GameObserver {
public:
    explicit Ears(const toolkit::audio::Mixer& mixer) : _mixer(mixer) { addGameListener(this); }
    ~Ears() override { removeGameListener(this); }
    void onGameEvent(const GameEvent& e) override {
        Cue cue = Cue::menuMusic;
        switch (e.kind) {
        case GameEventKind::press:
            cue = Cue::button;
            break;
        case GameEventKind::fade:
            cue = Cue::whoosh;
            break;
        case GameEventKind::start:
            cue = Cue::gate;
            break;
        case GameEventKind::endReached:
            cue = Cue::truck;
            break;
        case GameEventKind::pickup:
            cue = Cue::pickup;
            break;
        case GameEventKind::contact:
            cue = Cue::hurt;
            break;
        case GameEventKind::death:
            cue = Cue::death;
            break;
        case GameEventKind::kill:
            cue = Cue::splat;
            break;
        case GameEventKind::head:
            cue = Cue::headPop;
            break;
        case GameEventKind::piece:
            cue = Cue::limbOff;
            break;
        case GameEventKind::impact:
            cue = Cue::impact;
            break;
        case GameEventKind::word:
            cue = Cue::word;
            break;
        case GameEventKind::chase:
            cue = Cue::groan;
            break;
        case GameEventKind::shot:
            cue = e.weapon == "railGun" ? Cue::railGun : Cue::machineGun;
            break;
        default:
            return;
        }
        events[cue].push_back(_mixer.framesRendered());
    }
    // Frames at which each cue's event happened.
    std::map<Cue, std::vector<int64_t>> events;

private:
    const toolkit::audio::Mixer& _mixer;
};

class GameSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameRandom::seedAll(1);
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = size;
        config.assetBase = WENDO_ASSET_BASE;
        config.recordAudio = true;
        _app = std::make_unique<toolkit::headless::HeadlessApp>(config);
        wireEngine(_app->binding());
        _painter = std::make_unique<WendoPainter>();
        _ears = std::make_unique<Ears>(mixer());
        _painter->sound().setPlayListener([this](Cue cue, Voice voice) {
            plays[cue].push_back(mixer().framesRendered());
            playedAt[voice] = mixer().framesRendered();
        });
        _app->runFrames(1);
    }
    void TearDown() override {
        _ears.reset();
        _painter.reset();
        MachineGunProjectile::releaseSharedPaint();
        _app.reset();
        GameRandom::seedAll(std::nullopt);
    }

    toolkit::audio::Mixer& mixer() { return _app->binding().mixer(); }

    // The painter paints the frame, then the app runs the next one, which mixes its audio.
    void step() {
        _painter->paint(size, frame);
        _app->runFrames(1);
        toolkit::audio::VoiceStart buffer[64];
        for (size_t n; (n = mixer().takeStarts(buffer)) > 0;) {
            for (size_t i = 0; i < n; ++i) {
                startedAt[buffer[i].voice] = buffer[i].frame;
            }
        }
    }
    template <typename Done>
    bool stepUntil(Done done, double seconds) {
        for (double t = 0; t < seconds && !done(); t += frame) {
            step();
        }
        return done();
    }
    void startLevel() {
        ASSERT_TRUE(stepUntil([&] { return _painter->fade() == WendoFade::complete; }, 5.0));
        _painter->onPointerDown(at(320, 300));
        _painter->onPointerUp(at(320, 300));
        ASSERT_TRUE(stepUntil(
            [&] { return _painter->levelScene() != nullptr && _painter->levelScene()->started; }, 10.0));
    }
    // Moves a pickup of `type` that is still there to just ahead of the hero; false when there is none.
    static bool bringPickup(Scene& level, int type) {
        for (auto& [raw, object] : level.objects) {
            auto* pickup = dynamic_cast<Pickup*>(raw);
            if (pickup != nullptr && pickup->bulletType() == type && !pickup->picked()) {
                pickup->move(level.hero().position() + Vec2D(0.0, 120.0) - pickup->position());
                return true;
            }
        }
        return false;
    }
    void backToTheMenu() {
        ASSERT_TRUE(stepUntil([&] { return _painter->levelScene() == nullptr; }, 30.0));
    }

    std::unique_ptr<toolkit::headless::HeadlessApp> _app;
    std::unique_ptr<WendoPainter> _painter;
    std::unique_ptr<Ears> _ears;
    std::map<Cue, std::vector<int64_t>> plays;
    std::map<Voice, int64_t> playedAt;
    std::map<Voice, int64_t> startedAt;
};

TEST_F(GameSoundTest, EveryCueStartsAtItsEventsFirstSampleAndTheMixNeverClips) {
    for (int cue = 0; cue < cueCount; ++cue) {
        ASSERT_TRUE(_painter->sound().loaded(static_cast<Cue>(cue))) << cueName(static_cast<Cue>(cue));
    }
    // A fight down the road until the crowd kills the hero, with each gun in turn: a pickup of each
    // kind is brought to just ahead of him, so the layout's luck does not decide what he fires.
    startLevel();
    Scene* level = _painter->levelScene();
    const Hero* hero = &level->hero();
    _painter->onPointerDown(at(320, 150));
    _painter->onPointerMove(at(320, 350));
    ASSERT_TRUE(bringPickup(*level, 1));
    ASSERT_TRUE(stepUntil([&] { return hero->weapon() == HeroWeapon::machineGun; }, 5.0));
    ASSERT_TRUE(stepUntil([&] { return hero->kills() >= 3 || hero->dead(); }, 10.0));
    ASSERT_TRUE(bringPickup(*level, 0));
    ASSERT_TRUE(stepUntil([&] { return hero->weapon() == HeroWeapon::railGun || hero->dead(); }, 5.0));
    ASSERT_TRUE(stepUntil([&] { return hero->dead(); }, 60.0));
    _painter->onPointerUp(at(320, 350));
    backToTheMenu();
    // A walk to the end fence, which is brought to just ahead of the hero: the truck drives off.
    startLevel();
    level = _painter->levelScene();
    hero = &level->hero();
    _painter->onPointerDown(at(320, 150));
    _painter->onPointerMove(at(320, 350));
    level->ending->move(Vec2D(0.0, hero->position().y + 150.0 - level->ending->endLine()));
    ASSERT_TRUE(stepUntil([&] { return level->reachedEnd(); }, 20.0));
    _painter->onPointerUp(at(320, 350));
    backToTheMenu();

    std::set<Cue> heard;
    for (const auto& [cue, frames] : plays) {
        heard.insert(cue);
    }
    for (int cue = 0; cue < cueCount; ++cue) {
        EXPECT_TRUE(heard.contains(static_cast<Cue>(cue)))
            << cueName(static_cast<Cue>(cue)) << " was not heard";
    }
    // Each event's cue is played in the frame it happened; groans and shot words come at a spacing,
    // so only some of their events are heard.
    for (const auto& [cue, frames] : _ears->events) {
        SCOPED_TRACE(std::string(cueName(cue)));
        const std::vector<int64_t>& played = plays[cue];
        if (cue == Cue::groan || cue == Cue::word) {
            EXPECT_FALSE(played.empty());
            EXPECT_TRUE(std::includes(frames.begin(), frames.end(), played.begin(), played.end()));
        } else {
            EXPECT_EQ(played, frames);
        }
    }
    // The mixer started every voice at the first sample of the audio of the frame that played it.
    ASSERT_FALSE(playedAt.empty());
    for (const auto& [voice, frameStart] : playedAt) {
        ASSERT_TRUE(startedAt.contains(voice)) << "voice " << voice << " never started";
        EXPECT_EQ(startedAt[voice], frameStart) << "voice " << voice;
    }

    const std::vector<float>& mix = _app->audioMix();
    ASSERT_GT(mix.size(), 800u * 2);
    EXPECT_TRUE(std::all_of(mix.begin(), mix.begin() + 800 * 2, [](float s) { return s == 0.0f; }))
        << "the first frame is not silent";
    float peak = 0.0f;
    for (float s : mix) {
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_LE(peak, toolkit::audio::Mixer::ceiling);
    EXPECT_GT(peak, 0.3f);
}

} // namespace
} // namespace wendo
