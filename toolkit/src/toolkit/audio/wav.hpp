#pragma once

// The one sound file format of the game: RIFF WAVE, 16-bit PCM or 32-bit float, at the layer's rate.
// The build writes the game's sounds in it, and the headless backend writes its mix in it.

#include "toolkit/audio/sound.hpp"
#include "wendo/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace toolkit::audio {

// Decodes a WAV file at sampleRate, one or two channels (two are averaged to one). Trusts nothing:
// every chunk length is checked against the bytes that remain. Fails with why the bytes are not
// such a file.
wendo::Result<Sound> decodeWav(std::span<const uint8_t> bytes);

// 16-bit PCM at sampleRate; `samples` holds frames * channels interleaved values, clamped to -1 .. 1.
std::vector<uint8_t> encodeWav(std::span<const float> samples, int channels);

// Writes encodeWav's bytes to `path` (beside it first, then renamed over it).
wendo::Status writeWav(const std::filesystem::path& path, std::span<const float> samples, int channels);

} // namespace toolkit::audio
