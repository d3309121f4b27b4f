#include "synth.hpp"

#include "toolkit/audio/sound.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace sound {

namespace {

constexpr double rate = toolkit::audio::sampleRate;
constexpr double twoPi = 2.0 * std::numbers::pi;

// A small deterministic generator for noise: xorshift32, uniform in -1 .. 1.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed == 0 ? 0x9E3779B9u : seed) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// PolyBLEP: the step of a square or saw softened over one sample each side, so the harmonics above
// the Nyquist frequency do not fold back as inharmonic whistles.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The envelope at `t` seconds: linear attack, hold, then (1 - x)^curve down to exactly 0.
double envelopeAt(const Envelope& e, double t) {
    if (t < e.attack) {
        return t / e.attack;
    }
    t -= e.attack;
    if (t < e.hold) {
        return 1.0;
    }
    t -= e.hold;
    if (t >= e.decay) {
        return 0.0;
    }
    return std::pow(1.0 - t / e.decay, e.curve);
}

// A biquad in direct form I with coefficients from the audio EQ cookbook.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void set(FilterKind kind, double cutoff, double q) {
        const double w = twoPi * std::clamp(cutoff, 10.0, rate * 0.45) / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        switch (kind) {
        case FilterKind::lowpass:
            b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
            break;
        case FilterKind::highpass:
            b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
            break;
        case FilterKind::bandpass:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            break;
        case FilterKind::none:
            b0 = a0, b1 = 0.0, b2 = 0.0;
            break;
        }
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

double sweep(double from, double to, double fraction) {
    return to > 0.0 ? from * std::pow(to / from, fraction) : from;
}

} // namespace

void renderLayer(const Layer& layer, double ratio, double scale, std::vector<float>& out) {
    const Envelope& env = layer.envelope;
    const auto first = static_cast<size_t>(std::lround(layer.start * rate));
    const auto count = static_cast<size_t>(std::ceil(env.length() * rate));
    if (out.size() < first + count) {
        out.resize(first + count, 0.0f);
    }
    Noise noise(layer.seed);
    Biquad filter;
    double phase = 0.0, held = 0.0, pink[3] = {0, 0, 0}, brown = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fraction = t / env.length();
        double f = sweep(layer.freq, layer.freqEnd, fraction) * ratio;
        if (layer.vibratoDepth > 0.0) {
            f *= 1.0 + layer.vibratoDepth * std::sin(twoPi * layer.vibratoRate * t);
        }
        const double dt = std::min(f / rate, 0.5);
        double s = 0.0;
        switch (layer.wave) {
        case Wave::sine:
            s = std::sin(twoPi * phase);
            break;
        case Wave::square:
            s = (phase < layer.duty ? 1.0 : -1.0) + polyBlep(phase, dt) -
                polyBlep(std::fmod(phase + 1.0 - layer.duty, 1.0), dt);
            break;
        case Wave::saw:
            s = 2.0 * phase - 1.0 - polyBlep(phase, dt);
            break;
        case Wave::triangle:
            s = 1.0 - 4.0 * std::abs(phase - 0.5);
            break;
        case Wave::noise:
            // With a rate, a new value each period: the grainy noise of old sound chips.
            if (layer.freq <= 0.0 || phase + dt >= 1.0 || i == 0) {
                held = noise.next();
            }
            s = held;
            break;
        case Wave::pink: {
            // Three one-pole bands of white noise (a light version of Paul Kellet's filter).
            const double w = noise.next();
            pink[0] = 0.99765 * pink[0] + w * 0.0990460;
            pink[1] = 0.96300 * pink[1] + w * 0.2965164;
            pink[2] = 0.57000 * pink[2] + w * 1.0526913;
            s = (pink[0] + pink[1] + pink[2] + w * 0.1848) * 0.25;
            break;
        }
        case Wave::brown:
            brown = (brown + 0.02 * noise.next()) * 0.998;
            s = brown * 3.5;
            break;
        }
        phase += dt;
        phase -= std::floor(phase);
        if (layer.filter != FilterKind::none) {
            if (i % 16 == 0) {
                filter.set(layer.filter, sweep(layer.cutoff, layer.cutoffEnd, fraction), layer.q);
            }
            s = filter.step(s);
        }
        if (layer.drive > 0.0) {
            s = std::tanh(s * (1.0 + layer.drive)) / std::tanh(1.0 + layer.drive);
        }
        double gain = envelopeAt(env, t) * layer.gain * scale;
        if (layer.tremoloDepth > 0.0) {
            gain *= 1.0 - layer.tremoloDepth * 0.5 * (1.0 - std::cos(twoPi * layer.tremoloRate * t));
        }
        out[first + i] += static_cast<float>(s * gain);
    }
}

void applyEcho(const Echo& echo, std::vector<float>& samples) {
    if (echo.delay <= 0.0) {
        return;
    }
    const auto delay = static_cast<size_t>(std::lround(echo.delay * rate));
    std::vector<float> line(samples.size(), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float back = i >= delay ? line[i - delay] : 0.0f;
        line[i] = samples[i] + back * static_cast<float>(echo.feedback);
        samples[i] += back * static_cast<float>(echo.mix);
    }
}

void finish(std::vector<float>& samples, size_t length, bool loop, double peak) {
    assert(length > 0 && peak > 0.0);
    // Twice through a one-pole high-pass at 15 Hz: nothing below hearing is left to push the speaker
    // off centre. A loop runs its whole length once first, so the filter is settled at the seam.
    const double pole = std::exp(-twoPi * 15.0 / rate);
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0.0, y1 = 0.0;
        for (int warm = 0; warm < (loop ? 2 : 1); ++warm) {
            for (float& s : samples) {
                const double y = pole * (y1 + s - x1);
                x1 = s;
                y1 = y;
                if (warm == (loop ? 1 : 0)) {
                    s = static_cast<float>(y);
                }
            }
        }
    }
    if (samples.size() < length) {
        samples.resize(length, 0.0f);
    }
    if (loop) {
        // What rings past the end sounds again from the start, as it would when the loop repeats.
        for (size_t i = length; i < samples.size(); ++i) {
            samples[i % length] += samples[i];
        }
    }
    samples.resize(length);
    if (!loop) {
        // 2 ms in and 10 ms out: whatever the recipe does, the first and last samples are silence.
        const size_t in = std::min(length / 4, static_cast<size_t>(0.002 * rate));
        const size_t outFrames = std::min(length / 4, static_cast<size_t>(0.010 * rate));
        for (size_t i = 0; i < in; ++i) {
            samples[i] *= static_cast<float>(i) / static_cast<float>(in);
        }
        for (size_t i = 0; i < outFrames; ++i) {
            samples[length - 1 - i] *= static_cast<float>(i) / static_cast<float>(outFrames);
        }
    }
    float top = 0.0f;
    for (float s : samples) {
        top = std::max(top, std::abs(s));
    }
    if (top > 0.0f) {
        const auto scale = static_cast<float>(peak / top);
        for (float& s : samples) {
            s *= scale;
        }
    }
}

} // namespace sound
