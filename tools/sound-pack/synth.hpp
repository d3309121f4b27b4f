#pragma once

// The synthesiser behind sound-pack: layers of an oscillator or noise, shaped by an envelope, swept in
// pitch, filtered and driven, summed into one mono buffer at toolkit::audio::sampleRate. Pure
// functions of their inputs: the same recipe gives the same samples, bit for bit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

enum class Wave { sine, square, saw, triangle, noise, pink, brown };
enum class FilterKind { none, lowpass, highpass, bandpass };

struct Envelope {
    double attack = 0.005; // seconds from 0 to full
    double hold = 0.0;     // seconds at full
    double decay = 0.1;    // seconds from full to 0
    double curve = 2.0;    // decay shape: 1 linear, higher falls faster at first
    double length() const { return attack + hold + decay; }
};

struct Layer {
    Wave wave = Wave::sine;
    double start = 0.0;   // seconds into the sound
    double freq = 440.0;  // Hz at the start (noise: sample-and-hold rate, 0 for every sample)
    double freqEnd = 0.0; // Hz at the end of the envelope, swept exponentially; 0: no sweep
    double duty = 0.5;    // square
    double vibratoRate = 0.0, vibratoDepth = 0.0; // Hz, fraction of the frequency
    double tremoloRate = 0.0, tremoloDepth = 0.0; // Hz, 0 .. 1
    Envelope envelope;
    double gain = 1.0;
    FilterKind filter = FilterKind::none;
    double cutoff = 1000.0, cutoffEnd = 0.0, q = 0.707;
    double drive = 0.0; // soft saturation, 0 none
    uint32_t seed = 1;  // noise
};

struct Echo {
    double delay = 0.0; // seconds; 0: none
    double feedback = 0.3;
    double mix = 0.3;
};

// Adds `layer` into `out` (which it grows as needed), scaled by `scale` and pitched by `ratio`.
void renderLayer(const Layer& layer, double ratio, double scale, std::vector<float>& out);

// Feedback delay in place.
void applyEcho(const Echo& echo, std::vector<float>& samples);

// The finishing every sound gets: DC removed, `length` samples kept, the ends shaped so that the
// sound starts and ends at silence (or, for a loop, the tail folded over the start so that the last
// sample leads into the first), and the peak scaled to `peak`.
void finish(std::vector<float>& samples, size_t length, bool loop, double peak);

} // namespace sound
