/*
 * Mixes playing sounds into interleaved stereo on the audio thread, steered by calls from a
 * control thread. play(), stop() and the setters pass commands through a lock-free ring; render()
 * drains it at the start of each block, adds the busy voices into the output and then runs the
 * master stage with pause, mute, volume, click removal and limiter. Started voices are reported
 * back through a small log that takeStarts() empties. The ring and the log each need exactly one
 * writer and one reader, and the voices are touched only from render().
 */
#include "toolkit/audio/mixer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace toolkit::audio {

namespace {

// Pause, mute and the master volume move over 5 ms: long enough not to click, short enough to feel
// immediate.
constexpr float masterRampStep = 1.0f / (0.005f * sampleRate);
// A cut voice's last sample decays by this factor per sample (to 1 % in about 2 ms).
constexpr float declickDecay = 0.995f;
// The limiter lets go over about 150 ms, so it does not pump on a burst of shots.
const float limiterRelease = 1.0f - std::exp(-1.0f / (0.15f * sampleRate));

int rampFrames(float seconds) {
    return seconds > 0.0f ? std::max(1, static_cast<int>(std::lround(seconds * sampleRate))) : 0;
}

// The min and max make the value land exactly on the target instead of stepping past it. render()
// depends on this: it compares _runGain with exactly 0 to decide that a pause is complete.
void moveTowards(float& value, float target) {
    if (value < target) {
        value = std::min(target, value + masterRampStep);
    } else if (value > target) {
        value = std::max(target, value - masterRampStep);
    }
}

} // namespace

// One slot of the fixed voice pool. position counts samples of the sound, with a fraction; a
// smaller order means an older voice; lastL and lastR keep the latest output for _cut().
struct Mixer::Voice {
    VoiceId id = 0; // 0: the slot is free
    SoundId soundId = 0;
    const Sound* sound = nullptr;
    double position = 0.0;
    double pitch = 1.0;
    bool loop = false;
    int priority = 0;
    uint64_t order = 0;
    float gain = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int rampLeft = 0;
    bool endAfterRamp = false;
    float left = 0.0f;
    float right = 0.0f;
    float lastL = 0.0f;
    float lastR = 0.0f;

    void setPan(float pan) {
        // Constant-power pan: -1 gives angle 0 and gains (1, 0), 0 gives a quarter of pi and about
        // 0.707 on both sides, 1 gives (0, 1). The squares of left and right add up to 1, so
        // loudness stays even across the range.
        const float angle =
            (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * static_cast<float>(std::numbers::pi) / 4.0f;
        left = std::cos(angle);
        right = std::sin(angle);
    }
    void rampTo(float value, int frames, bool end) {
        target = value;
        endAfterRamp = end;
        if (frames <= 0) {
            gain = value;
            rampLeft = 0;
            return;
        }
        rampLeft = frames;
        step = (value - gain) / static_cast<float>(frames);
    }
};

Mixer::Mixer()
    : _ring(new Command[ringSize]), _starts(new VoiceStart[startLogSize]), _voices(new Voice[maxVoices]) {}

Mixer::~Mixer() = default;

SoundId Mixer::addSound(Sound sound) {
    // Empty sounds are refused because _mixVoice() takes size() - 1 and reads the first sample
    // unchecked.
    if (_soundCount >= maxSounds || sound.samples.empty()) {
        return 0;
    }
    const int index = _soundCount++;
    _owned[static_cast<size_t>(index)] = std::make_unique<const Sound>(std::move(sound));
    // The release store pairs with the acquire load in _start(), so the audio thread cannot see
    // the pointer before the sound behind it is complete.
    _sounds[static_cast<size_t>(index)].store(_owned[static_cast<size_t>(index)].get(),
                                              std::memory_order_release);
    return index + 1;
}

void Mixer::_push(const Command& command) {
    const uint32_t head = _head.load(std::memory_order_relaxed);
    // Both counters run freely and wrap, and their unsigned difference is still the fill level:
    // head 2 and tail 4294967295 give 3. The mask below needs ringSize to be a power of two. A
    // full ring drops the command instead of blocking the caller.
    if (head - _tail.load(std::memory_order_acquire) >= ringSize) {
        ++_dropped;
        return;
    }
    _ring[head & (ringSize - 1)] = command;
    _head.store(head + 1, std::memory_order_release);
}

VoiceId Mixer::play(SoundId sound, const PlayParams& params) {
    assert(std::isfinite(params.volume) && std::isfinite(params.pan) && std::isfinite(params.pitch));
    if (!_rendering || sound <= 0 || sound > _soundCount) {
        return 0;
    }
    Command command;
    command.kind = CommandKind::play;
    command.voice = _nextVoice++;
    // 0 marks a free slot and a failed play, so the counter skips it on wrapping.
    if (_nextVoice == 0) {
        _nextVoice = 1;
    }
    command.sound = sound;
    command.params = params;
    command.params.volume = std::clamp(params.volume, 0.0f, 4.0f);
    command.params.pitch = std::clamp(params.pitch, 0.125f, 8.0f);
    _push(command);
    // An id does not promise sound: the audio thread may still refuse the voice for its priority.
    // Later commands with that id then find no slot and do nothing.
    return command.voice;
}

void Mixer::stop(VoiceId voice, float fadeSeconds) {
    // Voice 0 is filtered out here, since _find(0) would match a free slot.
    if (_rendering && voice != 0) {
        _push(Command{CommandKind::stop, voice, 0, {}, 0.0f, std::max(0.0f, fadeSeconds)});
    }
}

void Mixer::setVolume(VoiceId voice, float volume, float fadeSeconds) {
    assert(std::isfinite(volume));
    if (_rendering && voice != 0) {
        _push(Command{
            CommandKind::volume, voice, 0, {}, std::clamp(volume, 0.0f, 4.0f), std::max(0.0f, fadeSeconds)});
    }
}

void Mixer::setPan(VoiceId voice, float pan) {
    assert(std::isfinite(pan));
    if (_rendering && voice != 0) {
        _push(Command{CommandKind::pan, voice, 0, {}, pan, 0.0f});
    }
}

void Mixer::stopAll() {
    if (_rendering) {
        _push(Command{CommandKind::stopAll, 0, 0, {}, 0.0f, 0.0f});
    }
}

void Mixer::setPaused(bool paused) {
    _paused = paused;
    if (_rendering) {
        _push(Command{CommandKind::paused, 0, 0, {}, paused ? 1.0f : 0.0f, 0.0f});
    }
}

void Mixer::setMuted(bool muted) {
    _muted = muted;
    if (_rendering) {
        _push(Command{CommandKind::muted, 0, 0, {}, muted ? 1.0f : 0.0f, 0.0f});
    }
}

void Mixer::setMasterVolume(float volume) {
    assert(std::isfinite(volume));
    _masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (_rendering) {
        _push(Command{CommandKind::master, 0, 0, {}, _masterVolume, 0.0f});
    }
}

// --- audio thread ---

Mixer::Voice* Mixer::_find(VoiceId voice) {
    for (int i = 0; i < maxVoices; ++i) {
        if (_voices[i].id == voice) {
            return &_voices[i];
        }
    }
    return nullptr;
}

// Frees a slot in mid-sound. Its last output moves into the declick offset, which _master() lets
// decay, so the signal slides to zero instead of jumping; += lets several cuts in one block add
// up.
void Mixer::_cut(Voice& voice) {
    _declickL += voice.lastL;
    _declickR += voice.lastR;
    voice = Voice{};
}

Mixer::Voice* Mixer::_slotFor(const Command& command) {
    if (command.params.maxInstances > 0) {
        int count = 0;
        Voice* oldest = nullptr;
        for (int i = 0; i < maxVoices; ++i) {
            Voice& v = _voices[i];
            if (v.id != 0 && v.soundId == command.sound) {
                ++count;
                if (oldest == nullptr || v.order < oldest->order) {
                    oldest = &v;
                }
            }
        }
        // The instance limit comes before free slots and priorities: at the limit the oldest copy
        // is replaced even if other slots are free.
        if (count >= command.params.maxInstances) {
            _cut(*oldest);
            return oldest;
        }
    }
    Voice* weakest = nullptr;
    for (int i = 0; i < maxVoices; ++i) {
        Voice& v = _voices[i];
        if (v.id == 0) {
            return &v;
        }
        if (weakest == nullptr || v.priority < weakest->priority ||
            (v.priority == weakest->priority && v.order < weakest->order)) {
            weakest = &v;
        }
    }
    // Only a strictly higher priority is protected. With all slots busy and the weakest at 1, a
    // new voice of priority 1 replaces the oldest of those, and one of priority 0 is turned away.
    if (weakest->priority > command.params.priority) {
        return nullptr;
    }
    _cut(*weakest);
    return weakest;
}

void Mixer::_start(const Command& command) {
    const Sound* sound = _sounds[static_cast<size_t>(command.sound - 1)].load(std::memory_order_acquire);
    Voice* slot = _slotFor(command);
    if (slot == nullptr || sound == nullptr) {
        return;
    }
    Voice& v = *slot;
    v.id = command.voice;
    v.soundId = command.sound;
    v.sound = sound;
    v.pitch = command.params.pitch;
    v.loop = command.params.loop;
    v.priority = command.params.priority;
    v.order = _order++;
    v.setPan(command.params.pan);
    v.gain = 0.0f;
    const int fade = rampFrames(command.params.fadeInSeconds);
    v.rampTo(command.params.volume, fade, false);
    const uint32_t head = _startHead.load(std::memory_order_relaxed);
    // _framesRendered grows only at the end of render(), so this is the first frame of the current
    // block, where the voice begins.
    _starts[head % startLogSize] =
        VoiceStart{command.voice, command.sound, _framesRendered.load(std::memory_order_relaxed)};
    _startHead.store(head + 1, std::memory_order_release);
}

size_t Mixer::takeStarts(std::span<VoiceStart> out) {
    const uint32_t head = _startHead.load(std::memory_order_acquire);
    // The writer does not wait for the reader. If the reader is startLogSize + 3 entries behind,
    // the 3 oldest are lost; entries that do not fit in out stay for the next call.
    if (head - _startTail > startLogSize) {
        _startTail = head - startLogSize;
    }
    size_t count = 0;
    for (; _startTail != head && count < out.size(); ++_startTail) {
        out[count++] = _starts[_startTail % startLogSize];
    }
    return count;
}

void Mixer::_apply(const Command& command) {
    switch (command.kind) {
    case CommandKind::play:
        _start(command);
        return;
    case CommandKind::stop:
        if (Voice* v = _find(command.voice)) {
            if (command.seconds > 0.0f) {
                v->rampTo(0.0f, rampFrames(command.seconds), true);
            } else {
                _cut(*v);
            }
        }
        return;
    case CommandKind::volume:
        if (Voice* v = _find(command.voice)) {
            v->rampTo(command.value, rampFrames(command.seconds), v->endAfterRamp);
        }
        return;
    case CommandKind::pan:
        if (Voice* v = _find(command.voice)) {
            v->setPan(command.value);
        }
        return;
    case CommandKind::stopAll:
        for (int i = 0; i < maxVoices; ++i) {
            if (_voices[i].id != 0) {
                _voices[i].rampTo(0.0f, rampFrames(0.02f), true);
            }
        }
        return;
    case CommandKind::paused:
        _runTarget = command.value > 0.5f ? 0.0f : 1.0f;
        return;
    case CommandKind::muted:
        _muteTarget = command.value > 0.5f ? 0.0f : 1.0f;
        return;
    case CommandKind::master:
        _volumeTarget = command.value;
        return;
    }
}

void Mixer::_mixVoice(Voice& v, float* out, int frames) {
    const float* data = v.sound->samples.data();
    const auto size = static_cast<double>(v.sound->samples.size());
    const size_t last = v.sound->samples.size() - 1;
    for (int f = 0; f < frames; ++f) {
        const auto index = static_cast<size_t>(v.position);
        // Linear interpolation: position 2.25 gives three quarters of sample 2 and one quarter of
        // sample 3. After the last sample the neighbour is the first one in a loop, else silence.
        const auto frac = static_cast<float>(v.position - static_cast<double>(index));
        const float next = index < last ? data[index + 1] : (v.loop ? data[0] : 0.0f);
        const float sample = data[index] + (next - data[index]) * frac;
        if (v.rampLeft > 0) {
            v.gain += v.step;
            if (--v.rampLeft == 0) {
                // Repeated steps gather rounding error, so the last one sets the target exactly.
                v.gain = v.target;
            }
        }
        v.lastL = sample * v.gain * v.left;
        v.lastR = sample * v.gain * v.right;
        out[2 * f] += v.lastL;
        out[2 * f + 1] += v.lastR;
        v.position += v.pitch;
        const bool ended = v.rampLeft == 0 && v.endAfterRamp;
        if (v.position >= size) {
            if (v.loop && !ended) {
                v.position -= size;
            } else {
                v = Voice{}; // the sound ends at zero: nothing to decay
                return;
            }
        }
        if (ended) {
            v = Voice{}; // faded to silence
            return;
        }
    }
}

void Mixer::_master(float* out, int frames) {
    for (int f = 0; f < frames; ++f) {
        moveTowards(_runGain, _runTarget);
        moveTowards(_muteGain, _muteTarget);
        moveTowards(_volumeGain, _volumeTarget);
        // Flushed once inaudible: a decay left to run into denormal floats costs the slow path forever.
        _declickL = std::abs(_declickL) > 1e-7f ? _declickL * declickDecay : 0.0f;
        _declickR = std::abs(_declickR) > 1e-7f ? _declickR * declickDecay : 0.0f;
        const float gain = _runGain * _muteGain * _volumeGain;
        float l = (out[2 * f] + _declickL) * gain;
        float r = (out[2 * f + 1] + _declickR) * gain;
        const float peak = std::max(std::abs(l), std::abs(r));
        const float needed = peak > ceiling ? ceiling / peak : 1.0f;
        // The gain drops at once and recovers slowly: a peak at twice the ceiling halves it in the
        // same frame, and after 0.15 s of quiet the gap to 1 has shrunk from 0.5 to about 0.18.
        // Both channels share it, which keeps the stereo balance.
        _limiterGain = std::min(needed, _limiterGain + (1.0f - _limiterGain) * limiterRelease);
        // Clamped too: the gain's rounding may leave a sample a hair above.
        out[2 * f] = std::clamp(l * _limiterGain, -ceiling, ceiling);
        out[2 * f + 1] = std::clamp(r * _limiterGain, -ceiling, ceiling);
    }
}

void Mixer::render(float* out, int frames) {
    assert(out != nullptr && frames >= 0);
    uint32_t tail = _tail.load(std::memory_order_relaxed);
    const uint32_t head = _head.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        _apply(_ring[tail & (ringSize - 1)]);
    }
    // Published once after the batch: until then _push() counts these entries as occupied and
    // cannot overwrite them while they are read.
    _tail.store(tail, std::memory_order_release);

    std::fill(out, out + static_cast<ptrdiff_t>(frames) * channels, 0.0f);
    // Paused and already silent: the voices hold where they are.
    const bool holding = _runTarget == 0.0f && _runGain == 0.0f;
    int active = 0;
    // Voices keep advancing while a pause is still ramping down; once holding, they are skipped
    // and the active count reads 0.
    for (int i = 0; i < maxVoices && !holding; ++i) {
        if (_voices[i].id != 0) {
            _mixVoice(_voices[i], out, frames);
            active += _voices[i].id != 0 ? 1 : 0;
        }
    }
    _master(out, frames);
    _framesRendered.fetch_add(frames, std::memory_order_relaxed);
    _activeVoices.store(active, std::memory_order_relaxed);
}

} // namespace toolkit::audio
