// The packed fixtures: they load, rewrite to the same bytes, and every truncation is refused.

#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"
#include "model_compare.hpp"
#include "test_bytes.hpp"
#include "param_name.hpp"

#include <gtest/gtest.h>

namespace orvo::format {
namespace {

using orvo::testing::fixtureBytes;

// The parameter is a fixture's name, which each test turns into bytes with fixtureBytes.
class FixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTest, LoadsAndWritesBackTheSameBytes) {
    std::vector<uint8_t> bytes = fixtureBytes(GetParam());
    // Starts as a failure, so the check for none below passes only if readFile really wrote the
    // reason on success.
    LoadError error = LoadError::truncated;
    auto file = readFile(bytes.data(), bytes.size(), &error);
    ASSERT_NE(file, nullptr) << name(error);
    EXPECT_EQ(error, LoadError::none);
    // Compares whole files, so a change to the writer's order or encoding fails here even when the
    // model still reads back equal.
    EXPECT_EQ(writeFile(*file), bytes);
    auto again = readFile(bytes.data(), bytes.size());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(orvo::testing::firstDifference(*file, *again), "");
}

TEST_P(FixtureTest, EveryTruncationIsRefusedAsTruncated) {
    std::vector<uint8_t> bytes = fixtureBytes(GetParam());
    // Runs from the empty input up to one byte short of the whole file.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly `length` bytes, so ASan sees any read past the end.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        // Starts as none, so a reader that returned null without giving a reason would fail the
        // check below.
        LoadError error = LoadError::none;
        auto file = readFile(cut.data(), cut.size(), &error);
        ASSERT_EQ(file, nullptr) << "length " << length;
        ASSERT_EQ(error, LoadError::truncated) << "length " << length << ": " << name(error);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::Values("shapes", "animations", "machine", "templates"),
                         [](const auto& testCase) { return wendo::testing::paramName(testCase.param); });

TEST(FixtureContents, TemplatesLeaveOutTheTemplateAndKeepVariants) {
    std::vector<uint8_t> bytes = fixtureBytes("templates");
    auto file = readFile(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    // Fatal on a mismatch, because the lines below index three artboards.
    ASSERT_EQ(file->artboards.size(), 3u);
    EXPECT_EQ(file->artboards[0].name, "zombie");
    EXPECT_EQ(file->artboards[1].name, "zombieRed");
    EXPECT_EQ(file->artboards[2].name, "zombieBig");
}

} // namespace
} // namespace orvo::format
