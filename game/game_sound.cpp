#include "game_sound.hpp"

#include "game_random.hpp"
#include "scene.hpp"
#include "toolkit/audio/wav.hpp"
#include "toolkit/binding.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace wendo {

namespace {

SoundSettings& settings() {
    static SoundSettings current;
    return current;
}

// The chases of the last few seconds make the crowd; four or more lift the drums all the way.
constexpr double crowdSeconds = 8.0;
constexpr double crowdFull = 4.0;
constexpr float drumsVolume = 0.5f;
// The music dips to this share while the picture is black.
constexpr double musicDip = 0.6;
// Groans come at most this often, so a crowd turning at once is a few voices and not a wall.
constexpr double groanSpacing = 0.3;
// Shot words pop at most this often: the machine gun shows 60 a second.
constexpr double wordSpacing = 0.12;

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void setSoundSettings(const SoundSettings& value) {
    assert(value.volume >= 0 && value.volume <= 100);
    settings() = value;
}

const SoundSettings& soundSettings() {
    return settings();
}

namespace {

// How each cue plays: its file, level, priority in a full mixer, how many may sound at once, how far
// its pitch varies from one play to the next, and whether it loops.
struct CueParams {
    std::string_view name;
    float volume;
    int priority;
    int maxInstances;
    float pitchJitter;
    bool loop;
};

// In Cue order. Music and ambience outrank everything, the hero's own troubles the fight, and a
// machine-gun shot is the first to give way.
constexpr std::array<CueParams, cueCount> cueTable{{
    {"menu_music", 0.7f, 100, 1, 0.0f, true},     {"button", 0.7f, 60, 1, 0.0f, false},
    {"whoosh", 0.6f, 60, 1, 0.0f, false},         {"wind", 0.4f, 95, 1, 0.0f, true},
    {"distant_groan", 0.35f, 30, 2, 0.1f, false}, {"machine_gun", 0.3f, 10, 4, 0.05f, false},
    {"rail_gun", 0.6f, 35, 2, 0.03f, false},      {"word", 0.22f, 5, 1, 0.12f, false},
    {"impact", 0.25f, 20, 2, 0.1f, false},        {"splat", 0.45f, 40, 3, 0.1f, false},
    {"head_pop", 0.6f, 45, 2, 0.06f, false},      {"limb_off", 0.55f, 45, 2, 0.06f, false},
    {"groan", 0.6f, 50, 3, 0.12f, false},         {"hurt", 0.8f, 70, 2, 0.03f, false},
    {"pickup", 0.7f, 60, 1, 0.0f, false},         {"death", 0.85f, 80, 1, 0.0f, false},
    {"gate", 0.7f, 60, 1, 0.0f, false},           {"truck", 0.75f, 60, 1, 0.0f, false},
    {"level_music", 0.55f, 100, 1, 0.0f, true},   {"level_drums", drumsVolume, 100, 1, 0.0f, true},
}};

const CueParams& paramsOf(Cue cue) {
    return cueTable[static_cast<size_t>(cue)];
}

} // namespace

std::string_view cueName(Cue cue) {
    return paramsOf(cue).name;
}

GameSound::GameSound(toolkit::audio::Mixer& mixer, SceneSource scene)
    : _mixer(mixer), _scene(std::move(scene)), _muted(settings().muted), _volume(settings().volume),
      _self(std::make_shared<GameSound*>(this)) {
    if (const auto seed = GameRandom::seed()) {
        _random = *seed ^ 0x50554E44ull;
    } else {
        _random = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    }
    addGameListener(this);
    toolkit::Binding& binding = toolkit::binding();
    _activityListener = binding.windowActivity().addListener([this] { _apply(); });
    _apply();
    if (_mixer.rendering()) {
        for (int cue = 0; cue < cueCount; ++cue) {
            _load(static_cast<Cue>(cue));
        }
    }
}

GameSound::~GameSound() {
    removeGameListener(this);
    if (toolkit::Binding::hasInstance()) {
        toolkit::binding().windowActivity().removeListener(_activityListener);
    }
    // The level's voices end with the game that played them.
    _mixer.stopAll();
}

namespace {

std::string assetName(Cue cue) {
    return "assets/sounds/" + std::string(cueName(cue)) + ".wav";
}

} // namespace

void GameSound::_load(Cue cue) {
    std::weak_ptr<GameSound*> self = _self;
    toolkit::rootBundle().load(assetName(cue), [self, cue](const toolkit::AssetResult& result) {
        if (auto sound = self.lock()) {
            (*sound)->_received(cue, result);
        }
    });
}

// A file that is missing or damaged is one line, and its cue stays silent.
void GameSound::_received(Cue cue, const toolkit::AssetResult& result) {
    const std::string name = assetName(cue);
    if (!result.ok()) {
        std::fprintf(stderr, "%s: cannot be read (%s); playing without it\n", name.c_str(),
                     result.error().c_str());
        return;
    }
    wendo::Result<toolkit::audio::Sound> sound = toolkit::audio::decodeWav(*result);
    if (!sound) {
        std::fprintf(stderr, "%s: %s; playing without it\n", name.c_str(), sound.error().c_str());
        return;
    }
    _sounds[static_cast<size_t>(cue)] = _mixer.addSound(std::move(sound).value());
}

float GameSound::_jitter(float amount) {
    if (amount == 0.0f) {
        return 1.0f;
    }
    const double unit = static_cast<double>(splitMix(_random) >> 11) * 0x1.0p-53;
    return 1.0f + amount * static_cast<float>(2.0 * unit - 1.0);
}

toolkit::audio::VoiceId GameSound::_play(Cue cue, float pan, float gain) {
    const CueParams& p = paramsOf(cue);
    toolkit::audio::PlayParams params;
    params.volume = p.volume * gain;
    params.pan = pan;
    params.pitch = _jitter(p.pitchJitter);
    params.loop = p.loop;
    params.priority = p.priority;
    params.maxInstances = p.maxInstances;
    params.fadeInSeconds = p.loop ? 1.0f : 0.0f;
    const toolkit::audio::VoiceId voice = _mixer.play(_sounds[static_cast<size_t>(cue)], params);
    if (voice != 0 && _playListener) {
        _playListener(cue, voice);
    }
    return voice;
}

float GameSound::_pan(double x, double y) const {
    const Scene* scene = _scene ? _scene() : nullptr;
    if (scene == nullptr || !(scene->viewSize.width > 0.0)) {
        return 0.0f;
    }
    const Mat2D& m = scene->viewTransform;
    const double screenX = m[0] * x + m[2] * y + m[4];
    // Not hard left or right: a sound at the edge of the screen is still in the room.
    return static_cast<float>(std::clamp(screenX / scene->viewSize.width * 2.0 - 1.0, -1.0, 1.0) * 0.8);
}

float GameSound::_nearness(double x, double y) const {
    const Scene* scene = _scene ? _scene() : nullptr;
    if (scene == nullptr || !scene->_character) {
        return 1.0f;
    }
    const Vec2D& hero = scene->hero().position();
    const double distance = std::hypot(x - hero.x, y - hero.y);
    return static_cast<float>(1.0 / (1.0 + distance / 500.0));
}

void GameSound::onGameEvent(const GameEvent& e) {
    switch (e.kind) {
    case GameEventKind::press:
        _play(Cue::button);
        break;
    case GameEventKind::fade:
        _play(Cue::whoosh);
        break;
    case GameEventKind::start:
        _levelRunning = true;
        _nextDistantGroan = _time + 2.0;
        _play(Cue::gate);
        break;
    case GameEventKind::endReached:
        _play(Cue::truck);
        break;
    case GameEventKind::pickup:
        _play(Cue::pickup);
        break;
    case GameEventKind::contact:
        _play(Cue::hurt);
        break;
    case GameEventKind::death:
        _levelRunning = false;
        _play(Cue::death);
        break;
    case GameEventKind::kill:
        _play(Cue::splat, _pan(e.x, e.y));
        break;
    case GameEventKind::head:
        _play(Cue::headPop, _pan(e.x, e.y));
        break;
    case GameEventKind::piece:
        _play(Cue::limbOff, _pan(e.x, e.y));
        break;
    case GameEventKind::shot:
        _play(e.weapon == "railGun" ? Cue::railGun : Cue::machineGun, _pan(e.x, e.y));
        break;
    case GameEventKind::word:
        if (_time - _lastWord >= wordSpacing || _lastWord < 0.0) {
            _lastWord = _time;
            _play(Cue::word);
        }
        break;
    case GameEventKind::impact:
        _play(Cue::impact, _pan(e.x, e.y));
        break;
    case GameEventKind::chase:
        _chases[_nextChase++ % _chases.size()] = _time;
        if (_time - _lastGroan >= groanSpacing || _lastGroan < 0.0) {
            _lastGroan = _time;
            _play(Cue::groan, _pan(e.x, e.y), _nearness(e.x, e.y));
        }
        break;
    case GameEventKind::disposed:
        _levelRunning = false;
        _chases.fill(0.0);
        _nextChase = 0;
        break;
    default:
        break;
    }
}

void GameSound::frame(double seconds, SoundScene scene, double overlayOpacity) {
    assert(std::isfinite(seconds) && seconds >= 0.0);
    _time += seconds;
    _music(scene, std::clamp(overlayOpacity, 0.0, 1.0));
    _crowd();
    _distantGroans();
}

void GameSound::_music(SoundScene scene, double overlayOpacity) {
    if (scene != _shown) {
        for (toolkit::audio::VoiceId* voice : {&_musicVoice, &_drumsVoice, &_windVoice}) {
            _mixer.stop(*voice, 1.0f);
            *voice = 0;
        }
        _shown = scene;
        _musicGain = -1.0f;
    }
    if (scene == SoundScene::silent) {
        return;
    }
    const Cue music = scene == SoundScene::menu ? Cue::menuMusic : Cue::levelMusic;
    // A file still on its way starts as soon as it is there.
    if (_musicVoice == 0) {
        _musicVoice = _play(music);
        if (scene == SoundScene::level && _musicVoice != 0) {
            // In the same buffer as the music, so the two loops stay in step.
            _drumsVoice = _play(Cue::levelDrums, 0.0f, 0.0f);
            _drumsGain = 0.0f;
        }
    }
    if (scene == SoundScene::level && _windVoice == 0) {
        _windVoice = _play(Cue::wind);
    }
    const auto gain = static_cast<float>(paramsOf(music).volume * (1.0 - musicDip * overlayOpacity));
    if (_musicVoice != 0 && std::abs(gain - _musicGain) > 0.01f) {
        // The first setting lands after the voice's own fade-in has begun: a ramp of the same length.
        _mixer.setVolume(_musicVoice, gain, _musicGain < 0.0f ? 1.0f : 0.1f);
        _musicGain = gain;
    }
}

void GameSound::_crowd() {
    if (_drumsVoice == 0) {
        return;
    }
    double chasing = 0.0;
    for (double when : _chases) {
        chasing += when > 0.0 && _time - when < crowdSeconds ? 1.0 : 0.0;
    }
    const auto gain = static_cast<float>(drumsVolume * std::min(1.0, chasing / crowdFull));
    if (std::abs(gain - _drumsGain) > 0.02f) {
        // Rising fast with the crowd, settling slowly once it thins.
        _mixer.setVolume(_drumsVoice, gain, gain > _drumsGain ? 0.6f : 3.0f);
        _drumsGain = gain;
    }
}

void GameSound::_distantGroans() {
    if (!_levelRunning || _shown != SoundScene::level || _time < _nextDistantGroan) {
        return;
    }
    const double unit = static_cast<double>(splitMix(_random) >> 11) * 0x1.0p-53;
    _play(Cue::distantGroan, static_cast<float>(unit * 1.6 - 0.8), 0.6f + 0.4f * static_cast<float>(unit));
    _nextDistantGroan = _time + 4.0 + 6.0 * unit;
}

void GameSound::setMuted(bool muted) {
    _muted = muted;
    _apply();
}

void GameSound::setPaused(bool paused) {
    _paused = paused;
    _apply();
}

void GameSound::setVolume(int percent) {
    _volume = std::clamp(percent, 0, 100);
    _apply();
}

// The one place the settings reach the mixer: a window without the focus is muted as if the player
// had pressed M, and pressing M again does not unmute it until the focus returns.
void GameSound::_apply() {
    const bool active = !toolkit::Binding::hasInstance() || toolkit::binding().windowActive();
    _mixer.setMuted(_muted || !active);
    _mixer.setPaused(_paused);
    _mixer.setMasterVolume(static_cast<float>(_volume) / 100.0f);
}

} // namespace wendo
