// The mixer's two figures: the cost of one device buffer with every voice busy, and how long a voice
// asked for on the UI thread waits for its first sample in the output (one buffer at most).

#include "toolkit/audio/mixer.hpp"
#include "toolkit/sdl/sdl_audio.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace toolkit::audio;
using Clock = std::chrono::steady_clock;

constexpr int bufferFrames = toolkit::sdl::SdlAudioDevice::bufferFrames;
constexpr double bufferSeconds = static_cast<double>(bufferFrames) / sampleRate;

Sound noise(size_t frames, uint32_t seed) {
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> value(-0.3f, 0.3f);
    Sound s;
    for (size_t i = 0; i < frames; ++i) {
        s.samples.push_back(value(random));
    }
    return s;
}

// 32 voices at once, looping, each at its own pan, half of them off their natural pitch (the
// interpolating path every voice takes); one buffer of the device's size per iteration.
void BM_MixerBuffer32Voices(benchmark::State& state) {
    Mixer mixer;
    mixer.setRendering(true);
    std::vector<SoundId> sounds;
    for (uint32_t i = 0; i < 8; ++i) {
        sounds.push_back(mixer.addSound(noise(48'000 + i * 1000, i + 1)));
    }
    for (int v = 0; v < Mixer::maxVoices; ++v) {
        PlayParams params;
        params.loop = true;
        params.volume = 0.1f;
        params.pan = static_cast<float>(v) / Mixer::maxVoices * 2.0f - 1.0f;
        params.pitch = v % 2 == 0 ? 1.0f : 0.9f + 0.01f * static_cast<float>(v);
        mixer.play(sounds[static_cast<size_t>(v) % sounds.size()], params);
    }
    std::vector<float> out(bufferFrames * Mixer::channels);
    mixer.render(out.data(), bufferFrames);
    if (mixer.activeVoices() != Mixer::maxVoices) {
        state.SkipWithError("not every voice is playing");
        return;
    }
    const auto begin = Clock::now();
    for (auto _ : state) {
        mixer.render(out.data(), bufferFrames);
        benchmark::DoNotOptimize(out.data());
    }
    const double perBuffer =
        std::chrono::duration<double>(Clock::now() - begin).count() / static_cast<double>(state.iterations());
    state.counters["buffer_ms"] = bufferSeconds * 1000.0;
    // The share of one core the mixer takes while playing: time per buffer over the buffer's length.
    state.counters["core_percent"] = perBuffer / bufferSeconds * 100.0;
}
BENCHMARK(BM_MixerBuffer32Voices)->Unit(benchmark::kMicrosecond);

// A device thread fills a buffer every buffer period, as SDL's callback does; the UI thread plays a
// voice at random moments between. Latency: from play() to the start of the callback whose buffer
// holds the voice's first sample (the voice starts at that buffer's first sample).
void BM_PlayToFirstSample(benchmark::State& state) {
    for (auto _ : state) {
        Mixer mixer;
        mixer.setRendering(true);
        const SoundId sound = mixer.addSound(noise(4800, 7));
        constexpr int buffers = 400;
        std::vector<Clock::time_point> callbackAt(buffers + 1);
        std::atomic<int> filled{0};
        std::thread device([&] {
            std::vector<float> out(bufferFrames * Mixer::channels);
            auto next = Clock::now();
            for (int b = 0; b < buffers; ++b) {
                std::this_thread::sleep_until(next);
                callbackAt[static_cast<size_t>(b)] = Clock::now();
                mixer.render(out.data(), bufferFrames);
                filled.store(b + 1, std::memory_order_release);
                next +=
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bufferSeconds));
            }
        });
        std::minstd_rand random(11);
        std::uniform_int_distribution<int> pauseUs(1000, 25'000);
        struct Played {
            Clock::time_point at;
            int nextBuffer; // the first buffer not yet filled when play() returned
        };
        std::map<VoiceId, Played> playedAt;
        std::vector<VoiceStart> starts;
        VoiceStart batch[64];
        while (filled.load(std::memory_order_acquire) < buffers - 4) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            const VoiceId voice = mixer.play(sound);
            playedAt[voice] = Played{Clock::now(), filled.load(std::memory_order_acquire)};
            for (size_t n = mixer.takeStarts(batch); n > 0; n = mixer.takeStarts(batch)) {
                starts.insert(starts.end(), batch, batch + n);
            }
        }
        device.join();
        for (size_t n = mixer.takeStarts(batch); n > 0; n = mixer.takeStarts(batch)) {
            starts.insert(starts.end(), batch, batch + n);
        }
        std::vector<double> latencies;
        int64_t mostBuffersLater = 0;
        for (const VoiceStart& start : starts) {
            const auto buffer = static_cast<size_t>(start.frame / bufferFrames);
            const auto played = playedAt.find(start.voice);
            if (played != playedAt.end() && buffer < callbackAt.size()) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(callbackAt[buffer] - played->second.at)
                        .count());
                // 0: the voice is in the buffer filled next; 1: play() came while a buffer was being
                // filled, so the one after holds it.
                mostBuffersLater =
                    std::max(mostBuffersLater, static_cast<int64_t>(buffer) - played->second.nextBuffer);
            }
        }
        std::sort(latencies.begin(), latencies.end());
        if (latencies.empty()) {
            state.SkipWithError("no voice started");
            return;
        }
        double sum = 0.0;
        for (double l : latencies) {
            sum += l;
        }
        state.counters["plays"] = static_cast<double>(latencies.size());
        state.counters["mean_ms"] = sum / static_cast<double>(latencies.size());
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
        state.counters["max_ms"] = latencies.back();
        state.counters["buffer_ms"] = bufferSeconds * 1000.0;
        state.counters["max_buffers_waited"] = static_cast<double>(mostBuffersLater);
    }
}
BENCHMARK(BM_PlayToFirstSample)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
