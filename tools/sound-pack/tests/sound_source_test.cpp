// Sound recipes: the errors name the field, and every shipped recipe is good to listen to on paper
// (starts and ends at silence, no DC offset, peaks below full scale, loops that close).

#include "sound_source.hpp"
#include "toolkit/audio/sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace {

// Feeds recipe texts to sound::compileSoundSource and checks what comes back. Bad recipes go
// through compileError, which keeps the message; good ones go through compiled, which keeps the
// samples. listen then reduces the samples to a few measurements that stand in for hearing them.
// The shipped recipes are read from disk, while the other tests write theirs inline, so a failure
// there does not depend on any file.
constexpr double rate = toolkit::audio::sampleRate;

// Gives an empty string for a recipe that compiles, so one that wrongly passes shows up as a
// mismatch with the expected message.
std::string compileError(const std::string& text) {
    const wendo::Result<std::vector<float>> samples = sound::compileSoundSource(text);
    return samples ? std::string() : samples.error();
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure the
// result is empty, so callers check for that before they measure or index it.
std::vector<float> compiled(const std::string& text) {
    wendo::Result<std::vector<float>> samples = sound::compileSoundSource(text);
    EXPECT_TRUE(samples) << samples.error();
    return samples ? std::move(samples).value() : std::vector<float>{};
}

// Complete as a layer and as an instrument, so a case that pastes it in fails only for the reason
// it tests.
const char* const aTone = R"({"wave": "sine", "freq": 440, "envelope": {"decay": 0.1}})";

TEST(SoundSourceTest, ErrorsNameTheField) {
    struct Case {
        std::string recipe;
        std::string error;
    };
    // A std::string, because two string literals cannot be joined with +.
    const std::string tone = aTone;
    const Case cases[] = {
        {"{", "/: not valid JSON"},
        {"[]", "/: expected a sound recipe (an object), got array"},
        {R"({"layers": [], "music": {}})", "/: give exactly one of \"layers\" and \"music\""},
        {R"({"layers": []})", "/layers: expected at least one layer"},
        {R"({"layers": [)" + tone + R"(], "peak": 1.5})", "/peak: expected a number from 0.01 to 0.9"},
        {R"({"layers": [)" + tone + R"(], "volume": 1})",
         "/volume: unknown key \"volume\" (expected about, length, peak, loop, layers, music, echo)"},
        {R"({"layers": [)" + tone + R"(], "loop": true})", "/length: a loop needs its length"},
        {R"({"layers": [{"wave": "sine", "envelope": {"decay": 0.1}}]})", "/layers/0/freq: missing"},
        {R"({"layers": [{"wave": "organ", "freq": 3, "envelope": {}}]})",
         "/layers/0/wave: expected one of \"sine\", \"square\", \"saw\", \"triangle\", \"noise\", \"pink\", "
         "\"brown\""},
        {R"({"layers": [)" + tone + R"(, {"wave": "sine", "freq": 440, "envelope": {"decay": -1}}]})",
         "/layers/1/envelope/decay: expected a number from 0.001 to 60"},
        {R"({"layers": [{"wave": "noise", "freqEnd": 20, "envelope": {}}]})",
         "/layers/0/freqEnd: a sweep needs a freq to start from"},
        {R"({"layers": [{"wave": "saw", "freq": 100, "envelope": {}, "filter": {"type": "comb", "cutoff": 1}}]})",
         "/layers/0/filter/type: expected one of \"lowpass\", \"highpass\", \"bandpass\""},
        {R"({"layers": [{"wave": "sine", "freq": 100, "gain": 0, "envelope": {}}]})",
         "/: the recipe makes no sound (every layer's gain is 0, or the length ends before it starts)"},
        {R"({"music": {"bpm": 120, "instruments": {"bass": )" + tone +
             R"(}, "tracks": [{"instrument": "lead", "notes": "C4"}]}})",
         "/music/tracks/0/instrument: no instrument \"lead\""},
        {R"({"music": {"bpm": 120, "instruments": {"bass": )" + tone +
             R"(}, "tracks": [{"instrument": "bass", "notes": "C4 . | H2 ."}]}})",
         "/music/tracks/0/notes: step 3 \"H2\" is not a note (C4, F#2, Bb3), \"x\" or \".\""},
        {R"({"music": {"bpm": 120, "instruments": {"bass": )" + tone +
             R"(}, "tracks": [{"instrument": "bass", "notes": "C4 . . ."}, {"instrument": "bass", "notes": "x ."}]}})",
         "/music/tracks/1/notes: has 2 steps, the first track 4"},
    };
    // Compares the whole message, path and wording, so rewording an error in the compiler means
    // changing its row here.
    for (const Case& c : cases) {
        EXPECT_EQ(compileError(c.recipe), c.error) << c.recipe;
    }
}

struct Listening {
    float peak = 0.0f;
    double mean = 0.0;
    float first = 0.0f;
    float last = 0.0f;
    float largestStep = 0.0f; // between neighbouring samples
};

// Needs at least one sample: the mean divides by the size, and front and back must exist. For 0,
// 0.5, -0.25 the peak is 0.5 and the largest step 0.75.
Listening listen(const std::vector<float>& s) {
    Listening l;
    for (size_t i = 0; i < s.size(); ++i) {
        l.peak = std::max(l.peak, std::abs(s[i]));
        if (i > 0) {
            l.largestStep = std::max(l.largestStep, std::abs(s[i] - s[i - 1]));
        }
    }
    // The 0.0 start value makes the sum run in double; 0.0f would round at each addition.
    l.mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
    l.first = s.front();
    l.last = s.back();
    return l;
}

// A file that cannot be opened reads as empty text.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SoundSourceTest, EveryShippedSoundIsCleanAtItsEndsCentredAndBelowFullScale) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WENDO_SOUND_SOURCES)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string text = readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<float> samples = compiled(text);
        // Ends the test at the first recipe without samples, because listen cannot take an empty
        // vector.
        ASSERT_FALSE(samples.empty());
        // Read from the raw text, so a recipe counts as a loop only in this spelling, with one
        // space after the colon.
        const bool loop = text.find("\"loop\": true") != std::string::npos;
        const Listening l = listen(samples);
        EXPECT_LE(l.peak, 0.9f);
        EXPECT_GT(l.peak, 0.05f);
        // Scales with the loudness: at a peak of 0.7 the mean must stay below 0.007.
        EXPECT_LT(std::abs(l.mean), 0.01 * l.peak);
        if (loop) {
            // The seam is no larger a step than the sound takes anywhere else.
            EXPECT_LE(std::abs(l.first - l.last), l.largestStep + 1e-6f);
        } else {
            EXPECT_LT(std::abs(l.first), 1e-3f);
            EXPECT_LT(std::abs(l.last), 1e-3f);
        }
        ++checked;
    }
    // Without this, a folder holding no recipes would pass.
    EXPECT_GT(checked, 0);
}

TEST(SoundSourceTest, SameRecipeSameSamples) {
    const std::string recipe = R"({"layers": [{"wave": "noise", "freq": 4000, "envelope": {"decay": 0.2},
                                   "filter": {"type": "lowpass", "cutoff": 3000, "cutoffEnd": 200}}]})";
    const std::vector<float> a = compiled(recipe);
    ASSERT_FALSE(a.empty());
    // Exact equality, with no tolerance: the noise itself must repeat from one call to the next.
    EXPECT_EQ(a, compiled(recipe));
    EXPECT_NEAR(listen(a).peak, 0.7f, 1e-6f); // the default peak
}

// Four steps at 120 bpm, four to the beat: 0.5 s; the note on step 3 sounds from 0.25 s on, and the
// note on the last step rings past the end into the start of the loop.
TEST(SoundSourceTest, MusicPlacesNotesOnTheirStepsAndFoldsTheTailOverTheStart) {
    const std::string recipe = R"({"loop": true, "music": {"bpm": 120, "instruments": {"tone":
        {"wave": "sine", "freq": 440, "envelope": {"attack": 0.001, "hold": 0.05, "decay": 0.1}}},
        "tracks": [{"instrument": "tone", "notes": ". . A4 A5"}]}})";
    const std::vector<float> s = compiled(recipe);
    // Must stop the test on failure, since energy indexes the samples without a bounds check.
    ASSERT_EQ(s.size(), static_cast<size_t>(0.5 * rate));
    // Sum of squared samples from the first time up to, but not including, the second, in seconds.
    auto energy = [&](double from, double to) {
        double sum = 0.0;
        for (auto i = static_cast<size_t>(from * rate); i < static_cast<size_t>(to * rate); ++i) {
            sum += double{s[i]} * s[i];
        }
        return sum;
    };
    // Stops 1 ms before the third step, so the note's first samples stay out of the quiet stretch.
    EXPECT_LT(energy(0.1, 0.249), 1e-6);
    EXPECT_GT(energy(0.25, 0.30), 1.0);
    // The last step starts at 3 x 0.125 = 0.375 s. Attack, hold and decay add up to 0.151 s, which
    // reaches 0.526 s, or 0.026 s into the next round.
    EXPECT_GT(energy(0.0, 0.02), 0.1); // the last step's tail
}

} // namespace
