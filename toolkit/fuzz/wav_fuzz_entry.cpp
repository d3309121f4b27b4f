// The WAV reader's fuzz entry: any bytes either decode to a sound or fail with a reason, never
// both and never a read past the end. What decodes, written again as 16-bit mono and read back,
// gives the same number of samples, each within half a 16-bit step (a whole one at full scale up).

#include "toolkit/audio/wav.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "wav: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const wendo::Result<toolkit::audio::Sound> read =
        toolkit::audio::decodeWav(std::span<const uint8_t>(data, size));
    if (!read) {
        if (read.error().empty()) {
            finding("a refusal without a reason");
        }
        return 0;
    }
    const std::vector<float>& samples = read->samples;
    if (samples.empty()) {
        finding("a sound without samples");
    }
    for (float s : samples) {
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) {
            finding("a sample outside -1 .. 1");
        }
    }
    const wendo::Result<toolkit::audio::Sound> again =
        toolkit::audio::decodeWav(toolkit::audio::encodeWav(samples, 1));
    if (!again || again->samples.size() != samples.size()) {
        finding("what decodes does not read back");
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        // Full scale upwards (a float file's 1.0) is one step above what 16 bits hold.
        const float allowed = samples[i] > 32767.0f / 32768.0f ? 1.0f / 32768.0f : 0.5f / 32768.0f;
        if (std::abs(again->samples[i] - samples[i]) > allowed + 1e-7f) {
            finding("a sample moved by more than half a step");
        }
    }
    return 0;
}
