/*
 * Checks how 2D matrices compose and invert, through mapped points and matrix products.
 */
#include "runtime/mat2d.hpp"

#include <gtest/gtest.h>

namespace orvo::runtime {
namespace {

TEST(Mat2D, ProductAppliesTheRightFactorFirst) {
    const Mat2D scale{2, 0, 0, 3, 0, 0};
    const Mat2D move = Mat2D::translation(5, 7);
    // The scale gives (2, 3), then the move gives (7, 10); the opposite order would give (12, 24).
    const Vec2 p = (move * scale).map(Vec2{1, 1});
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 10);
}

TEST(Mat2D, InverseUndoesAndSingularIsRefused) {
    const Mat2D m = Mat2D::fromTransform(3, -4, 0.7f, 2, 0.5f);
    Mat2D inverse;
    ASSERT_TRUE(m.invert(&inverse));
    const Mat2D product = inverse * m;
    EXPECT_NEAR(product.xx, 1, 1e-5);
    EXPECT_NEAR(product.xy, 0, 1e-5);
    EXPECT_NEAR(product.yx, 0, 1e-5);
    EXPECT_NEAR(product.yy, 1, 1e-5);
    EXPECT_NEAR(product.tx, 0, 1e-5);
    EXPECT_NEAR(product.ty, 0, 1e-5);
    Mat2D untouched = Mat2D::translation(1, 2);
    // The determinant is 1·4 − 2·2 = 0, and a refused inversion must leave its output argument
    // unchanged.
    EXPECT_FALSE((Mat2D{1, 2, 2, 4, 0, 0}).invert(&untouched));
    EXPECT_EQ(untouched, Mat2D::translation(1, 2));
}

} // namespace
} // namespace orvo::runtime
