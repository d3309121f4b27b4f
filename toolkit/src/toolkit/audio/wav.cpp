/*
 * Turns WAV bytes into mono float samples and back. Decoding checks the header, then walks the
 * chunks in file order: the format chunk is checked and kept, and the first data chunk after it is
 * converted and ends the walk. A failure carries a sentence saying what is wrong with the bytes.
 * Encoding builds the whole file in memory, with one fixed header followed by 16-bit samples, and
 * writing to disk goes through that same buffer.
 */
#include "toolkit/audio/wav.hpp"

#include "wendo/byte_reader.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace toolkit::audio {

namespace {

// Low byte first, as RIFF stores its numbers, whatever the byte order of the machine: 16 becomes
// 10 00 00 00 in hex.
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

// The check for 16 bytes covers every read below (2 + 2 + 4 + 6 + 2), so none of them needs its
// own. A longer format chunk is accepted and its extra bytes are ignored.
wendo::Result<Format> readFormat(wendo::ByteReader chunk) {
    if (!chunk.has(16)) {
        return wendo::fail("its format chunk is " + std::to_string(chunk.remaining()) +
                           " bytes, fewer than 16");
    }
    Format f;
    f.code = chunk.u16();
    f.channels = chunk.u16();
    f.rate = chunk.u32();
    chunk.skip(6); // bytes per second and per frame follow from the rest
    f.bits = chunk.u16();
    const bool pcm16 = f.code == 1 && f.bits == 16;
    const bool float32 = f.code == 3 && f.bits == 32;
    if (!pcm16 && !float32) {
        return wendo::fail("its samples are format " + std::to_string(f.code) + " with " +
                           std::to_string(f.bits) + " bits; only 16-bit PCM and 32-bit float are read");
    }
    if (f.channels != 1 && f.channels != 2) {
        return wendo::fail("it has " + std::to_string(f.channels) + " channels; only 1 or 2 are read");
    }
    if (f.rate != static_cast<uint32_t>(sampleRate)) {
        return wendo::fail("its rate is " + std::to_string(f.rate) + " Hz, not " +
                           std::to_string(sampleRate));
    }
    return f;
}

// Reads one channel's value. PCM -32768 gives exactly -1 and 32767 gives just under 1. A float
// that is infinite or not a number becomes silence, since clamp would let NaN through.
float sampleFrom(wendo::ByteReader& data, const Format& format) {
    if (format.code == 1) {
        return static_cast<float>(static_cast<int16_t>(data.u16())) / 32768.0f;
    }
    const float value = data.f32();
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

Sound readSamples(wendo::ByteReader data, const Format& format) {
    // Only whole frames count: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames and the last 2
    // bytes are left unread. The divisor cannot be zero, because readFormat admits only 1 or 2
    // channels of 16 or 32 bits.
    const size_t frames = data.remaining() / (size_t{format.channels} * (format.bits / 8u));
    Sound sound;
    sound.samples.resize(frames);
    for (float& sample : sound.samples) {
        float sum = 0.0f;
        for (int c = 0; c < format.channels; ++c) {
            sum += sampleFrom(data, format);
        }
        sample = sum / static_cast<float>(format.channels);
    }
    assert(data.ok());
    return sound;
}

} // namespace

wendo::Result<Sound> decodeWav(std::span<const uint8_t> bytes) {
    wendo::ByteReader file(bytes);
    // The file's own size field is skipped; chunk lengths are held against the bytes really
    // present instead. ok() must be tested before the memcmp calls, which need both four-byte
    // reads to have succeeded.
    const uint8_t* riff = file.take(4);
    file.skip(4);
    const uint8_t* wave = file.take(4);
    if (!file.ok() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(wave, "WAVE", 4) != 0) {
        return wendo::fail("not a WAV file (no RIFF/WAVE header)");
    }
    std::optional<Format> format;
    while (file.has(8)) {
        const size_t at = file.offset();
        const uint8_t* id = file.take(4);
        const uint32_t size = file.u32();
        const uint8_t* body = file.take(size);
        if (body == nullptr) {
            return wendo::fail("a chunk at byte " + std::to_string(at) + " claims " + std::to_string(size) +
                               " bytes, more than the file holds");
        }
        if (std::memcmp(id, "fmt ", 4) == 0) {
            wendo::Result<Format> read = readFormat(wendo::ByteReader(body, size));
            if (!read) {
                return read.failure();
            }
            // A second format chunk ahead of the data replaces the first.
            format = *read;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!format) {
                return wendo::fail("its data comes before its format");
            }
            Sound sound = readSamples(wendo::ByteReader(body, size), *format);
            if (sound.samples.empty()) {
                return wendo::fail("it holds no samples");
            }
            return sound;
        }
        // A chunk of 5 bytes takes up 6. The pad byte may be absent when the odd chunk ends the
        // file, so that is not an error.
        if (size % 2 == 1 && file.has(1)) {
            file.skip(1); // chunks are padded to even lengths
        }
    }
    // Reached when fewer than 8 bytes are left, too few for another chunk header.
    return wendo::fail(format ? "it has no data chunk" : "it has no format chunk");
}

std::vector<uint8_t> encodeWav(std::span<const float> samples, int channels) {
    assert(channels == 1 || channels == 2);
    assert(samples.size() % static_cast<size_t>(channels) == 0);
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows it: the 44 header bytes less the first 8, plus the
    // samples.
    putU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, static_cast<uint16_t>(channels));
    putU32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: 192000 and 4 for stereo.
    putU32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    putU16(out, static_cast<uint16_t>(channels * 2));
    putU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putU32(out, dataBytes);
    for (float s : samples) {
        // The reader's scale (a step is 1/32768), so what it read writes back to the same bits.
        const float scaled = std::isfinite(s) ? s * 32768.0f : 0.0f;
        // 1.0 scales to 32768, one past the largest 16-bit value, and is clamped to 32767; -1.0
        // fits exactly as -32768.
        const auto value = static_cast<int16_t>(std::clamp(std::lround(scaled), -32768L, 32767L));
        putU16(out, static_cast<uint16_t>(value));
    }
    return out;
}

wendo::Status writeWav(const std::filesystem::path& path, std::span<const float> samples, int channels) {
    const std::vector<uint8_t> bytes = encodeWav(samples, channels);
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            return wendo::fail("cannot open " + path.string() + " for writing");
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            return wendo::fail("cannot write " + path.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // This reuses ec and loses the rename's reason, which the message does not report anyway.
        std::filesystem::remove(temporary, ec);
        return wendo::fail("cannot write " + path.string());
    }
    return {};
}

} // namespace toolkit::audio
