// The byte layout: header, chunk framing, unknown chunks, counts, strings and enumerations.

#include "format/byte_writer.hpp"
#include "format/format_tags.hpp"
#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"
#include "model_compare.hpp"
#include "sample_model.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace orvo::format {
namespace {

using namespace orvo::model;

// Reads the bytes and returns the reason. Each call also checks that the result is null exactly
// when an error is reported, so every case using it tests that rule too.
LoadError readError(const std::vector<uint8_t>& bytes) {
    LoadError error = LoadError::none;
    auto file = readFile(bytes.data(), bytes.size(), &error);
    EXPECT_EQ(file == nullptr, error != LoadError::none);
    return error;
}

// The eight bytes before the first chunk. Passing another version gives a header that is well
// formed but not supported.
std::vector<uint8_t> header(uint32_t version = kVersion) {
    ByteWriter w;
    w.raw(kMagic, 4);
    w.u32(version);
    return w.take();
}

// Lets the cases below be spelled as header() + chunk(...). The left side is taken by value and
// extended, so the operands stay unchanged.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One complete chunk around a ready payload. The length comes from ByteWriter, so a case that
// needs a false length has to spell out its bytes instead.
std::vector<uint8_t> chunk(uint32_t tag, const std::vector<uint8_t>& payload) {
    ByteWriter w;
    w.beginChunk(tag);
    w.raw(payload.data(), payload.size());
    w.endChunk();
    return w.take();
}

std::vector<uint8_t> endChunk() {
    return chunk(tag::end, {});
}

std::vector<uint8_t> sampleBytes() {
    return writeFile(orvo::testing::sampleFile());
}

// Bytes that are fed to the reader as they stand, with the one reason it must give.
struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    LoadError expected;
};

// The expected reasons also fix the order of the checks. Two bytes "OX" are badMagic, not
// truncated, because the bytes present are compared before more are asked for. A file with version
// 2 and no artboards reports the version, not noArtboards. The last case declares a chunk of 9
// bytes but supplies 1.
TEST(Framing, HeaderAndEnd) {
    std::vector<uint8_t> sample = sampleBytes();
    std::vector<uint8_t> flipped = sample;
    // Flips one bit and turns 'R' (0x52) into 'r' (0x72), so the magic must match in case too.
    flipped[1] ^= 0x20;
    const HeaderCase cases[] = {
        {"empty", {}, LoadError::truncated},
        {"magic prefix", {'O', 'R'}, LoadError::truncated},
        {"wrong prefix", {'O', 'X'}, LoadError::badMagic},
        {"flipped magic", flipped, LoadError::badMagic},
        {"magic only", {'O', 'R', 'V', 'O'}, LoadError::truncated},
        {"version 2", header(2) + endChunk(), LoadError::unsupportedVersion},
        {"version 0", header(0) + endChunk(), LoadError::unsupportedVersion},
        {"no end chunk", header(), LoadError::truncated},
        {"no artboards", header() + endChunk(), LoadError::noArtboards},
        {"end chunk with payload", header() + chunk(tag::end, {0}), LoadError::chunkTooLong},
        {"bytes after the end", sample + std::vector<uint8_t>{0}, LoadError::trailingData},
        {"chunk header cut", header() + std::vector<uint8_t>{'E', 'N', 'D'}, LoadError::truncated},
        {"chunk longer than the file", header() + std::vector<uint8_t>{'A', 'R', 'T', 'B', 9, 0, 0, 0, 1},
         LoadError::truncated},
    };
    for (const HeaderCase& c : cases) {
        // Compares the names rather than the enum values, so a failure prints readable reasons.
        EXPECT_STREQ(name(readError(c.bytes)), name(c.expected)) << c.name;
    }
}

// A tiny file written by hand from the layout in docs/orvo-format.md, optionally with chunks of
// unknown kinds at every level; the reader must skip those and the writer must produce the rest.
std::vector<uint8_t> handWritten(bool unknownChunks,
                                 const std::function<void(ByteWriter&)>& extraInNode = {}) {
    ByteWriter w;
    w.raw(kMagic, 4);
    w.u32(kVersion);
    // Adds a chunk of four payload bytes, or nothing in the plain variant. The last letter of the
    // tag differs from place to place: before the artboard, inside it, in the node, in the state
    // machine, and after the artboard.
    auto unknown = [&](char c) {
        if (unknownChunks) {
            w.beginChunk(makeTag('X', 'T', 'R', c));
            w.u32(0xDEADBEEF);
            w.endChunk();
        }
    };
    unknown('0');
    w.beginChunk(tag::artboard);
    w.string("a");
    // Width, height, originX and originY, in the order writeArtboard uses.
    w.f32(10), w.f32(20), w.f32(0.5f), w.f32(1);
    w.u8(kArtboardClip);
    unknown('1');
    w.beginChunk(tag::node);
    w.u8(uint8_t(NodeKind::shape));
    w.string("s");
    w.i32(-1);
    // x, y, rotation, scaleX, scaleY and opacity.
    for (float v : {1.f, 2.f, 0.f, 1.f, 1.f, 1.f}) {
        w.f32(v);
    }
    w.u8(kNodeVisible);
    unknown('2');
    w.beginChunk(tag::geometry);
    w.u8(uint8_t(GeometryKind::rectangle));
    // x, y, width, height and cornerRadius.
    for (float v : {0.f, 0.f, 5.f, 6.f, 1.f}) {
        w.f32(v);
    }
    w.u32(0); // sides
    w.u32(0); // verbs
    w.u32(0); // points
    w.endChunk();
    w.beginChunk(tag::fill);
    w.u8(uint8_t(FillRule::evenOdd));
    w.u8(uint8_t(PaintKind::solid));
    w.u32(0xFF112233);
    // The start and end points, two floats each, present although the paint is solid.
    for (int i = 0; i < 4; ++i) {
        w.f32(0);
    }
    w.u8(uint8_t(BlendMode::multiply));
    w.f32(1);
    w.u32(0);
    w.endChunk();
    // The extra chunk lands after a valid geometry and fill, as the last child of a shape node.
    // Whatever the reader then refuses is due to that chunk alone.
    if (extraInNode) {
        extraInNode(w);
    }
    w.endChunk();
    w.beginChunk(tag::stateMachine);
    w.string("m");
    unknown('3');
    w.beginChunk(tag::input);
    w.string("go");
    w.u8(uint8_t(InputKind::boolean));
    w.f32(1);
    w.endChunk();
    w.beginChunk(tag::layer);
    w.string("l");
    w.u32(1);
    w.u8(uint8_t(StateKind::entry));
    w.string("entry");
    // Animation, speed, input and timeScale.
    w.u32(0), w.f32(1), w.u32(0), w.f32(1);
    w.u32(0); // blend entries
    w.u32(0); // transitions
    w.endChunk();
    w.endChunk();
    w.endChunk();
    unknown('4');
    w.beginChunk(tag::end);
    w.endChunk();
    return w.take();
}

// Reads the variant with unknown chunks and writes it back. Equality with the plain variant shows
// two things at once: unknown chunks leave no trace in the model, and the writer produces the
// layout spelled out by hand. The checks after it catch fields that reader and writer might both
// swap.
TEST(Framing, HandWrittenFileMatchesTheWriterAndUnknownChunksAreSkipped) {
    std::vector<uint8_t> plain = handWritten(false);
    std::vector<uint8_t> extended = handWritten(true);
    LoadError error = LoadError::none;
    auto file = readFile(extended.data(), extended.size(), &error);
    ASSERT_NE(file, nullptr) << name(error);
    EXPECT_EQ(writeFile(*file), plain);
    const Artboard& a = file->artboards.at(0);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.originX, 0.5f);
    ASSERT_EQ(a.nodes.size(), 1u);
    EXPECT_EQ(a.nodes[0].geometry.height, 6.f);
    EXPECT_EQ(a.nodes[0].fills.at(0).rule, FillRule::evenOdd);
    EXPECT_EQ(a.nodes[0].fills[0].paint.blendMode, BlendMode::multiply);
    EXPECT_EQ(a.stateMachines.at(0).inputs.at(0).defaultValue, 1.f);
    // The layer holds just an entry state, so the index of the any state stays at -1.
    EXPECT_EQ(a.stateMachines[0].layers.at(0).any, -1);
}

TEST(Framing, ChunksInTheWrongPlace) {
    // Well formed by itself, but the node already has a geometry, so it is refused as a second
    // one.
    auto geometry = [](ByteWriter& w) {
        w.beginChunk(tag::geometry);
        w.u8(0);
        for (int i = 0; i < 5; ++i) {
            w.f32(0);
        }
        w.u32(0), w.u32(0), w.u32(0);
        w.endChunk();
    };
    // Empty on purpose: the expected reason is unexpectedChunk, not chunkTooShort, so the place is
    // judged before the contents.
    auto text = [](ByteWriter& w) {
        w.beginChunk(tag::text);
        w.endChunk();
    };
    // A complete fill of 31 bytes followed by one more. Known chunks must be used up exactly;
    // leftover bytes are not skipped as unknown chunks are.
    auto fillWithExtraByte = [](ByteWriter& w) {
        w.beginChunk(tag::fill);
        w.u8(0), w.u8(0), w.u32(0);
        for (int i = 0; i < 4; ++i) {
            w.f32(0);
        }
        // Blend mode 3, opacity 1 and no stops. The blend mode cannot be 0 like the other fields,
        // since the reader refuses 0 and would report that instead of the extra byte.
        w.u8(3), w.f32(1), w.u32(0);
        w.u8(0);
        w.endChunk();
    };
    // Ends after the fill rule and the paint kind, so the color is the first field that does not
    // fit.
    auto shortFill = [](ByteWriter& w) {
        w.beginChunk(tag::fill);
        w.u8(0), w.u8(0);
        w.endChunk();
    };
    EXPECT_STREQ(name(readError(handWritten(false, geometry))), name(LoadError::unexpectedChunk));
    EXPECT_STREQ(name(readError(handWritten(false, text))), name(LoadError::unexpectedChunk));
    EXPECT_STREQ(name(readError(handWritten(false, fillWithExtraByte))), name(LoadError::chunkTooLong));
    EXPECT_STREQ(name(readError(handWritten(false, shortFill))), name(LoadError::chunkTooShort));

    File file = orvo::testing::sampleFile();
    // The writer gives geometry to shapes alone, so a group with a geometry chunk cannot be
    // written directly. The node is written as a shape and its kind byte is changed afterwards.
    file.artboards[0].nodes[0].kind = NodeKind::shape; // the group gains a geometry chunk...
    std::vector<uint8_t> bytes = writeFile(file);
    std::vector<uint8_t> group = bytes;
    // Skips the tag and the length, four bytes each, to reach the kind, which is the first byte of
    // a node's payload.
    group[orvo::testing::find(bytes, "NODE", 4) + 8] =
        uint8_t(NodeKind::group); // ...and becomes a group again
    EXPECT_STREQ(name(readError(group)), name(LoadError::unexpectedChunk));
    std::vector<uint8_t> text2 = bytes;
    text2[orvo::testing::find(bytes, "NODE", 4) + 8] = uint8_t(NodeKind::text);
    EXPECT_STREQ(name(readError(text2)), name(LoadError::unexpectedChunk));
}

// Counts and lengths that claim more than the bytes hold. Each case marks a field with a unique
// value in a valid model, finds it in the written bytes and overwrites the count next to it.
struct CountCase {
    const char* name;
    // Sets the field that will be searched for. The value must keep the model valid and must not
    // occur earlier in the file.
    std::function<void(File&)> mark;
    std::vector<uint8_t> marker;
    // Counted from the first byte of the marker and negative when the count comes before it, as
    // the length of a string does.
    int offset; // of the count relative to the marker
    uint32_t value;
    LoadError expected;
};

// Least significant byte first, as the file stores it: 0xA1B2C3D4 becomes D4 C3 B2 A1.
std::vector<uint8_t> u32Bytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Copies the bit pattern instead of converting the number, because the search needs the exact
// bytes the writer stored.
std::vector<uint8_t> f32Bytes(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32Bytes(v);
}

// Leaves out the terminating zero, which the file does not store: the count after "LAYERMARK" is
// found at offset 9, right behind its nine characters.
std::vector<uint8_t> text(const char* s) {
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

// The offsets follow the writer's field order. For conditions, timeScale, the blend count, the
// transition count and the target take 4 bytes each, hence 16. In "just too many", 4 verbs, the
// point count and 5 points leave 48 bytes after the verb count, so 49 is the smallest count that
// cannot fit. 0x20000000 points of 8 bytes are 2^32 bytes, which would wrap to 0 in 32-bit
// arithmetic.
TEST(Framing, CountsAndLengthsBeyondTheBytes) {
    const CountCase cases[] = {
        {"path verbs", [](File& f) { f.artboards[0].nodes[2].geometry.sides = 0xA1B2C3D4; },
         u32Bytes(0xA1B2C3D4), 4, 0xFFFFFFFF, LoadError::countTooLarge},
        {"path verbs just too many", [](File& f) { f.artboards[0].nodes[2].geometry.sides = 0xA1B2C3D4; },
         u32Bytes(0xA1B2C3D4), 4, 4 + 4 + 40 + 1, LoadError::countTooLarge},
        {"path points", [](File& f) { f.artboards[0].nodes[2].geometry.sides = 0xA1B2C3D4; },
         u32Bytes(0xA1B2C3D4), 4 + 4 + 4, 0x20000000, LoadError::countTooLarge},
        {"gradient stops", [](File& f) { f.artboards[0].nodes[4].fills[0].paint.opacity = 0.123f; },
         f32Bytes(0.123f), 4, 0x7FFFFFFF, LoadError::countTooLarge},
        {"keyed properties", [](File& f) { f.artboards[0].animations[0].duration = 0.987f; },
         f32Bytes(0.987f), 5, 100000, LoadError::countTooLarge},
        {"keyframes", [](File& f) { f.artboards[0].animations[0].properties[0].paintIndex = 0x5EED5EED; },
         u32Bytes(0x5EED5EED), 4, 3, LoadError::countTooLarge},
        {"states", [](File& f) { f.artboards[0].stateMachines[0].layers[0].name = "LAYERMARK"; },
         text("LAYERMARK"), 9, 100, LoadError::countTooLarge},
        {"blend entries",
         [](File& f) { f.artboards[0].stateMachines[0].layers[0].states[3].timeScale = 0.777f; },
         f32Bytes(0.777f), 4, 0xFFFFFF, LoadError::countTooLarge},
        {"transitions",
         [](File& f) { f.artboards[0].stateMachines[0].layers[0].states[5].timeScale = 0.777f; },
         f32Bytes(0.777f), 8, 0xFFFFFFFF, LoadError::countTooLarge},
        {"conditions",
         [](File& f) { f.artboards[0].stateMachines[0].layers[0].states[2].timeScale = 0.777f; },
         f32Bytes(0.777f), 16, 0x10000000, LoadError::countTooLarge},
        {"string", [](File& f) { f.artboards[0].nodes[3].name = "NODEMARK"; }, text("NODEMARK"), -4,
         0xFFFFFFF0, LoadError::stringTooLong},
        {"string just too long", [](File& f) { f.artboards[0].nodes[3].textRun.text = "TEXTMARK"; },
         text("TEXTMARK"), -4, 1000, LoadError::stringTooLong},
        {"node chunk past its artboard", [](File& f) { f.artboards[0].nodes[1].name = "BOXMARK"; },
         text("BOXMARK"), -4 - 1 - 4, 100000, LoadError::chunkTooShort},
        {"artboard chunk past the file", [](File& f) { f.artboards[0].name = "ABMARK"; }, text("ABMARK"),
         -4 - 4, 100000, LoadError::truncated},
    };
    // Each case starts from a fresh sample, so marks and patched counts never add up.
    for (const CountCase& c : cases) {
        File file = orvo::testing::sampleFile();
        c.mark(file);
        std::vector<uint8_t> bytes = writeFile(file);
        // The marked model must load before it is patched; otherwise the error below could come
        // from the mark itself.
        ASSERT_EQ(readError(bytes), LoadError::none) << c.name;
        // The sum is signed because the offset may be negative.
        size_t at =
            size_t(std::ptrdiff_t(orvo::testing::find(bytes, c.marker.data(), c.marker.size())) + c.offset);
        orvo::testing::putU32(bytes, at, c.value);
        EXPECT_STREQ(name(readError(bytes)), name(c.expected)) << c.name;
    }
}

struct EnumCase {
    const char* name;
    // Gets the first artboard of a fresh sample and sets one enumeration in it to a value the
    // reader must refuse.
    std::function<void(Artboard&)> breakIt;
    LoadError expected;
};

// No bytes are patched here: the writer casts enumerations without checking them, so a bad value
// in the model reaches the file. Blend mode has three cases because 0 is refused as well as larger
// values.
TEST(Framing, EnumerationsOutOfRange) {
    const EnumCase cases[] = {
        {"node kind", [](Artboard& a) { a.nodes[0].kind = NodeKind(3); }, LoadError::badNodeKind},
        {"geometry kind", [](Artboard& a) { a.nodes[1].geometry.kind = GeometryKind(4); },
         LoadError::badGeometryKind},
        {"path verb", [](Artboard& a) { a.nodes[2].geometry.path.verbs[3] = PathVerb(4); },
         LoadError::badPathVerb},
        {"paint kind", [](Artboard& a) { a.nodes[1].fills[0].paint.kind = PaintKind(3); },
         LoadError::badPaintKind},
        {"blend mode 0", [](Artboard& a) { a.nodes[1].fills[0].paint.blendMode = BlendMode(0); },
         LoadError::badBlendMode},
        {"blend mode 13", [](Artboard& a) { a.nodes[1].strokes[0].paint.blendMode = BlendMode(13); },
         LoadError::badBlendMode},
        {"blend mode 29", [](Artboard& a) { a.nodes[1].fills[0].paint.blendMode = BlendMode(29); },
         LoadError::badBlendMode},
        {"fill rule", [](Artboard& a) { a.nodes[1].fills[0].rule = FillRule(2); }, LoadError::badFillRule},
        {"stroke cap", [](Artboard& a) { a.nodes[1].strokes[0].cap = StrokeCap(3); },
         LoadError::badStrokeCap},
        {"stroke join", [](Artboard& a) { a.nodes[1].strokes[0].join = StrokeJoin(3); },
         LoadError::badStrokeJoin},
        {"text align", [](Artboard& a) { a.nodes[3].textRun.align = TextAlign(3); }, LoadError::badTextAlign},
        {"loop mode", [](Artboard& a) { a.animations[0].loop = LoopMode(3); }, LoadError::badLoopMode},
        {"property", [](Artboard& a) { a.animations[0].properties[0].property = Property(18); },
         LoadError::badProperty},
        {"interpolation",
         [](Artboard& a) { a.animations[0].properties[0].keyframes[0].interpolation = Interpolation(3); },
         LoadError::badInterpolation},
        {"input kind", [](Artboard& a) { a.stateMachines[0].inputs[1].kind = InputKind(3); },
         LoadError::badInputKind},
        {"state kind", [](Artboard& a) { a.stateMachines[0].layers[0].states[5].kind = StateKind(6); },
         LoadError::badStateKind},
        {"condition op",
         [](Artboard& a) {
             // Breaks the second condition of the transition, so a reader that checked just the
             // first would fail here.
             a.stateMachines[0].layers[0].states[2].transitions[0].conditions[1].op = ConditionOp(6);
         },
         LoadError::badConditionOp},
    };
    for (const EnumCase& c : cases) {
        File file = orvo::testing::sampleFile();
        c.breakIt(file.artboards[0]);
        EXPECT_STREQ(name(readError(writeFile(file))), name(c.expected)) << c.name;
    }
}

// Covers the larger sample field by field. It can only hold while the sample leaves fields that do
// not apply at their defaults, since the writer drops them.
TEST(Framing, SampleModelRoundTrips) {
    File file = orvo::testing::sampleFile();
    std::vector<uint8_t> bytes = writeFile(file);
    auto read = readFile(bytes.data(), bytes.size());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(orvo::testing::firstDifference(file, *read), "");
}

} // namespace
} // namespace orvo::format
