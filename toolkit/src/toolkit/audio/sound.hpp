#pragma once

// A decoded sound: mono samples at the mixer's rate, in -1 .. 1. Loaded once and never changed; the
// mixer keeps every sound it is given for its own lifetime, so the audio thread never sees one go.

#include <cstdint>
#include <vector>

namespace toolkit::audio {

// The one rate of the whole audio layer: files, the mixer and the device.
constexpr int sampleRate = 48000;

struct Sound {
    std::vector<float> samples;
};

// Index of a sound added to a mixer; 0 is "no sound" (a file that did not load): playing it does nothing.
using SoundId = int32_t;
// A playing voice, named by the caller's side; 0 is no voice. A voice that has ended or was stolen
// stays a valid name: commands to it are ignored.
using VoiceId = uint32_t;

} // namespace toolkit::audio
