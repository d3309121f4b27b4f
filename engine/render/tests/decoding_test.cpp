/*
 * Checks how packed path commands and paint updates are decoded from byte buffers. The path tests
 * build a buffer from one-byte codes and little-endian floats, decode it into a PathGeometry and
 * compare its Cairo view as lists of numbers. The paint tests pass literal bytes with a mask of
 * the fields present and compare the resulting PaintState. Each decoder is told the buffer's size,
 * and the short buffers pin down what is kept when the bytes run out.
 */
#include "render/record/command_decoder.hpp"
#include "render/record/render_paint.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orvo::render {
namespace {

// Shifting puts the low byte first whatever the host's byte order: 1.0f, bits 0x3F800000, becomes
// 00 00 80 3F.
void putFloat(std::vector<uint8_t>& bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

// The list holds single coordinates, two to a point. Nothing checks their number against the code,
// so a wrong count would shift every command after it.
void putCommand(std::vector<uint8_t>& bytes, uint8_t code, std::initializer_list<float> points) {
    bytes.push_back(code);
    for (float p : points) {
        putFloat(bytes, p);
    }
}

// The commands of one path as Cairo sees them: (type, points...) per command.
std::vector<std::vector<double>> commands(const PathGeometry& path) {
    std::vector<std::vector<double>> out;
    const cairo_path_t view = path.view();
    // A header's length counts itself as well as its points, so a curve advances by 4 and a close
    // by 1.
    for (int i = 0; i < view.num_data; i += view.data[i].header.length) {
        std::vector<double> command{static_cast<double>(view.data[i].header.type)};
        for (int k = 1; k < view.data[i].header.length; ++k) {
            command.push_back(view.data[i + k].point.x);
            command.push_back(view.data[i + k].point.y);
        }
        out.push_back(command);
    }
    return out;
}

TEST(CommandDecoding, EveryCodeTakesItsPoints) {
    std::vector<uint8_t> bytes;
    putCommand(bytes, 0, {1, 2});
    putCommand(bytes, 1, {3, 4});
    putCommand(bytes, 2, {6, 4, 9, 7}); // quadratic from (3,4): raised to a cubic
    putCommand(bytes, 4, {1, 1, 2, 2, 3, 3});
    putCommand(bytes, 9, {}); // unknown: no points, nothing drawn
    putCommand(bytes, 5, {});
    PathGeometry path;
    // All six commands count, the unknown code included, though only five reach the path. The
    // raised quadratic's controls lie two thirds of the way from each end to (6,4): in x, 3 + 2 =
    // 5 and 9 - 2 = 7.
    EXPECT_EQ(decodeCommands(bytes.data(), bytes.size(), 6, path), 6u);
    const std::vector<std::vector<double>> expected{
        {CAIRO_PATH_MOVE_TO, 1, 2},
        {CAIRO_PATH_LINE_TO, 3, 4},
        {CAIRO_PATH_CURVE_TO, 5, 4, 7, 5, 9, 7},
        {CAIRO_PATH_CURVE_TO, 1, 1, 2, 2, 3, 3},
        {CAIRO_PATH_CLOSE_PATH},
    };
    EXPECT_EQ(commands(path), expected);
}

TEST(CommandDecoding, NeverReadsPastTheBuffer) {
    // 113 line-to commands fill 1017 bytes; a count far beyond them stops at the buffer's end, and
    // a command cut short by the end is dropped whole.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 113; ++i) {
        putCommand(bytes, 1, {static_cast<float>(i), 0});
    }
    putCommand(bytes, 4, {0, 0, 0, 0, 0, 0}); // 25 bytes: runs past 1024
    ASSERT_GT(bytes.size(), 1024u);
    PathGeometry path;
    EXPECT_EQ(decodeCommands(bytes.data(), 1024, 0xFFFFFFFFu, path), 113u);
    EXPECT_EQ(path.commandCount(), 113u);
}

TEST(PaintDecoding, PackedFieldsFollowTheDirtyBits) {
    // Mask 0x37 lists style (00), colour (00 FD 53 FF), thickness (00 00 70 41, or 0x41700000),
    // cap (01) and blend mode (12 00 00 00), in that order. Bit 3, the join, is clear and takes no
    // byte.
    const std::vector<uint8_t> bytes{0x00, 0x00, 0xFD, 0x53, 0xFF, 0x00, 0x00,
                                     0x70, 0x41, 0x01, 0x12, 0x00, 0x00, 0x00};
    PaintState paint;
    EXPECT_TRUE(decodePaintUpdate(0x37, bytes.data(), bytes.size(), paint));
    EXPECT_EQ(paint.style, PaintStyle::stroke);
    EXPECT_EQ(paint.color, 0xFF53FD00u);
    EXPECT_EQ(paint.thickness, 15.0f);
    EXPECT_EQ(paint.cap, model::StrokeCap::round);
    EXPECT_EQ(paint.blendMode, 18u);                 // colour dodge
    EXPECT_EQ(paint.join, model::StrokeJoin::bevel); // not listed: unchanged
}

TEST(PaintDecoding, SingleFieldsAndShortBuffers) {
    struct Case {
        uint8_t dirty;
        std::vector<uint8_t> bytes;
        bool complete;
        PaintStyle style;
        uint32_t color;
        model::StrokeJoin join;
        uint32_t blend;
    };
    const PaintState initial;
    // Fields read before the bytes run out are kept: under 0x03 the style is taken, while the
    // colour, with two of its four bytes, stays as it was. An out-of-range join still counts as
    // complete.
    const std::vector<Case> cases{
        {0x08, {0x01}, true, initial.style, initial.color, model::StrokeJoin::round, initial.blendMode},
        {0x08, {0x07}, true, initial.style, initial.color, initial.join, initial.blendMode}, // out of range
        {0x20, {0x18, 0, 0, 0}, true, initial.style, initial.color, initial.join, 24},
        {0x03, {0x00, 0x11, 0x22}, false, PaintStyle::stroke, initial.color, initial.join, initial.blendMode},
        {0x02, {}, false, initial.style, initial.color, initial.join, initial.blendMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dirty 0x" << std::hex << int(c.dirty) << " with " << std::dec
                                        << c.bytes.size() << " bytes");
        PaintState paint;
        EXPECT_EQ(decodePaintUpdate(c.dirty, c.bytes.data(), c.bytes.size(), paint), c.complete);
        EXPECT_EQ(paint.style, c.style);
        EXPECT_EQ(paint.color, c.color);
        EXPECT_EQ(paint.join, c.join);
        EXPECT_EQ(paint.blendMode, c.blend);
    }
}

} // namespace
} // namespace orvo::render
