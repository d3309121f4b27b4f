/*
 * Turns the JSON text of a recipe into finished mono samples. The text is parsed once, then
 * compile walks the tree, and the readers turn each layer or instrument into a Layer, checking
 * ranges on the way so that the synthesiser gets values it can divide by. Layers and notes are
 * added into one shared buffer by renderLayer, then come the optional echo, a check for silence,
 * and finish, in that order. A bad value is reported by throwing from wherever it is found, with
 * its JSON path, and compileSoundSource turns that into a failed Result.
 */
#include "sound_source.hpp"

#include "source_values.hpp"
#include "synth.hpp"
#include "toolkit/audio/sound.hpp"

#include <cassert>
#include <cmath>
#include <map>
#include <sstream>

namespace sound {

namespace {

using orvo::source::fail;
using orvo::source::Json;
using orvo::source::member;
using orvo::source::Where;

// Samples per second as a double, so that products with seconds keep their fraction until they are
// rounded.
constexpr double rate = toolkit::audio::sampleRate;

double numberIn(const Json& value, const Where& at, double low, double high) {
    const double v = orvo::source::number(value, at);
    if (v < low || v > high) {
        fail(at, "expected a number from " + orvo::source::show(static_cast<float>(low)) + " to " +
                     orvo::source::show(static_cast<float>(high)));
    }
    return v;
}

// The fallback is not range checked, so it may lie outside low to high. Callers use that for "not
// given": cutoffEnd allows 10 to 20000 but falls back to 0, which the synthesiser takes as no
// sweep.
double optionalIn(const Json& object, const Where& at, std::string_view key, double low, double high,
                  double fallback) {
    const Json* v = member(object, key);
    return v != nullptr ? numberIn(*v, at / key, low, high) : fallback;
}

// The error names the absent key rather than its parent. The reference points into the parsed
// document, so it is valid only while that document lives, and the code relies on fail not
// returning when `v` is null.
const Json& required(const Json& object, const Where& at, std::string_view key) {
    const Json* v = member(object, key);
    if (v == nullptr) {
        fail(at / key, "missing");
    }
    return *v;
}

// Keys left out keep the defaults of Envelope. The lower limits on attack and decay keep the total
// length above 0, which renderLayer divides by.
Envelope readEnvelope(const Json& value, const Where& at) {
    orvo::source::expectObject(value, at, "an envelope");
    orvo::source::checkKeys(value, at, {"attack", "hold", "decay", "curve"});
    Envelope e;
    e.attack = optionalIn(value, at, "attack", 0.0005, 30.0, e.attack);
    e.hold = optionalIn(value, at, "hold", 0.0, 60.0, e.hold);
    e.decay = optionalIn(value, at, "decay", 0.001, 60.0, e.decay);
    e.curve = optionalIn(value, at, "curve", 0.25, 8.0, e.curve);
    return e;
}

// Changes the layer in place, so a recipe without a filter keeps FilterKind::none. The cutoff
// minimum of 10 matters for sweeps, which divide the end by the start.
void readFilter(const Json& value, const Where& at, Layer& layer) {
    orvo::source::expectObject(value, at, "a filter");
    orvo::source::checkKeys(value, at, {"type", "cutoff", "cutoffEnd", "q"});
    layer.filter = orvo::source::byName<FilterKind>(required(value, at, "type"), at / "type",
                                                    {{"lowpass", FilterKind::lowpass},
                                                     {"highpass", FilterKind::highpass},
                                                     {"bandpass", FilterKind::bandpass}});
    layer.cutoff = numberIn(required(value, at, "cutoff"), at / "cutoff", 10.0, 20000.0);
    layer.cutoffEnd = optionalIn(value, at, "cutoffEnd", 10.0, 20000.0, 0.0);
    layer.q = optionalIn(value, at, "q", 0.1, 30.0, layer.q);
}

// Vibrato and tremolo share this reader but not their depth limit. Vibrato stops at 0.5, so the
// pitch factor stays within 0.5 to 1.5 and the frequency cannot turn negative; tremolo may reach
// 1, where the gain dips to 0.
void readWobble(const Json& value, const Where& at, double& rateOut, double& depthOut, double maxDepth) {
    orvo::source::expectObject(value, at, "a {rate, depth} object");
    orvo::source::checkKeys(value, at, {"rate", "depth"});
    rateOut = numberIn(required(value, at, "rate"), at / "rate", 0.01, 100.0);
    depthOut = numberIn(required(value, at, "depth"), at / "depth", 0.0, maxDepth);
}

// A layer, or an instrument of the music (`timed` false: no start, the notes place it).
Layer readLayer(const Json& value, const Where& at, bool timed) {
    orvo::source::expectObject(value, at, timed ? "a layer" : "an instrument");
    // The two key lists differ only in "start": an instrument has none because renderMusic sets it
    // for each note.
    if (timed) {
        orvo::source::checkKeys(value, at,
                                {"wave", "start", "freq", "freqEnd", "duty", "vibrato", "tremolo", "envelope",
                                 "gain", "filter", "drive", "seed"});
    } else {
        orvo::source::checkKeys(value, at,
                                {"wave", "freq", "freqEnd", "duty", "vibrato", "tremolo", "envelope", "gain",
                                 "filter", "drive", "seed"});
    }
    Layer layer;
    layer.wave = orvo::source::byName<Wave>(required(value, at, "wave"), at / "wave",
                                            {{"sine", Wave::sine},
                                             {"square", Wave::square},
                                             {"saw", Wave::saw},
                                             {"triangle", Wave::triangle},
                                             {"noise", Wave::noise},
                                             {"pink", Wave::pink},
                                             {"brown", Wave::brown}});
    const bool noisy = layer.wave == Wave::noise || layer.wave == Wave::pink || layer.wave == Wave::brown;
    if (timed) {
        layer.start = optionalIn(value, at, "start", 0.0, 60.0, 0.0);
    }
    // The noise waves can do without a pitch. For plain noise, 0 means a new random value every
    // sample, while a positive freq holds each value for one period.
    if (noisy) {
        layer.freq = optionalIn(value, at, "freq", 0.0, 48000.0, 0.0);
    } else {
        layer.freq = numberIn(required(value, at, "freq"), at / "freq", 1.0, 20000.0);
    }
    layer.freqEnd = optionalIn(value, at, "freqEnd", 1.0, 20000.0, 0.0);
    // A sweep computes from * (to / from)^fraction, which has no meaning from 0. Only a noise wave
    // can get here with freq 0, for example "noise" with a freqEnd of 200 and no freq.
    if (layer.freqEnd > 0.0 && layer.freq <= 0.0) {
        fail(at / "freqEnd", "a sweep needs a freq to start from");
    }
    layer.duty = optionalIn(value, at, "duty", 0.05, 0.95, layer.duty);
    if (const Json* v = member(value, "vibrato")) {
        readWobble(*v, at / "vibrato", layer.vibratoRate, layer.vibratoDepth, 0.5);
    }
    if (const Json* v = member(value, "tremolo")) {
        readWobble(*v, at / "tremolo", layer.tremoloRate, layer.tremoloDepth, 1.0);
    }
    layer.envelope = readEnvelope(required(value, at, "envelope"), at / "envelope");
    layer.gain = optionalIn(value, at, "gain", 0.0, 4.0, 1.0);
    if (const Json* v = member(value, "filter")) {
        readFilter(*v, at / "filter", layer);
    }
    layer.drive = optionalIn(value, at, "drive", 0.0, 20.0, 0.0);
    // The upper limit is the largest 32-bit value, so the cast cannot overflow; a fractional seed
    // loses its fraction.
    layer.seed = static_cast<uint32_t>(optionalIn(value, at, "seed", 0.0, 4294967295.0, 1.0));
    return layer;
}

// "C4", "F#2", "Bb3" -> Hz, equal temperament with A4 at 440 Hz; negative when `token` is not a note.
double noteFrequency(std::string_view token) {
    // Semitones from the A of the same octave. Octave numbers change at C, so C lies 9 below its A
    // and B lies 2 above.
    static const std::map<char, int> steps{{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                           {'G', -2}, {'A', 0},  {'B', 2}};
    if (token.size() < 2 || token.size() > 3 || !steps.contains(token[0])) {
        return -1.0;
    }
    int semitone = steps.at(token[0]);
    size_t at = 1;
    if (token[at] == '#') {
        ++semitone, ++at;
    } else if (token[at] == 'b') {
        --semitone, ++at;
    }
    // Exactly one octave digit, 0 to 8, must remain. The length is tested first, so "C#" is turned
    // down before anything past its end is read.
    if (at + 1 != token.size() || token[at] < '0' || token[at] > '8') {
        return -1.0;
    }
    // For "F#2", -4 + 1 = -3, and two octaves below 4 takes off 24, giving -27; 440 * 2^(-27/12)
    // is about 92.5 Hz.
    semitone += (token[at] - '4') * 12;
    return 440.0 * std::pow(2.0, semitone / 12.0);
}

// Splits on white space, so a bar mark is dropped only when it stands alone: "C3 . | x ." gives
// four steps, but "C3|" stays one token and later fails as a note.
std::vector<std::string> tokens(const std::string& notes) {
    std::istringstream in(notes);
    std::vector<std::string> out;
    for (std::string token; in >> token;) {
        if (token != "|") {
            out.push_back(token);
        }
    }
    return out;
}

// The pattern's length is kept apart from the buffer's size because the last notes may ring on
// past the final step.
struct Music {
    size_t length = 0; // samples of one pass of the pattern
};

// A pattern: instruments played by tracks of steps. Each step of a track is a note ("C3", "F#2": the
// instrument's sweep moves with it), "x" (the instrument as written), or "." (silence); "|" marks bars
// for the reader and is skipped. Every track has the same number of steps.
Music renderMusic(const Json& value, const Where& at, std::vector<float>& out) {
    orvo::source::expectObject(value, at, "music");
    orvo::source::checkKeys(value, at, {"bpm", "stepsPerBeat", "instruments", "tracks"});
    const double bpm = numberIn(required(value, at, "bpm"), at / "bpm", 20.0, 300.0);
    const double perBeat = optionalIn(value, at, "stepsPerBeat", 1.0, 16.0, 4.0);
    // At 120 bpm with 4 steps per beat, 60 / 120 / 4 gives 0.125 s.
    const double stepSeconds = 60.0 / bpm / perBeat;

    const Json& instrumentsJson = required(value, at, "instruments");
    orvo::source::expectObject(instrumentsJson, at / "instruments", "an object of instruments");
    std::map<std::string, Layer> instruments;
    // Instruments are all read before the tracks, so a mistake in one that no track plays still
    // fails the recipe.
    for (auto it = instrumentsJson.begin(); it != instrumentsJson.end(); ++it) {
        instruments[it.key()] = readLayer(it.value(), at / "instruments" / it.key(), false);
    }
    const Json& tracks = required(value, at, "tracks");
    orvo::source::expectArray(tracks, at / "tracks", "tracks");
    if (tracks.empty()) {
        fail(at / "tracks", "expected at least one track");
    }
    size_t steps = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const Where where = at / "tracks" / t;
        const Json& track = tracks[t];
        orvo::source::expectObject(track, where, "a track");
        orvo::source::checkKeys(track, where, {"instrument", "gain", "notes"});
        const std::string name =
            orvo::source::name(required(track, where, "instrument"), where / "instrument");
        const auto instrument = instruments.find(name);
        if (instrument == instruments.end()) {
            fail(where / "instrument", "no instrument \"" + name + "\"");
        }
        const double gain = optionalIn(track, where, "gain", 0.0, 4.0, 1.0);
        const std::vector<std::string> notes =
            tokens(orvo::source::text(required(track, where, "notes"), where / "notes"));
        if (notes.empty()) {
            fail(where / "notes", "expected at least one step");
        }
        // The first track sets the step count that the others must match.
        if (t == 0) {
            steps = notes.size();
        } else if (notes.size() != steps) {
            fail(where / "notes",
                 "has " + std::to_string(notes.size()) + " steps, the first track " + std::to_string(steps));
        }
        for (size_t s = 0; s < notes.size(); ++s) {
            // A rest adds nothing, but it does not cut off an earlier note either, as each note is
            // rendered for its whole envelope.
            if (notes[s] == ".") {
                continue;
            }
            // A copy, so that the start and seed set for this note do not carry over to the next.
            Layer layer = instrument->second;
            layer.start = static_cast<double>(s) * stepSeconds;
            double ratio = 1.0;
            if (notes[s] != "x") {
                const double f = noteFrequency(notes[s]);
                if (f < 0.0) {
                    fail(where / "notes", "step " + std::to_string(s + 1) + " \"" + notes[s] +
                                              "\" is not a note (C4, F#2, Bb3), \"x\" or \".\"");
                }
                // renderLayer applies the ratio after the sweep, so both ends move together: an
                // instrument going from 440 to 220 Hz, played at A3 (220 Hz), has ratio 0.5 and
                // goes from 220 to 110.
                ratio = f / layer.freq;
            }
            // Gives each step its own noise, so repeated hits are not identical, yet every build
            // repeats them exactly. Step 0 keeps the written seed, and unsigned arithmetic wraps
            // harmlessly.
            layer.seed += static_cast<uint32_t>(s * 7919u);
            renderLayer(layer, ratio, gain, out);
        }
    }
    // Rounded once for the whole pattern, so rounding errors do not add up: 16 steps of 0.125 s
    // make 2 s, or 96000 samples at 48 kHz.
    return Music{static_cast<size_t>(std::lround(static_cast<double>(steps) * stepSeconds * rate))};
}

void compile(const Json& root, std::vector<float>& samples) {
    const Where at;
    orvo::source::expectObject(root, at, "a sound recipe");
    orvo::source::checkKeys(root, at, {"about", "length", "peak", "loop", "layers", "music", "echo"});
    // Only checked to be text; it has no effect on the sound.
    if (const Json* about = member(root, "about")) {
        orvo::source::text(*about, at / "about");
    }
    const double peak = optionalIn(root, at, "peak", 0.01, 0.9, 0.7);
    const bool loop = orvo::source::booleanOr(root, at, "loop", false);
    const Json* layers = member(root, "layers");
    const Json* music = member(root, "music");
    // The two tests are equal when both keys are present or both absent, so one condition covers
    // both mistakes.
    if ((layers == nullptr) == (music == nullptr)) {
        fail(at, "give exactly one of \"layers\" and \"music\"");
    }
    size_t length = 0;
    if (layers != nullptr) {
        orvo::source::expectArray(*layers, at / "layers", "layers");
        if (layers->empty()) {
            fail(at / "layers", "expected at least one layer");
        }
        for (size_t i = 0; i < layers->size(); ++i) {
            renderLayer(readLayer((*layers)[i], at / "layers" / i, true), 1.0, 1.0, samples);
        }
        length = samples.size();
        if (const Json* v = member(root, "length")) {
            // A given length may be shorter or longer than what was rendered; finish trims or pads
            // to it. The minimum of 0.01 s keeps it above the 0 that finish asserts against.
            length = static_cast<size_t>(std::lround(numberIn(*v, at / "length", 0.01, 120.0) * rate));
        } else if (loop) {
            // The rendered size includes every layer's fade to silence, so it would be a poor
            // guess at where the loop should repeat.
            fail(at / "length", "a loop needs its length");
        }
    } else {
        if (member(root, "length") != nullptr) {
            fail(at / "length", "music takes its length from its steps");
        }
        length = renderMusic(*music, at / "music", samples).length;
    }
    if (const Json* v = member(root, "echo")) {
        const Where where = at / "echo";
        orvo::source::expectObject(*v, where, "an echo");
        orvo::source::checkKeys(*v, where, {"delay", "feedback", "mix"});
        Echo echo;
        echo.delay = numberIn(required(*v, where, "delay"), where / "delay", 0.001, 2.0);
        echo.feedback = optionalIn(*v, where, "feedback", 0.0, 0.9, echo.feedback);
        echo.mix = optionalIn(*v, where, "mix", 0.0, 1.0, echo.mix);
        // Room for the echoes to ring out (a loop folds them over its start).
        samples.resize(samples.size() + static_cast<size_t>(echo.delay * rate * 4.0), 0.0f);
        // Works within the buffer's present size, so the room must be added first. With feedback
        // and mix at 0.3, a sample of 1 returns as 0.3, 0.09, 0.027 and 0.0081 over the four added
        // delays.
        applyEcho(echo, samples);
    }
    // Looks only at the part within `length` and stops at the first sample that is not 0. It has
    // to come before finish, which leaves an all-zero buffer unscaled and would give a silent file
    // without an error.
    bool silent = true;
    for (size_t i = 0; i < std::min(length, samples.size()) && silent; ++i) {
        silent = samples[i] == 0.0f;
    }
    if (silent) {
        fail(at, "the recipe makes no sound (every layer's gain is 0, or the length ends before it starts)");
    }
    finish(samples, length, loop, peak);
}

} // namespace

wendo::Result<std::vector<float>> compileSoundSource(std::string_view text) {
    // The last argument turns off the parser's exceptions, so bad JSON comes back as a discarded
    // value.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        return wendo::fail("/: not valid JSON");
    }
    std::vector<float> samples;
    // On an error `samples` may hold the layers rendered so far; returning the failure drops them.
    // Other exceptions, such as running out of memory, are not caught here.
    try {
        compile(root, samples);
    } catch (const orvo::source::SourceError& error) {
        return wendo::fail(error.what());
    }
    return samples;
}

} // namespace sound
