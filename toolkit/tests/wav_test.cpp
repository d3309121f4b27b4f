// WAV files: what the writer writes the reader reads back, and a damaged file is refused with the
// reason, never read past its end.

#include "toolkit/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace toolkit::audio {
namespace {

// Feeds decodeWav a buffer fresh from encodeWav, then a table of broken inputs, most of them that
// same buffer with one field overwritten or its end cut off. This helper patches a 32-bit field in
// WAV's little-endian order, so 44100 becomes the bytes 44 AC 00 00. The four bytes must already
// exist, since nothing here grows the vector.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST(WavTest, WrittenSamplesReadBackToWithinAStep) {
    // Interleaved pairs: (0, 0.5) and (-0.5, 1) both average to 0.25. One 16-bit step is about
    // 0.00003, well inside the tolerance.
    const std::vector<float> stereo = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, -2.0f};
    const wendo::Result<Sound> read = decodeWav(encodeWav(stereo, 2));
    ASSERT_TRUE(read) << read.error();
    const Sound& sound = *read;
    ASSERT_EQ(sound.samples.size(), 3u); // the two channels averaged
    EXPECT_NEAR(sound.samples[0], 0.25f, 1e-4f);
    EXPECT_NEAR(sound.samples[1], 0.25f, 1e-4f);
    EXPECT_NEAR(sound.samples[2], 0.0f, 1e-4f); // clamped to full scale on both sides
}

TEST(WavTest, DamagedFilesAreRefusedWithTheReason) {
    // Ten mono samples of 2 bytes each: 20 bytes of data, whose chunk header starts at byte 36.
    const std::vector<uint8_t> good = encodeWav(std::vector<float>(10, 0.25f), 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // Patches a copy. The narrow form is for 16-bit fields: four bytes written at 34 would run
    // into the data chunk's id at 36.
    auto with = [&](size_t at, uint32_t value, bool wide = true) {
        std::vector<uint8_t> bytes = good;
        if (wide) {
            putU32(bytes, at, value);
        } else {
            bytes[at] = static_cast<uint8_t>(value);
            bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        }
        return bytes;
    };
    std::vector<uint8_t> cut = good;
    // Keeps 6 of the 20 data bytes, while the chunk still claims 20.
    cut.resize(50);
    std::vector<uint8_t> noData = good;
    // Ends exactly where the data chunk would begin.
    noData.resize(36);
    std::vector<uint8_t> dataFirst = good;
    // Renames the format chunk, the first after the 12-byte header, so data is met before any
    // format.
    std::memcpy(dataFirst.data() + 12, "data", 4);
    const Case cases[] = {
        {"empty", {}, "not a WAV file (no RIFF/WAVE header)"},
        {"text", std::vector<uint8_t>(40, 'x'), "not a WAV file (no RIFF/WAVE header)"},
        {"cut short", cut, "a chunk at byte 36 claims 20 bytes, more than the file holds"},
        {"huge chunk", with(16, 0xFFFFFFF0u),
         "a chunk at byte 12 claims 4294967280 bytes, more than the file holds"},
        {"44.1 kHz", with(24, 44100), "its rate is 44100 Hz, not 48000"},
        {"three channels", with(22, 3, false), "it has 3 channels; only 1 or 2 are read"},
        {"8-bit", with(34, 8, false),
         "its samples are format 1 with 8 bits; only 16-bit PCM and 32-bit float are read"},
        {"no data", noData, "it has no data chunk"},
        {"data first", dataFirst, "its data comes before its format"},
    };
    for (const Case& c : cases) {
        const wendo::Result<Sound> read = decodeWav(c.bytes);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.reason) << c.what;
    }
}

} // namespace
} // namespace toolkit::audio
