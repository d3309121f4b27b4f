#include "toolkit/audio/wav.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <fstream>

namespace toolkit::audio {

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

struct Format {
    uint16_t code = 0; // 1 PCM, 3 float
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};

std::string readFormat(const uint8_t* p, uint32_t size, Format* format) {
    if (size < 16) {
        return "its format chunk is " + std::to_string(size) + " bytes, fewer than 16";
    }
    format->code = readU16(p);
    format->channels = readU16(p + 2);
    format->rate = readU32(p + 4);
    format->bits = readU16(p + 14);
    const bool pcm16 = format->code == 1 && format->bits == 16;
    const bool float32 = format->code == 3 && format->bits == 32;
    if (!pcm16 && !float32) {
        return "its samples are format " + std::to_string(format->code) + " with " +
               std::to_string(format->bits) + " bits; only 16-bit PCM and 32-bit float are read";
    }
    if (format->channels != 1 && format->channels != 2) {
        return "it has " + std::to_string(format->channels) + " channels; only 1 or 2 are read";
    }
    if (format->rate != static_cast<uint32_t>(sampleRate)) {
        return "its rate is " + std::to_string(format->rate) + " Hz, not " + std::to_string(sampleRate);
    }
    return {};
}

float sampleAt(const uint8_t* p, const Format& format) {
    if (format.code == 1) {
        return static_cast<float>(static_cast<int16_t>(readU16(p))) / 32768.0f;
    }
    const float value = std::bit_cast<float>(readU32(p));
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

} // namespace

std::string decodeWav(std::span<const uint8_t> bytes, Sound* out) {
    assert(out != nullptr);
    out->samples.clear();
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return "not a WAV file (no RIFF/WAVE header)";
    }
    Format format;
    bool haveFormat = false;
    size_t at = 12;
    while (bytes.size() - at >= 8) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t size = readU32(chunk + 4);
        if (size > bytes.size() - at - 8) {
            return "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(size) +
                   " bytes, more than the file holds";
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (std::string error = readFormat(chunk + 8, size, &format); !error.empty()) {
                return error;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return "its data comes before its format";
            }
            const size_t frameBytes = size_t{format.channels} * (format.bits / 8u);
            const size_t frames = size / frameBytes;
            if (frames == 0) {
                return "it holds no samples";
            }
            out->samples.resize(frames);
            const uint8_t* p = chunk + 8;
            for (size_t f = 0; f < frames; ++f, p += frameBytes) {
                float sum = 0.0f;
                for (size_t c = 0; c < format.channels; ++c) {
                    sum += sampleAt(p + c * (format.bits / 8u), format);
                }
                out->samples[f] = sum / static_cast<float>(format.channels);
            }
            return {};
        }
        at += 8 + size + (size & 1u); // chunks are padded to even lengths
    }
    return haveFormat ? "it has no data chunk" : "it has no format chunk";
}

std::vector<uint8_t> encodeWav(std::span<const float> samples, int channels) {
    assert(channels == 1 || channels == 2);
    assert(samples.size() % static_cast<size_t>(channels) == 0);
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, static_cast<uint16_t>(channels));
    putU32(out, static_cast<uint32_t>(sampleRate));
    putU32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    putU16(out, static_cast<uint16_t>(channels * 2));
    putU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putU32(out, dataBytes);
    for (float s : samples) {
        const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        const auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        putU16(out, static_cast<uint16_t>(value));
    }
    return out;
}

std::string writeWav(const std::filesystem::path& path, std::span<const float> samples, int channels) {
    const std::vector<uint8_t> bytes = encodeWav(samples, channels);
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            return "cannot open " + path.string() + " for writing";
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            return "cannot write " + path.string();
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return "cannot write " + path.string();
    }
    return {};
}

} // namespace toolkit::audio
