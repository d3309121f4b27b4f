#pragma once

// The software mixer: up to `maxVoices` voices, each a sound played once or looped with its own
// volume, pan and pitch, mixed to interleaved stereo float and kept below full scale by a peak
// limiter. Two threads meet here and nothing else: the UI thread calls the commands, which go through
// a fixed ring that it alone writes; the audio thread calls render(), which applies every command that
// has arrived at the start of the buffer, so a command takes effect at the first sample of the next
// buffer, never later. render() allocates nothing, takes no lock and calls nothing outside the mixer.
//
// When every voice is busy a new voice takes the slot of the lowest-priority voice (the oldest among
// equals) if that one's priority is not above its own, and is dropped otherwise; a sound may also cap
// how many voices play it at once, its oldest voice giving way. A voice cut short hands its last
// sample to a short decay instead of stopping dead, so stealing does not click.

#include "toolkit/audio/sound.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace toolkit::audio {

struct PlayParams {
    float volume = 1.0f;  // linear gain, 0 .. 4
    float pan = 0.0f;     // -1 left .. 1 right, equal power
    float pitch = 1.0f;   // playback rate, 0.125 .. 8
    bool loop = false;    // from the end back to the start until stopped
    int priority = 0;     // higher survives a full mixer
    int maxInstances = 0; // > 0: at most this many voices of the sound, the oldest gives way
    float fadeInSeconds = 0.0f;
};

// Where a voice began: the index of its first sample in the mixer's output (frames rendered before
// it). Recorded by the audio thread, read by the UI thread, for tests and latency measurements.
struct VoiceStart {
    VoiceId voice = 0;
    SoundId sound = 0;
    int64_t frame = 0;
};

class Mixer {
public:
    static constexpr int maxVoices = 32;
    static constexpr int maxSounds = 128;
    static constexpr int channels = 2;
    // The limiter keeps every output sample within this (-1 dBFS).
    static constexpr float ceiling = 0.891f;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- UI thread ---
    // Keeps `sound` for the mixer's life. Returns 0 when the table is full or the sound is empty.
    SoundId addSound(Sound sound);
    // Starts a voice. Returns its name, or 0 when nothing is rendering (no device) or the sound is 0.
    VoiceId play(SoundId sound, const PlayParams& params = {});
    // Fades the voice out over `fadeSeconds` (0: at once, with the decay) and ends it.
    void stop(VoiceId voice, float fadeSeconds = 0.0f);
    // Moves the voice's volume to `volume` over `fadeSeconds`.
    void setVolume(VoiceId voice, float volume, float fadeSeconds = 0.0f);
    void setPan(VoiceId voice, float pan);
    // Ends every voice with a short fade.
    void stopAll();
    // Paused: voices hold their place and the output falls silent over a few milliseconds.
    void setPaused(bool paused);
    void setMuted(bool muted);
    // 0 .. 1, applied to the whole mix with a short ramp.
    void setMasterVolume(float volume);
    bool paused() const { return _paused; }
    bool muted() const { return _muted; }
    float masterVolume() const { return _masterVolume; }
    // Whether something renders the mix; without it, play() does nothing. Set by the backend.
    void setRendering(bool rendering) { _rendering = rendering; }
    bool rendering() const { return _rendering; }
    // Commands lost because the audio thread fell a whole ring behind.
    int64_t droppedCommands() const { return _dropped; }
    // Moves the voice starts recorded since the last call into `out`, oldest first, and returns how
    // many. The log keeps the last `startLogSize`: read it at least that often while voices start.
    size_t takeStarts(std::span<VoiceStart> out);
    static constexpr uint32_t startLogSize = 256;

    // --- audio thread ---
    // Mixes the next `frames` frames into `out` (frames * channels floats, overwritten).
    void render(float* out, int frames);
    // Frames rendered so far.
    int64_t framesRendered() const { return _framesRendered.load(std::memory_order_relaxed); }
    // Voices sounding after the last render.
    int activeVoices() const { return _activeVoices.load(std::memory_order_relaxed); }

private:
    enum class CommandKind : uint8_t { play, stop, volume, pan, stopAll, paused, muted, master };
    struct Command {
        CommandKind kind = CommandKind::play;
        VoiceId voice = 0;
        SoundId sound = 0;
        PlayParams params;
        float value = 0.0f;
        float seconds = 0.0f;
    };
    struct Voice;
    static constexpr uint32_t ringSize = 1024; // a power of two

    void _push(const Command& command);
    void _apply(const Command& command);
    void _start(const Command& command);
    Voice* _find(VoiceId voice);
    Voice* _slotFor(const Command& command);
    void _cut(Voice& voice);
    void _mixVoice(Voice& voice, float* out, int frames);
    void _master(float* out, int frames);

    // UI thread's side.
    std::array<std::unique_ptr<const Sound>, maxSounds> _owned;
    int _soundCount = 0;
    VoiceId _nextVoice = 1;
    bool _paused = false;
    bool _muted = false;
    float _masterVolume = 1.0f;
    bool _rendering = false;
    int64_t _dropped = 0;

    // Shared: the sound table (published before the command that names it) and the ring.
    std::array<std::atomic<const Sound*>, maxSounds> _sounds{};
    std::unique_ptr<Command[]> _ring;
    std::atomic<uint32_t> _head{0}; // written by the UI thread
    std::atomic<uint32_t> _tail{0}; // written by the audio thread
    std::unique_ptr<VoiceStart[]> _starts;
    std::atomic<uint32_t> _startHead{0}; // written by the audio thread
    uint32_t _startTail = 0;

    // Audio thread's side.
    std::unique_ptr<Voice[]> _voices;
    uint64_t _order = 0;
    float _runGain = 1.0f, _runTarget = 1.0f;   // pause
    float _muteGain = 1.0f, _muteTarget = 1.0f; // mute
    float _volumeGain = 1.0f, _volumeTarget = 1.0f;
    float _limiterGain = 1.0f;
    float _declickL = 0.0f, _declickR = 0.0f;
    std::atomic<int64_t> _framesRendered{0};
    std::atomic<int> _activeVoices{0};
};

} // namespace toolkit::audio
