#include "wendo/byte_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace wendo {
namespace {

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    const std::vector<uint8_t> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.u8(), 0x01);
    EXPECT_EQ(reader.u16(), 0x1234);
    EXPECT_EQ(reader.u32(), 0x12345678u);
    EXPECT_EQ(reader.f32(), 1.0f);
    EXPECT_TRUE(reader.ok());
    EXPECT_TRUE(reader.atEnd());
}

// A read past the end returns zero, fails the reader where it happened, and every later read
// returns zero, even one that would fit the bytes left.
TEST(ByteReader, AFailureIsStickyAndRemembersWhere) {
    const std::vector<uint8_t> bytes = {0xAA, 0xBB, 0xCC};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.u8(), 0xAA);
    EXPECT_EQ(reader.u32(), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failedAt(), 1u);
    EXPECT_EQ(reader.u8(), 0);
    EXPECT_EQ(reader.take(1), nullptr);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ByteReader, NoBytesAtAllIsAnEmptyReader) {
    ByteReader reader(nullptr, 100); // a size without data reads nothing
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.peek(), 0);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failedAt(), 0u);
}

TEST(ByteReader, ADecoderCanFailItByItsOwnRules) {
    const std::vector<uint8_t> bytes = {7, 8};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.peek(), 7);
    reader.skip(1);
    reader.fail();
    EXPECT_EQ(reader.failedAt(), 1u);
    EXPECT_EQ(reader.u8(), 0);
}

} // namespace
} // namespace wendo
