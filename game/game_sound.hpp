#pragma once

// The game's sound: the one place where what the game reports becomes what the player hears. It
// listens to the game events (shots, hits, kills, pickups, the gate and the truck, the menu's press
// and fades) and plays each event's cue on the toolkit's mixer, panned by where it happens on screen;
// it runs the music and the level's ambience from what the painter shows, lifts the level music while
// a crowd chases, and keeps a few distant groans in the wind. The actors know nothing of it.
//
// It is also the one place where the game's sound settings meet the mixer: mute (the M key and
// --mute), the volume (--volume), the window losing its focus or being minimised (which mutes), and
// the game's pause (which holds every voice where it is).

#include "game_events.hpp"
#include "toolkit/asset_bundle.hpp"
#include "toolkit/audio/mixer.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace wendo {

class Scene;

// How the sound starts, from the command line. Read by each GameSound when it is made.
struct SoundSettings {
    bool muted = false;
    int volume = 100; // percent, 0 .. 100
};
void setSoundSettings(const SoundSettings& settings);
const SoundSettings& soundSettings();

enum class Cue {
    menuMusic,
    button,
    whoosh,
    wind,
    distantGroan,
    machineGun,
    railGun,
    word,
    impact,
    splat,
    headPop,
    limbOff,
    groan,
    hurt,
    pickup,
    death,
    gate,
    truck,
    levelMusic,
    levelDrums,
};
constexpr int cueCount = static_cast<int>(Cue::levelDrums) + 1;
// The file a cue plays: "assets/sounds/<name>.wav".
std::string_view cueName(Cue cue);

// What the painter shows, for the music.
enum class SoundScene { silent, menu, level };

class GameSound final : public GameObserver {
public:
    // Scene lookups for panning and distance; returns the running level or nullptr.
    using SceneSource = std::function<const Scene*()>;
    // Called for every cue played, with the voice the mixer was given (tests and tools).
    using PlayListener = std::function<void(Cue cue, toolkit::audio::VoiceId voice)>;

    // Requests the cues' files when the mixer renders (a device or the headless mix); without one
    // it loads nothing and every cue is silent.
    GameSound(toolkit::audio::Mixer& mixer, SceneSource scene);
    ~GameSound() override;
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    void onGameEvent(const GameEvent& event) override;
    // Once per painted frame, before the game advances: the frame's game seconds, what is shown and
    // how dark the fade overlay is (0 .. 1; the music dips with the picture).
    void frame(double seconds, SoundScene scene, double overlayOpacity);

    // --- settings: every change goes through apply() ---
    void toggleMute() { setMuted(!_muted); }
    void setMuted(bool muted);
    bool muted() const { return _muted; }
    // The game's pause: every voice holds and the output falls silent until resumed.
    void setPaused(bool paused);
    bool paused() const { return _paused; }
    void setVolume(int percent);
    int volume() const { return _volume; }

    bool loaded(Cue cue) const { return _sounds[static_cast<size_t>(cue)] != 0; }
    void setPlayListener(PlayListener listener) { _playListener = std::move(listener); }

private:
    void _load(Cue cue);
    void _received(Cue cue, const toolkit::AssetResult& result);
    toolkit::audio::VoiceId _play(Cue cue, float pan = 0.0f, float gain = 1.0f);
    void _apply();
    void _music(SoundScene scene, double overlayOpacity);
    void _crowd();
    void _distantGroans();
    // -1 .. 1 from where (x, y) is on screen; 0 without a level.
    float _pan(double x, double y) const;
    // 1 at the hero, falling with distance.
    float _nearness(double x, double y) const;
    float _jitter(float amount);

    toolkit::audio::Mixer& _mixer;
    SceneSource _scene;
    std::array<toolkit::audio::SoundId, cueCount> _sounds{};
    bool _muted = false;
    bool _paused = false;
    int _volume = 100;
    int64_t _activityListener = 0;
    PlayListener _playListener;
    // Pitch and groan variety: its own generator, seeded from the game's seed (or entropy), since a
    // GameRandom made here would move every later generator's seed.
    uint64_t _random = 0;

    double _time = 0.0;
    SoundScene _shown = SoundScene::silent;
    toolkit::audio::VoiceId _musicVoice = 0;
    toolkit::audio::VoiceId _drumsVoice = 0;
    toolkit::audio::VoiceId _windVoice = 0;
    float _musicGain = -1.0f;
    float _drumsGain = -1.0f;
    bool _levelRunning = false;
    double _nextDistantGroan = 0.0;
    double _lastGroan = -1.0;
    double _lastWord = -1.0;
    // When the latest zombies began to chase, for the crowd's size.
    std::array<double, 8> _chases{};
    size_t _nextChase = 0;
    // An asset reply that arrives after this is gone finds it expired.
    std::shared_ptr<GameSound*> _self;
};

} // namespace wendo
