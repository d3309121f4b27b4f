/*
 * Checks a 2D vector of doubles: its arithmetic, copying, normalizing, equality and hashing.
 * Copying and normalizing write into an existing vector, so the tests give that vector other
 * values first to show whether it was written.
 */
#include "math/vec2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wendo {
namespace {

TEST(Vec2D, ArithmeticStaysInDouble) {
    const Vec2D p(0.1, 2.5);
    const Vec2D q(0.2, -1.0);
    // The expected side repeats the same double operations, so rounding errors match and exact
    // equality holds.
    EXPECT_EQ(p + q, Vec2D(0.1 + 0.2, 1.5));
    EXPECT_EQ(p - q, Vec2D(0.1 - 0.2, 3.5));
    EXPECT_EQ(p * 3.0, Vec2D(0.1 * 3.0, 7.5));
}

TEST(Vec2D, CopyWritesIntoExistingVector) {
    Vec2D dst(1, 2);
    Vec2D::copy(dst, Vec2D(-3, 4));
    EXPECT_EQ(dst, Vec2D(-3, 4));
}

TEST(Vec2D, NormalizeScalesToUnitLength) {
    Vec2D result(9, 9);
    // The length of (3, -4) is 5, which gives (0.6, -0.8).
    Vec2D::normalize(result, Vec2D(3, -4));
    EXPECT_DOUBLE_EQ(result.x, 0.6);
    EXPECT_DOUBLE_EQ(result.y, -0.8);

    Vec2D inPlace(0, -5);
    inPlace.norm();
    EXPECT_EQ(inPlace, Vec2D(0, -1));
}

TEST(Vec2D, NormalizeOfZeroLeavesResultUnchanged) {
    // A zero vector has no direction, so the output keeps its old value instead of receiving NaN
    // from 0 / 0.
    Vec2D result(7, -7);
    Vec2D::normalize(result, Vec2D(0, 0));
    EXPECT_EQ(result, Vec2D(7, -7));

    Vec2D zero(0, 0);
    zero.norm();
    EXPECT_EQ(zero, Vec2D(0, 0));
}

TEST(Vec2D, EqualityFollowsDoubleComparison) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Vec2D(0.0, -0.0), Vec2D(-0.0, 0.0));
    EXPECT_NE(Vec2D(nan, 1), Vec2D(nan, 1));
    EXPECT_NE(Vec2D(1, 2), Vec2D(1, 2.0000000001));
}

TEST(Vec2D, EqualVectorsHashEqually) {
    // The two zeros differ in their bits but compare equal, so the hash must not depend on the
    // sign of zero.
    EXPECT_EQ(Vec2D(0.0, -0.0).hashCode(), Vec2D(-0.0, 0.0).hashCode());
    EXPECT_EQ(Vec2D(1.5, -2.25).hashCode(), Vec2D(1.5, -2.25).hashCode());
    EXPECT_NE(Vec2D(1.5, 2.25).hashCode(), Vec2D(2.25, 1.5).hashCode());
}

} // namespace
} // namespace wendo
