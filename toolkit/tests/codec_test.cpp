/*
 * Pins the wire format of the message codec from both sides. Values, method calls and reply
 * envelopes must survive encoding and decoding unchanged, and hand-written byte strings must be
 * rejected with a given fault at a given offset. One sample value holding the supported types
 * serves both the round trip and the final sweep, which cuts it at each length and corrupts it
 * byte by byte.
 */
#include "toolkit/codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// Positions in this list matter: the round-trip test reads index 8 to find -0.0, so new samples
// belong after it. The final 300-byte blob has a length above 127, which needs two varint bytes:
// 300 = 2 * 128 + 44, written as 0xAC 0x02.
Value sampleOfEveryType() {
    Value::Map inner;
    // "z" goes in before "a" so that a codec which sorted the keys would fail the order-sensitive
    // comparison.
    inner.push_back({"z", Value(1)});
    inner.push_back({"a", Value("first key order is kept")});
    return Value(Value::List{
        Value(),
        Value(true),
        Value(false),
        Value(int64_t{0}),
        Value(std::numeric_limits<int64_t>::min()),
        Value(std::numeric_limits<int64_t>::max()),
        Value(-1),
        Value(0.5),
        Value(-0.0),
        Value(std::numeric_limits<double>::infinity()),
        Value(std::numeric_limits<double>::denorm_min()),
        Value(""),
        Value("h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"), // 2-, 3- and 4-byte sequences
        Value(Value::Bytes{}),
        Value(Value::Bytes{0, 1, 0xFF, 0x80}),
        Value(Value::List{}),
        Value(Value::Map{}),
        Value(std::move(inner)),
        Value(Value::Bytes(300, 7)), // a length that needs two varint bytes
    });
}

TEST(Codec, RoundTripsEveryType) {
    const Value v = sampleOfEveryType();
    const Bytes bytes = StandardCodec::encode(v);
    const Decoded<Value> back = StandardCodec::decode(bytes);
    // An ASSERT, since the lines below dereference the decoded value.
    ASSERT_TRUE(back.ok()) << back.error->message();
    EXPECT_EQ(*back.value, v) << toDebugString(*back.value);
    // -0.0 == 0.0, so check the sign bit survived too.
    EXPECT_TRUE(std::signbit(back.value->asList()[8].asDouble()));
}

TEST(Codec, RoundTripsNaNBitForBit) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    const Decoded<Value> back = StandardCodec::decode(StandardCodec::encode(Value(nan)));
    ASSERT_TRUE(back.ok());
    const double d = back.value->asDouble();
    // NaN compares unequal to itself, so the raw bits are compared instead.
    EXPECT_EQ(std::memcmp(&d, &nan, sizeof d), 0);
}

TEST(Codec, RoundTripsMethodCallsAndEnvelopes) {
    const MethodCall call{"createTexture", makeMap({{"width", 640}, {"height", 480}})};
    const Decoded<MethodCall> c = StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value->method, "createTexture");
    EXPECT_EQ(c.value->arguments, call.arguments);

    const Decoded<MethodResult> ok =
        StandardCodec::decodeEnvelope(StandardCodec::encodeEnvelope(MethodResult::success(Value(42))));
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(ok.value->isSuccess());
    EXPECT_EQ(ok.value->value(), Value(42));

    // A failure carries three parts, and all of them have to come back, including details of a
    // free value type.
    const Decoded<MethodResult> err = StandardCodec::decodeEnvelope(
        StandardCodec::encodeEnvelope(MethodResult::failure("code", "message", Value("details"))));
    ASSERT_TRUE(err.ok());
    ASSERT_FALSE(err.value->isSuccess());
    EXPECT_EQ(err.value->error(), (MethodError{"code", "message", Value("details")}));
}

TEST(Codec, NestingUpToTheLimitDecodes) {
    Bytes bytes;
    for (int i = 0; i < StandardCodec::maxDepth; ++i) {
        // 7 is the list tag and 1 its item count, so each round opens a list holding the next one.
        // The null pushed at the end fills the innermost list and does not count as a level.
        bytes.insert(bytes.end(), {7, 1});
    }
    bytes.push_back(0);
    EXPECT_TRUE(StandardCodec::decode(bytes).ok());
}

enum class Kind { value, call, envelope };

struct Malformed {
    const char* name;
    Kind kind;
    Bytes bytes;
    CodecFault fault;
    // The byte position the decoder must report. For a cut-short number it is where the payload
    // starts, not where the input ends: {3, 1, 2, 3} gives 1.
    size_t offset;
};

// Builds lists nested to the given depth around a null, two bytes per level. With one level too
// many, the offending list's tag therefore sits at byte 2 * maxDepth.
Bytes nestedLists(int depth) {
    Bytes b;
    for (int i = 0; i < depth; ++i) {
        b.insert(b.end(), {7, 1});
    }
    b.push_back(0);
    return b;
}

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    // Capped at 24 bytes because the deep-nesting case would flood the trace. The buffer holds two
    // digits, a space and the terminator.
    for (size_t i = 0; i < b.size() && i < 24; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", b[i]);
        s += buf;
    }
    return b.size() > 24 ? s + "..." : s;
}

// Envelopes start with 0 for success or 1 for an error, followed by code, message and details. A
// null message is accepted, which is why {1, 5, 1, 'c', 0} fails for its missing details at byte 5
// and not for the message at byte 4.
TEST(Codec, RejectsMalformedBytesWithTheReason) {
    using F = CodecFault;
    // Neighbouring cases mark the edges between faults. A fifth varint byte of 0x0F gives 2^32-1,
    // a legal length that exceeds the data, while 0x1F no longer fits 32 bits and overflows. The
    // map claiming 3 entries is refused at its count although 4 bytes follow, since an entry needs
    // more than one byte. The duplicate key is reported at byte 6, the tag of the second "a".
    const std::vector<Malformed> cases = {
        {"empty input", Kind::value, {}, F::truncated, 0},
        {"unknown tag", Kind::value, {9}, F::unknownTag, 0},
        {"tag 0xff", Kind::value, {0xFF}, F::unknownTag, 0},
        {"int64 cut short", Kind::value, {3, 1, 2, 3}, F::truncated, 1},
        {"double cut short", Kind::value, {4, 0, 0}, F::truncated, 1},
        {"string without length", Kind::value, {5}, F::truncated, 1},
        {"string longer than data", Kind::value, {5, 3, 'a'}, F::lengthTooLarge, 1},
        {"varint of six bytes", Kind::value, {5, 0x80, 0x80, 0x80, 0x80, 0x80, 0}, F::lengthOverflow, 1},
        {"varint above 2^32", Kind::value, {5, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, F::lengthOverflow, 1},
        {"length 2^32-1", Kind::value, {5, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, F::lengthTooLarge, 1},
        {"varint cut short", Kind::value, {6, 0x80}, F::truncated, 2},
        {"bad UTF-8 continuation", Kind::value, {5, 2, 0xC3, 0x28}, F::invalidUtf8, 2},
        {"overlong UTF-8", Kind::value, {5, 2, 0xC0, 0x80}, F::invalidUtf8, 2},
        {"UTF-8 surrogate", Kind::value, {5, 3, 0xED, 0xA0, 0x80}, F::invalidUtf8, 2},
        {"UTF-8 above U+10FFFF", Kind::value, {5, 4, 0xF4, 0x90, 0x80, 0x80}, F::invalidUtf8, 2},
        {"lone continuation byte", Kind::value, {5, 1, 0x80}, F::invalidUtf8, 2},
        {"UTF-8 sequence cut by length", Kind::value, {5, 1, 0xC3, 0xA9}, F::invalidUtf8, 2},
        {"bytes longer than data", Kind::value, {6, 5, 1, 2}, F::lengthTooLarge, 1},
        {"list item cut short", Kind::value, {7, 2, 3, 0}, F::truncated, 3},
        {"list count beyond data", Kind::value, {7, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, F::lengthTooLarge, 1},
        {"map with a null key", Kind::value, {8, 1, 0, 0}, F::nonStringKey, 2},
        {"map with an int key", Kind::value, {8, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, F::nonStringKey, 2},
        {"map with a duplicate key", Kind::value, {8, 2, 5, 1, 'a', 0, 5, 1, 'a', 1}, F::duplicateKey, 6},
        {"map missing a value", Kind::value, {8, 1, 5, 1, 'a'}, F::truncated, 5},
        {"map count beyond data", Kind::value, {8, 3, 5, 1, 'a', 0}, F::lengthTooLarge, 1},
        {"trailing byte", Kind::value, {0, 0}, F::trailingBytes, 1},
        {"nested one level too deep", Kind::value, nestedLists(StandardCodec::maxDepth + 1), F::tooDeep,
         2 * StandardCodec::maxDepth},
        {"call named by a null", Kind::call, {0, 0}, F::nonStringMethod, 0},
        {"call without arguments", Kind::call, {5, 1, 'm'}, F::truncated, 3},
        {"empty call", Kind::call, {}, F::truncated, 0},
        {"call with trailing byte", Kind::call, {5, 1, 'm', 0, 0}, F::trailingBytes, 4},
        {"empty envelope", Kind::envelope, {}, F::truncated, 0},
        {"envelope kind 2", Kind::envelope, {2, 0}, F::badEnvelope, 0},
        {"error code not a string", Kind::envelope, {1, 0, 0, 0}, F::badEnvelope, 1},
        {"error message an int",
         Kind::envelope,
         {1, 5, 1, 'c', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         F::badEnvelope,
         4},
        {"error without details", Kind::envelope, {1, 5, 1, 'c', 0}, F::truncated, 5},
        {"success with trailing byte", Kind::envelope, {0, 0, 0}, F::trailingBytes, 2},
    };
    for (const Malformed& c : cases) {
        // Names the case and shows its bytes when a check inside the loop fails.
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.bytes));
        std::optional<CodecError> error;
        // The three decoders return different result types but share the error type, so just the
        // error is kept for the common checks.
        switch (c.kind) {
        case Kind::value:
            error = StandardCodec::decode(c.bytes).error;
            break;
        case Kind::call:
            error = StandardCodec::decodeMethodCall(c.bytes).error;
            break;
        case Kind::envelope:
            error = StandardCodec::decodeEnvelope(c.bytes).error;
            break;
        }
        // Stops here if the bytes decoded after all, because the next lines dereference the error.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->fault, c.fault) << error->message();
        EXPECT_EQ(error->offset, c.offset) << error->message();
    }
}

// The text is a fixed phrase for the fault followed by the offset, so a change of wording shows up
// here and not in the table above.
TEST(Codec, ErrorMessagesNameTheFaultAndOffset) {
    EXPECT_EQ(StandardCodec::decode(Bytes{5, 3, 'a'}).error->message(),
              "length exceeds the remaining data at byte 1");
    EXPECT_EQ(StandardCodec::decode(Bytes{9}).error->message(), "unknown type tag at byte 0");
    EXPECT_EQ(StandardCodec::decode(Bytes{0, 0}).error->message(),
              "trailing bytes after the value at byte 1");
}

TEST(Codec, EveryTruncationAndCorruptionIsHandled) {
    const Bytes full = StandardCodec::encode(sampleOfEveryType());
    // n stops short of the full size, so each prefix lacks at least one byte and must fail.
    for (size_t n = 0; n < full.size(); ++n) {
        const Decoded<Value> d = StandardCodec::decode(std::span(full.data(), n));
        ASSERT_FALSE(d.ok()) << "prefix of " << n << " bytes decoded";
        // Two faults are acceptable: the data may end inside an item, or a count or length read
        // earlier may already promise more than the prefix holds. The latter is caught before the
        // items are read.
        EXPECT_TRUE(d.error->fault == CodecFault::truncated || d.error->fault == CodecFault::lengthTooLarge)
            << "prefix " << n << ": " << d.error->message();
    }
    // Single-byte corruptions must decode or fail cleanly (the sanitizers watch the reads).
    for (size_t i = 0; i < full.size(); ++i) {
        // 0x01 turns a tag or length into its neighbour, 0x80 flips a varint's continuation bit,
        // and 0xFF inverts the whole byte.
        for (uint8_t x : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            // A fresh copy keeps the damage to one byte at a time.
            Bytes bad = full;
            bad[i] ^= x;
            const Decoded<Value> d = StandardCodec::decode(bad);
            // Some corruptions still form a valid value, so success is allowed; the rule is that a
            // result has either a value or an error, not both and not neither.
            EXPECT_NE(d.ok(), d.error.has_value());
        }
    }
}

} // namespace
} // namespace toolkit
