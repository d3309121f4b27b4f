// Geometry at the far end of what doubles hold: a file may scale and turn its shapes by any finite
// amount, and the raster core must still hand FreeType outlines inside its box and curves made of
// chords.

#include "render/raster/device_outline.hpp"
#include "render/raster/flatten.hpp"
#include "render/raster/stroker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace orvo::render {
namespace {

// A curve whose control points lie ~1e20 away asks for more steps than an int holds: it is drawn
// with the most steps a curve gets, not collapsed to its chord.
TEST(FarGeometry, AFarFlungCurveIsFlattenedNotLeftAsItsChord) {
    PathGeometry path;
    path.moveTo(2, 2);
    path.cubicTo(1e20, 0, -1e20, 30, 38, 28);
    Polylines out;
    ASSERT_TRUE(flatten(path, nullptr, 0.1, nullptr, out));
    ASSERT_EQ(out.contours.size(), 1u);
    EXPECT_EQ(out.contours[0].count, 513u); // the start and 512 steps
}

// Quadrilaterals scaled far past the target, cut to the box around it: every point FreeType gets
// lies in that box (26.6, with a pixel to spare for rounding), where before the cut's rounding left
// points ~1e12 pixels out, beyond what 26.6 and the covered-rectangle test's products hold.
TEST(FarGeometry, FarOutlinesAreCutToTheBoxAroundTheTarget) {
    struct Case {
        double scale;
        Vec2 corners[4];
    };
    const Case cases[] = {
        {6.96173e27,
         {{-0.244831, 0.0768494}, {0.304598, -0.277478}, {0.142017, 0.275673}, {-0.74737, 0.380409}}},
        {1e22, {{-1, -0.3}, {0.8, -1}, {1, 0.4}, {-0.6, 1}}},
        {3e30, {{-0.9, 0.1}, {0.1, -0.9}, {0.9, 0.2}, {0.05, 0.7}}},
    };
    constexpr int32_t width = 40, height = 30;
    constexpr long margin = 1024 + 1; // the cut box's margin, in pixels
    for (const Case& c : cases) {
        Polylines quad;
        for (const Vec2& p : c.corners) {
            quad.points.push_back(Vec2{20 + p.x * c.scale, 15 + p.y * c.scale});
        }
        quad.contours.push_back(Polylines::Contour{0, 4, true, {}, {}});
        OutlineArena arena;
        const OutlineRef ref = appendOutline(quad, nullptr, false, width, height, arena);
        ASSERT_EQ(ref.status, OutlineRef::Status::ready) << "scale " << c.scale;
        const FT_Outline outline = ref.view(arena);
        for (int i = 0; i < outline.n_points; ++i) {
            const FT_Vector& p = outline.points[i];
            EXPECT_TRUE(p.x >= -margin * 64 && p.x <= (width + margin) * 64 && p.y >= -margin * 64 &&
                        p.y <= (height + margin) * 64)
                << "scale " << c.scale << " point " << i << ": " << p.x << ", " << p.y;
        }
    }
}

// A hairpin turn whose cosine rounds to -1 but is no reversal by its cross product, under a
// transform that squashes x a billionfold: on the device the turn is within the miter limit, here
// the offset lines never meet. It is bevelled, not mitred at infinity.
TEST(FarGeometry, AHairpinUnderASquashingTransformIsBevelledNotMitredAtInfinity) {
    Polylines hairpin;
    hairpin.points = {{0, 0}, {10, 0}, {0, 1e-7}};
    hairpin.contours.push_back(Polylines::Contour{0, 3, false, {}, {}});
    cairo_matrix_t squash;
    cairo_matrix_init_scale(&squash, 1e-9, 1);
    StrokeStyle style;
    style.width = 2;
    style.join = CAIRO_LINE_JOIN_MITER;
    style.device = &squash;
    Polylines out;
    stroke(hairpin, style, out);
    ASSERT_FALSE(out.points.empty());
    for (size_t i = 0; i < out.points.size(); ++i) {
        EXPECT_TRUE(std::isfinite(out.points[i].x) && std::isfinite(out.points[i].y))
            << "point " << i << ": " << out.points[i].x << ", " << out.points[i].y;
    }
}

} // namespace
} // namespace orvo::render
