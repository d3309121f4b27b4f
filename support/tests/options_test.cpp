/*
 * Runs a two-row option table through parseOptions and printOptions. parse() builds an argv and
 * collects operands, the rows write into a Settings, and the tests compare that or the error text.
 * The rows differ on purpose: one is a flag with a short name, the other takes a value and has two
 * lines of help.
 */
#include "wendo/options.hpp"

#include "result_text.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace wendo {
namespace {

struct Settings {
    bool loud = false;
    int size = 0;
    std::vector<std::string> files;
};

const OptionTable<Settings>& table() {
    static const OptionTable<Settings> rows = {
        {"--loud", "-l", nullptr, "shout",
         [](Settings& s, std::string_view) -> Status {
             s.loud = true;
             return {};
         }},
        {"--size", nullptr, "N", "how big\nin pixels",
         [](Settings& s, std::string_view v) -> Status {
             // This check comes first because the conversion below reads a single digit: "2" gives
             // '2' - '0' = 2.
             if (v != "1" && v != "2") {
                 return fail("--size takes 1 or 2, not " + std::string(v));
             }
             s.size = v[0] - '0';
             return {};
         }},
    };
    return rows;
}

// parseOptions starts at argv[1], so a program name has to fill slot 0. The vector is taken by
// value, which leaves the caller's list unchanged.
Status parse(std::vector<const char*> args, Settings& settings) {
    args.insert(args.begin(), "tool");
    return parseOptions<Settings>(static_cast<int>(args.size()), args.data(), table(), settings,
                                  [](Settings& s, std::string_view file) -> Status {
                                      s.files.emplace_back(file);
                                      return {};
                                  });
}

TEST(Options, AppliesFlagsValuesAndOperandsInOrder) {
    Settings settings;
    ASSERT_EQ(testing::errorText(parse({"a.txt", "-l", "--size", "2", "-", "b.txt"}, settings)), "");
    EXPECT_TRUE(settings.loud);
    EXPECT_EQ(settings.size, 2);
    EXPECT_EQ(settings.files, (std::vector<std::string>{"a.txt", "-", "b.txt"})); // "-" is an operand
}

// "--size" as the last argument has no value to take. In the third case parsing stops at "3", so
// --bogus is not reported.
TEST(Options, RefusesWithTheFirstBadArgumentsReason) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--quiet"}, "unknown option --quiet"},
        {{"-l", "--size"}, "--size needs N"},
        {{"--size", "3", "--bogus"}, "--size takes 1 or 2, not 3"},
    };
    for (const Case& c : cases) {
        Settings settings;
        EXPECT_EQ(testing::errorText(parse(c.args, settings)), c.error) << c.args.front();
    }
}

// "  -l, --loud" is 12 characters and gets 4 spaces to reach column 16; "  --size N" is 10 and
// gets 6.
TEST(Options, HelpListsEveryRowWithItsLinesAligned) {
    std::ostringstream out;
    printOptions(out, table(), 16);
    EXPECT_EQ(out.str(), "  -l, --loud    shout\n"
                         "  --size N      how big\n"
                         "                in pixels\n");
}

} // namespace
} // namespace wendo
