/*
 * Checks how a parallax layer's camera is derived from the viewport size, the view transform and
 * one factor per axis. The transform applies the view and then scales the result about the
 * viewport's centre, while the bounds are the world box seen by the plain view, whatever the
 * factors. The first tests compare both with values worked out by hand; the last two cover a view
 * that cannot be inverted and the rule that the bounds enclose what the layer shows.
 */
#include "parallax_camera.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace wendo {
namespace {

using ::testing::ElementsAre;

void expectNear(const Vec2D& actual, const Vec2D& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << "y";
}

TEST(ParallaxCamera, FactorsOfOneKeepTheView) {
    Mat2D view = Mat2D::fromScale(0.5, 0.5);
    // Elements 4 and 5 are the translation, so a world point p lands on 0.5 * p + (320, -1000).
    view[4] = 320;
    view[5] = -1000;
    const ParallaxCamera camera = ParallaxCamera::fromViewTransform(Vec2D(640, 480), view, Vec2D(1, 1));
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(camera.transform()[i], view[i], 1e-4) << "element " << i;
    }
    // The world box seen through the view: x from (0 - 320) / 0.5, y from (0 + 1000) / 0.5.
    EXPECT_THAT(camera.bounds().values(), ElementsAre(-640, 2000, 640, 2960));
}

TEST(ParallaxCamera, ScalesAboutTheViewCentre) {
    const ParallaxCamera camera =
        ParallaxCamera::fromViewTransform(Vec2D(100, 100), Mat2D::fromScale(2, 2), Vec2D(1.3, 1.3));
    // The view takes (25, 25) to the centre (50, 50), which the factor leaves in place. The origin
    // goes to 50 + 1.3 * (0 - 50) = -15.
    expectNear(camera.transform() * Vec2D(25, 25), Vec2D(50, 50));
    expectNear(camera.transform() * Vec2D(0, 0), Vec2D(-15, -15));
    EXPECT_THAT(camera.bounds().values(), ElementsAre(0, 0, 50, 50));
}

TEST(ParallaxCamera, DifferentFactorsScaleEachAxisOnItsOwn) {
    const ParallaxCamera camera =
        ParallaxCamera::fromViewTransform(Vec2D(200, 100), Mat2D(), Vec2D(1.05, 1.15));
    // (w/2, h/2) + parallax ⊙ (p - (w/2, h/2)).
    expectNear(camera.transform() * Vec2D(0, 0), Vec2D(100 - 1.05 * 100, 50 - 1.15 * 50));
    expectNear(camera.transform() * Vec2D(200, 100), Vec2D(100 + 1.05 * 100, 50 + 1.15 * 50));
    expectNear(camera.transform() * Vec2D(100, 50), Vec2D(100, 50));
}

TEST(ParallaxCamera, SingularViewGivesThePixelRectangleAsBounds) {
    // A zero scale has no inverse, so no world box can be worked out.
    const ParallaxCamera camera =
        ParallaxCamera::fromViewTransform(Vec2D(320, 240), Mat2D::fromScale(0, 0), Vec2D(1.3, 1.3));
    EXPECT_THAT(camera.bounds().values(), ElementsAre(0, 0, 320, 240));
}

TEST(ParallaxCamera, EverythingTheLayerShowsLiesInsideItsBounds) {
    Mat2D view = Mat2D::fromScale(0.8, 0.8);
    view[4] = 500;
    view[5] = -7000;
    const Vec2D size(1280, 720);
    // Factors above 1 magnify about the centre, so the layer shows less of the world than the
    // plain view: at 1.3 about 1231 units across instead of 1600. A factor below 1 would show more
    // than the box.
    for (const Vec2D& factors : {Vec2D(1.05, 1.15), Vec2D(1.3, 1.3)}) {
        const ParallaxCamera camera = ParallaxCamera::fromViewTransform(size, view, factors);
        Mat2D inverse;
        ASSERT_TRUE(Mat2D::invert(inverse, camera.transform()));
        // The layer's view corners, taken back to the world, lie inside the query box.
        for (const Vec2D& corner : {Vec2D(0, 0), Vec2D(1280, 0), Vec2D(1280, 720), Vec2D(0, 720)}) {
            const Vec2D world = inverse * corner;
            EXPECT_GE(world.x, camera.bounds()[0]);
            EXPECT_GE(world.y, camera.bounds()[1]);
            EXPECT_LE(world.x, camera.bounds()[2]);
            EXPECT_LE(world.y, camera.bounds()[3]);
        }
    }
}

} // namespace
} // namespace wendo
