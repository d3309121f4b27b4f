// SVG path data to absolute move / line / cubic / close commands.

#include "svg_path.hpp"

#include "param_name.hpp"
#include "result_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace orvo::source {
namespace {

using model::PathData;
using model::PathVerb;

// "M0,0 L10,0 C1,2 3,4 5,6 Z" style rendering of a parsed path, rounded to 3 decimals.
std::string show(const PathData& path) {
    std::ostringstream out;
    // Index of the next unread point. It moves separately from the verb index because verbs use
    // different numbers of points: one for move and line, three for cubic, none for close.
    size_t p = 0;
    auto point = [&] {
        auto r = [](float v) {
            // Rounding happens in double, and the stream then prints its default six significant
            // digits, so three decimals survive only for values below 1000.
            double x = std::round(double(v) * 1000) / 1000;
            // Turns negative zero into plain zero. A tiny negative such as -0.0001 rounds to -0,
            // which the stream would print as "-0" and so miss the expected text.
            return x == 0 ? 0.0 : x;
        };
        out << r(path.points[p].x) << "," << r(path.points[p].y);
        // Captured by reference, so each call moves on to the following point; the cubic case
        // depends on this for its three calls in a row.
        ++p;
    };
    for (size_t i = 0; i < path.verbs.size(); ++i) {
        out << (i ? " " : "");
        switch (path.verbs[i]) {
        case PathVerb::move:
            out << "M";
            point();
            break;
        case PathVerb::line:
            out << "L";
            point();
            break;
        case PathVerb::cubic:
            out << "C";
            point();
            out << " ";
            point();
            out << " ";
            point();
            break;
        case PathVerb::close:
            out << "Z";
            break;
        }
    }
    return out.str();
}

// The expected text is in the format of show(), with absolute coordinates and three decimals at
// most.
struct PathCase {
    const char* data;
    const char* expected;
};

// gtest finds this through the argument's namespace, so it has to stay beside PathCase. Without
// it, a failing case would be printed as the raw bytes of its two pointers.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << '"' << c.data << '"';
}

class SvgPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SvgPathTest, Parses) {
    const auto path = parseSvgPath(GetParam().data);
    // Must stop the test on an error, because the next line dereferences the result.
    ASSERT_EQ(wendo::testing::errorText(path), "");
    EXPECT_EQ(show(*path), GetParam().expected);
}

// S mirrors the last control point: (10,10) about (10,0) gives (10,-10). After a line there is
// nothing to mirror, so the current point is used. Quadratics become cubics by going two thirds of
// the way to the control point: Q3 6 6 0 from the origin gives (2,4) and (4,4). Drawing on after Z
// adds a move to the subpath's start. Arc flags are single digits, so "0120" reads as 0, 1, 20. An
// arc with a zero radius becomes a line, and one that ends where it starts is dropped.
INSTANTIATE_TEST_SUITE_P(
    Commands, SvgPathTest,
    ::testing::Values(
        PathCase{"", ""}, PathCase{"M10 20 L30 40", "M10,20 L30,40"},
        PathCase{"m10 20 l5 5", "M10,20 L15,25"}, PathCase{"M1 1 m2 2", "M1,1 M3,3"},
        PathCase{"M0 0 10 0 10 10", "M0,0 L10,0 L10,10"}, PathCase{"m1 1 2 2", "M1,1 L3,3"},
        PathCase{"M0 0 H10 V20 h-5 v-5", "M0,0 L10,0 L10,20 L5,20 L5,15"},
        PathCase{"M0 0 C1 2 3 4 5 6", "M0,0 C1,2 3,4 5,6"},
        PathCase{"M1 1 c1 2 3 4 5 6", "M1,1 C2,3 4,5 6,7"},
        PathCase{"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        PathCase{"M0 0 c0 10 10 10 10 0 s10 -10 10 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        PathCase{"M0 0 L5 5 S5 5 10 0", "M0,0 L5,5 C5,5 5,5 10,0"},
        PathCase{"M0 0 Q3 6 6 0", "M0,0 C2,4 4,4 6,0"},
        PathCase{"M0 0 q3 6 6 0 t6 0", "M0,0 C2,4 4,4 6,0 C8,-4 10,-4 12,0"},
        PathCase{"M0 0 T6 0", "M0,0 C0,0 2,0 6,0"}, PathCase{"M0 0 L10 0 L10 10 Z", "M0,0 L10,0 L10,10 Z"},
        PathCase{"M0 0 L10 0 Z L5 5", "M0,0 L10,0 Z M0,0 L5,5"},
        PathCase{"M0 0 L10 0 z l5 5 z", "M0,0 L10,0 Z M0,0 L5,5 Z"},
        PathCase{"M.5.5L-1e1,2E0", "M0.5,0.5 L-10,2"}, PathCase{"M1-2l3-4", "M1,-2 L4,-6"},
        // Half circle of radius 10 through (10,-10): two quarter-turn cubics (k = 0.5523 r).
        PathCase{"M0 0 A10 10 0 0 1 20 0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
        PathCase{"M5 5 a10 10 0 0 1 20 0", "M5,5 C5,-0.523 9.477,-5 15,-5 C20.523,-5 25,-0.523 25,5"},
        PathCase{"M0 0 a10 10 0 0120 0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
        // Radii too small for the endpoints grow until they fit.
        PathCase{"M0 0 A1 1 0 0 1 20 0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
        // Sweep 0 goes the other way round.
        PathCase{"M0 0 A10 10 0 0 0 20 0", "M0,0 C0,5.523 4.477,10 10,10 C15.523,10 20,5.523 20,0"},
        // Large arc, sweep 0: three quarters of the circle centred on (0,10).
        PathCase{"M0 0 A10 10 0 1 0 10 10",
                 "M0,0 C-5.523,0 -10,4.477 -10,10 C-10,15.523 -5.523,20 0,20 C5.523,20 10,15.523 10,10"},
        PathCase{"M0 0 A10 5 90 0 1 0 20", "M0,0 C2.761,0 5,4.477 5,10 C5,15.523 2.761,20 0,20"},
        PathCase{"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"}, PathCase{"M0 0 A5 5 0 0 1 0 0", "M0,0"},
        // One comma, with or without whitespace around it, between any two arguments.
        PathCase{"M0,0 L1,1 , 2,2", "M0,0 L1,1 L2,2"},
        PathCase{"M0 0 a10,10 0 0,1 20,0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
        PathCase{" M0 0 z m1 1 ", "M0,0 Z M1,1"}),
    [](const auto& testCase) { return wendo::testing::indexedName(testCase, testCase.param.data); });

// The message must match in full, including the offset, which counts characters from 0.
struct ErrorCase {
    const char* data;
    const char* message;
};

// The offset names where the faulty token starts, or the end of the data when it runs out: "M0 0
// L1" is seven characters long and fails at 7. With commas it is the comma that breaks the rule,
// so "M2 2,,22" reports 5, the second one, as the first is allowed. A comma in place of an arc
// flag is reported as a misplaced comma, not as a missing flag.
TEST(SvgPath, Errors) {
    const ErrorCase cases[] = {
        {"L10 10", "path data must start with M or m at offset 0"},
        {"  10 10", "path data must start with M or m at offset 2"},
        {"M10", "expected a number at offset 3"},
        {"M0 0 X1", "unknown path command 'X' at offset 5"},
        {"M0 0 L1", "expected a number at offset 7"},
        {"M0 0 A10 10 0 2 1 5 5", "expected a flag (0 or 1) at offset 14"},
        {"M0 0 Z 5", "unexpected character at offset 7"},
        {"M 1e999 0", "number out of range at offset 2"},
        {"M0 0 L1 -", "expected a number at offset 8"},
        {"M0 0 L1 2 #", "unexpected character at offset 10"},
        {"M2 2h20v20,h-20z", "a comma may only stand between two arguments at offset 10"},
        {"M2 2,,22 2 22 22z", "a comma may only stand between two arguments at offset 5"},
        {",M2 2L22 2 22 22z", "a comma may only stand between two arguments at offset 0"},
        {"M0 0L1 1,", "a comma may only stand between two arguments at offset 8"},
        {"M0 0L1 1 , ", "a comma may only stand between two arguments at offset 9"},
        {"M0 0 A10 10 0 0,L5 5", "a comma may only stand between two arguments at offset 15"},
        {"M0 0 A10 10 0 0 1,z", "a comma may only stand between two arguments at offset 17"},
        {"M,0 0", "a comma may only stand between two arguments at offset 1"},
        {"M0 0z,M1 1", "a comma may only stand between two arguments at offset 5"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the path data in the message tells
    // which row failed.
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(wendo::testing::errorText(parseSvgPath(c.data)), c.message) << c.data;
    }
}

} // namespace
} // namespace orvo::source
