// The mixer: commands take effect at the first sample of the next buffer, voices give way by
// priority and per-sound limits without clicks, and the output never passes the ceiling.

#include "toolkit/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit::audio {
namespace {

// Equal-power gain of each side at the centre.
const float centre = std::cos(0.25f * 3.14159265f);

Sound constant(float value, size_t frames) {
    return Sound{std::vector<float>(frames, value)};
}

// 0, 0.5/n, 1/n, ...: each sample tells where in the sound it came from (and stays below the
// limiter's ceiling).
Sound ramp(size_t frames) {
    Sound s;
    for (size_t i = 0; i < frames; ++i) {
        s.samples.push_back(0.5f * static_cast<float>(i) / static_cast<float>(frames));
    }
    return s;
}

struct Rendering {
    Mixer mixer;
    Rendering() { mixer.setRendering(true); }
    std::vector<float> render(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * Mixer::channels);
        mixer.render(out.data(), frames);
        return out;
    }
};

TEST(MixerTest, APlayTakesEffectAtTheFirstSampleOfTheNextBuffer) {
    Rendering r;
    const SoundId sound = r.mixer.addSound(constant(0.5f, 10'000));
    EXPECT_EQ(r.render(480)[0], 0.0f);
    const VoiceId voice = r.mixer.play(sound);
    ASSERT_NE(voice, 0u);
    const std::vector<float> out = r.render(480);
    EXPECT_FLOAT_EQ(out[0], 0.5f * centre);
    EXPECT_FLOAT_EQ(out[1], 0.5f * centre);
    VoiceStart starts[4];
    ASSERT_EQ(r.mixer.takeStarts(starts), 1u);
    EXPECT_EQ(starts[0].voice, voice);
    EXPECT_EQ(starts[0].frame, 480);
    EXPECT_EQ(r.mixer.takeStarts(starts), 0u);
}

TEST(MixerTest, WithoutAnythingRenderingVoicesAreNotStarted) {
    Mixer mixer;
    const SoundId sound = mixer.addSound(constant(0.5f, 100));
    EXPECT_EQ(mixer.play(sound), 0u);
    mixer.setRendering(true);
    EXPECT_EQ(mixer.play(0), 0u); // a sound that did not load
    EXPECT_EQ(mixer.addSound(Sound{}), 0);
}

TEST(MixerTest, PanPitchLoopAndStop) {
    Rendering r;
    const SoundId sound = r.mixer.addSound(ramp(1000));
    PlayParams left;
    left.pan = -1.0f;
    left.pitch = 2.0f;
    r.mixer.play(sound, left);
    std::vector<float> out = r.render(600);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.5f * 200.0f / 1000.0f); // twice as fast, all on the left
    EXPECT_NEAR(out[2 * 100 + 1], 0.0f, 1e-6f);
    EXPECT_EQ(out[2 * 500], 0.0f); // ended after 500 frames
    EXPECT_EQ(r.mixer.activeVoices(), 0);

    PlayParams looped;
    looped.loop = true;
    const VoiceId voice = r.mixer.play(sound, looped);
    out = r.render(1500);
    EXPECT_FLOAT_EQ(out[2 * 1200], 0.5f * 200.0f / 1000.0f * centre); // round again
    r.mixer.stop(voice, 0.01f);
    out = r.render(1000);
    EXPECT_EQ(r.mixer.activeVoices(), 0);
    EXPECT_EQ(out[2 * 999], 0.0f);
    // The fade falls steadily: no step larger than the sound's own plus the fade's.
    for (size_t f = 1; f < 480; ++f) {
        EXPECT_LT(std::abs(out[2 * f] - out[2 * (f - 1)]), 0.01f) << f;
    }
}

TEST(MixerTest, AFullMixerGivesWayByPriorityThenAge) {
    struct Case {
        const char* what;
        int priority;
        int expectedVoices;
        bool startsNew;
    };
    const Case cases[] = {
        {"a lower priority is dropped", -1, Mixer::maxVoices, false},
        {"the same priority takes the oldest's slot", 0, Mixer::maxVoices, true},
        {"a higher priority takes the oldest's slot", 5, Mixer::maxVoices, true},
    };
    for (const Case& c : cases) {
        Rendering r;
        const SoundId sound = r.mixer.addSound(constant(0.01f, 48'000));
        std::vector<VoiceId> voices;
        for (int i = 0; i < Mixer::maxVoices; ++i) {
            voices.push_back(r.mixer.play(sound));
        }
        r.render(64);
        VoiceStart starts[Mixer::startLogSize];
        r.mixer.takeStarts(starts);
        PlayParams params;
        params.priority = c.priority;
        const VoiceId fresh = r.mixer.play(sound, params);
        r.mixer.setVolume(voices.front(), 0.5f); // ignored once the oldest is gone
        r.render(64);
        EXPECT_EQ(r.mixer.activeVoices(), c.expectedVoices) << c.what;
        EXPECT_EQ(r.mixer.takeStarts(starts), c.startsNew ? 1u : 0u) << c.what;
        if (c.startsNew) {
            EXPECT_EQ(starts[0].voice, fresh) << c.what;
        }
    }
}

TEST(MixerTest, ASoundsLimitLetsItsOldestVoiceGoWithoutAClick) {
    Rendering r;
    const SoundId shot = r.mixer.addSound(constant(0.2f, 48'000));
    PlayParams params;
    params.maxInstances = 2;
    for (int i = 0; i < 5; ++i) {
        r.mixer.play(shot, params);
        const std::vector<float> out = r.render(100);
        // Each cut voice decays instead of vanishing: the output never drops by a whole voice at once.
        for (size_t f = 1; f < 100; ++f) {
            EXPECT_LT(std::abs(out[2 * f] - out[2 * (f - 1)]), 0.01f) << i << " " << f;
        }
    }
    EXPECT_EQ(r.mixer.activeVoices(), 2);
}

TEST(MixerTest, ThirtyTwoLoudVoicesStayBelowTheCeiling) {
    Rendering r;
    const SoundId sound = r.mixer.addSound(constant(0.9f, 4800));
    for (int i = 0; i < Mixer::maxVoices; ++i) {
        PlayParams params;
        params.volume = 4.0f;
        r.mixer.play(sound, params);
    }
    const std::vector<float> out = r.render(4800);
    const float peak = std::abs(*std::max_element(
        out.begin(), out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_LE(peak, Mixer::ceiling);
    EXPECT_GT(peak, 0.8f);
}

TEST(MixerTest, PauseHoldsEveryVoiceWhereItIsAndMuteAndVolumeRamp) {
    Rendering r;
    const SoundId sound = r.mixer.addSound(ramp(48'000));
    r.mixer.play(sound);
    r.render(1000);
    r.mixer.setPaused(true);
    std::vector<float> out = r.render(1000);
    EXPECT_EQ(out[2 * 999], 0.0f); // silent within 5 ms
    r.render(10'000);
    r.mixer.setPaused(false);
    out = r.render(2000);
    // Resumed where it held: 2000 frames in (it holds from the first buffer that starts silent), the
    // ramp up done.
    EXPECT_NEAR(out[2 * 1999] / centre, 0.5f * (2000.0f + 1999.0f) / 48'000.0f, 1e-4f);

    r.mixer.setMuted(true);
    out = r.render(480);
    EXPECT_EQ(out[2 * 479], 0.0f);
    EXPECT_GT(out[2 * 100], 0.0f); // a ramp, not a cut
    r.mixer.setMuted(false);
    r.mixer.setMasterVolume(0.5f);
    out = r.render(480);
    const float expected = 0.5f * 0.5f * centre * (2000.0f + 2000.0f + 480.0f + 479.0f) / 48'000.0f;
    EXPECT_NEAR(out[2 * 479], expected, 1e-4f);
}

} // namespace
} // namespace toolkit::audio
