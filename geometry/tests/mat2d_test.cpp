/*
 * Checks a 2D affine matrix of six floats: elements 0 and 1 hold the image of the x axis, 2 and 3
 * that of the y axis, and 4 and 5 the translation. The tests build matrices with the factories or
 * with `make`, combine or invert them, and compare the stored floats, or the doubles that mapping
 * a point gives. Many comparisons are exact, so they also fix where rounding to float may happen.
 * The static operations write into a caller's matrix, so the tests also cover an output that is
 * one of the inputs and an output that must survive a failure.
 */
#include "math/mat2d.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace wendo {
namespace {

using ::testing::ElementsAre;
using Values = std::array<float, 6>;

// Fills the matrix through the checked `operator[]`, in storage order. All six elements are
// overwritten, so nothing of the default identity remains.
Mat2D make(const Values& v) {
    Mat2D m;
    for (int i = 0; i < 6; ++i) {
        m[i] = v[i];
    }
    return m;
}

TEST(Mat2D, ConstructorsAndAccessors) {
    EXPECT_THAT(Mat2D().values(), ElementsAre(1, 0, 0, 1, 0, 0));
    EXPECT_THAT(Mat2D::fromTranslate(3, -4).values(), ElementsAre(1, 0, 0, 1, 3, -4));
    EXPECT_THAT(Mat2D::fromTranslation(Vec2D(5, 6)).values(), ElementsAre(1, 0, 0, 1, 5, 6));
    EXPECT_THAT(Mat2D::fromScale(2, 3).values(), ElementsAre(2, 0, 0, 3, 0, 0));
    EXPECT_THAT(Mat2D::fromScaling(Vec2D(-1, 0.5)).values(), ElementsAre(-1, 0, 0, 0.5, 0, 0));

    const Mat2D m = make({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m.translation(), Vec2D(5, 6));
    EXPECT_EQ(m.xDirection(), Vec2D(1, 2));
    // Elements 0 and 2 feed x while 1 and 3 feed y, giving (315, 426). With six different
    // elements, a swapped pair would change the result.
    EXPECT_EQ(m.mapXY(10, 100), Vec2D(1 * 10 + 3 * 100 + 5, 2 * 10 + 4 * 100 + 6));
    EXPECT_EQ(m * Vec2D(10, 100), m.mapXY(10, 100));
}

TEST(Mat2D, StoresSinglePrecisionAndReadsItBackWidened) {
    const Mat2D m = Mat2D::fromTranslate(0.1, 0);
    // 0.1 has no exact binary form, so storing it as float loses digits that widening to double
    // cannot bring back. That is why the translation equals the widened `0.1f` and differs from
    // the double 0.1.
    EXPECT_EQ(m[4], 0.1f);
    EXPECT_EQ(m.translation().x, static_cast<double>(0.1f));
    EXPECT_NE(m.translation().x, 0.1);
    // Mapping yields doubles: the input is not rounded to float.
    EXPECT_EQ(Mat2D().mapXY(0.1, 0).x, 0.1);
}

TEST(Mat2D, CopyIsIndependent) {
    Mat2D original = Mat2D::fromScale(2, 2);
    const Mat2D copy(original);
    original[0] = 5;
    EXPECT_EQ(copy[0], 2);
}

TEST(Mat2D, IndexOutsideRangeThrows) {
    Mat2D m;
    const Mat2D& constM = m;
    // -1 and 6 are the nearest indices on either side of the valid range. The const and non-const
    // operators are separate overloads, so each needs its own check.
    for (int index : {-1, 6, 100}) {
        EXPECT_THROW(m[index] = 1, std::out_of_range) << index;
        EXPECT_THROW((void)constM[index], std::out_of_range) << index;
    }
    try {
        (void)constM[6];
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Mat2D index 6 is outside 0..5");
    }
}

TEST(Mat2D, FromRotationWritesIntoOut) {
    // Starts with a translation so that a rotation which left elements 4 and 5 alone would show up
    // as 7, 7 instead of 0, 0.
    Mat2D out = Mat2D::fromTranslate(7, 7);
    Mat2D& result = Mat2D::fromRotation(out, std::numbers::pi / 6);
    EXPECT_EQ(&result, &out);
    // The sine and cosine are taken in double and rounded once to float, which lets the stored
    // elements be compared exactly.
    const float c = static_cast<float>(std::cos(std::numbers::pi / 6));
    const float s = static_cast<float>(std::sin(std::numbers::pi / 6));
    EXPECT_THAT(out.values(), ElementsAre(c, s, -s, c, 0, 0));
}

TEST(Mat2D, MultiplyAppliesBFirst) {
    const Mat2D t1 = Mat2D::fromTranslate(10, 0);
    const Mat2D s = Mat2D::fromScale(2, 3);
    const Mat2D t2 = Mat2D::fromTranslate(0, 5);
    // t2, then s, then t1: (1, 1) -> (1, 6) -> (2, 18) -> (12, 18).
    EXPECT_EQ(t1.mul(s.mul(t2)).mapXY(1, 1), Vec2D(12, 18));

    const Mat2D a = make({1, 2, 3, 4, 5, 6});
    const Mat2D b = make({-1, 0.5, 2, 1, -3, 4});
    Mat2D out;
    EXPECT_EQ(&Mat2D::multiply(out, a, b), &out);
    // The sums come to 0.5, 0, 5, 8, 14 and 16, all exact in float, so no tolerance is needed. The
    // last two carry a's own translation on top of b's translation mapped through a's axes.
    EXPECT_THAT(out.values(), ElementsAre(1 * -1 + 3 * 0.5, 2 * -1 + 4 * 0.5, 1 * 2 + 3 * 1, 2 * 2 + 4 * 1,
                                          1 * -3 + 3 * 4 + 5, 2 * -3 + 4 * 4 + 6));
}

TEST(Mat2D, MultiplyAllowsOutToAliasItsInputs) {
    const Mat2D a = make({1, 2, 3, 4, 5, 6});
    const Mat2D b = make({-1, 0.5, 2, 1, -3, 4});
    // The expected values come from `mul`, whose result is separate from its operands. Writing an
    // element of an aliased output before the last read of that input element would make the
    // results below differ.
    const Values expected = a.mul(b).values();
    const Values squared = a.mul(a).values();

    Mat2D outIsA = a;
    Mat2D::multiply(outIsA, outIsA, b);
    EXPECT_EQ(outIsA.values(), expected);

    Mat2D outIsB = b;
    Mat2D::multiply(outIsB, a, outIsB);
    EXPECT_EQ(outIsB.values(), expected);

    Mat2D all = a;
    Mat2D::multiply(all, all, all);
    EXPECT_EQ(all.values(), squared);
}

TEST(Mat2D, MultiplyRoundsOnlyTheFinalSum) {
    // a0·b0 = 1 + 2^-11 + 2^-24 and a2·b1 = -(1 + 2^-11): in double the sum is exactly 2^-24, whereas
    // rounding the product to float first would cancel to 0.
    const float e12 = std::ldexp(1.0f, -12);
    // Each input fits a float exactly. The product of the two first elements needs 25 significant
    // bits, one more than a float holds, so its last bit survives only in double.
    const Mat2D a = make({1 + e12, 0, 1, 0, 0, 0});
    const Mat2D b = make({1 + e12, -(1 + 2 * e12), 0, 0, 0, 0});
    Mat2D out;
    Mat2D::multiply(out, a, b);
    EXPECT_EQ(out[0], std::ldexp(1.0f, -24));
}

TEST(Mat2D, InvertGivesTheInverse) {
    // The determinant is 2 * 3 - 1 * (-1) = 7, so the inverse holds sevenths that a float can only
    // approximate. The product is therefore compared with the identity within 1e-6.
    const Mat2D a = make({2, 1, -1, 3, 4, -5});
    Mat2D inverse;
    ASSERT_TRUE(Mat2D::invert(inverse, a));
    const Mat2D product = a.mul(inverse);
    const Values identity{1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(product[i], identity[i], 1e-6) << "element " << i;
    }

    // Inverting in place must give the very same floats as inverting into another matrix, so this
    // comparison has no tolerance.
    Mat2D inPlace = a;
    ASSERT_TRUE(Mat2D::invert(inPlace, inPlace));
    EXPECT_EQ(inPlace.values(), inverse.values());
}

TEST(Mat2D, InvertOfSingularMatrixLeavesOutUntouched) {
    Mat2D out = make({9, 8, 7, 6, 5, 4});
    const Values before = out.values();
    EXPECT_FALSE(Mat2D::invert(out, Mat2D::fromScale(0, 0)));
    // This matrix has no zero element, yet its determinant is 1 * 4 - 2 * 2 = 0 because the second
    // axis is twice the first. The translation plays no part in that.
    EXPECT_FALSE(Mat2D::invert(out, make({1, 2, 2, 4, 3, 3})));
    EXPECT_EQ(out.values(), before);
}

TEST(Mat2D, InvertOfNotANumberMatrixSucceedsWithNotANumbers) {
    Mat2D out;
    // The determinant is NaN here, and NaN never compares equal to zero, so the matrix is not
    // reported as singular. Callers cannot take a true result as proof of finite elements.
    EXPECT_TRUE(Mat2D::invert(out, make({std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0})));
    for (float v : out.values()) {
        EXPECT_TRUE(std::isnan(v));
    }
}

} // namespace
} // namespace wendo
