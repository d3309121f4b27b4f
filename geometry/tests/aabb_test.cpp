/*
 * Pins down the box arithmetic: rounding to float on storage, measuring in double, inclusive
 * edges, and the behaviour for not-a-number and empty input. Most expected values are exact,
 * because the inputs are chosen to be representable or are written as float literals. Combining
 * and point bounds treat not-a-number in opposite ways, the first keeping it and the second
 * skipping it, and each has its own test.
 */
#include "math/aabb.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace wendo {
namespace {

using ::testing::ElementsAre;

// A float, as it is compared with stored elements, whereas nan below is a double because it is
// passed in as a coordinate.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AABB, ConstructorsStoreSinglePrecision) {
    EXPECT_THAT(AABB().values(), ElementsAre(0, 0, 0, 0));
    // 0.1 has no exact binary form, so the stored element equals 0.1f and not the double 0.1.
    EXPECT_THAT(AABB::fromValues(0.1, -2, 3, 4).values(), ElementsAre(0.1f, -2, 3, 4));
    EXPECT_THAT(AABB::fromMinMax(Vec2D(1, 2), Vec2D(3, 4)).values(), ElementsAre(1, 2, 3, 4));
    // No ordering is imposed on the corners.
    EXPECT_THAT(AABB::fromValues(5, 5, -5, -5).values(), ElementsAre(5, 5, -5, -5));
}

TEST(AABB, MeasuresInDoubleFromStoredFloats) {
    const AABB box = AABB::fromValues(0.1, 0.2, 0.7, 1.2);
    // Each side is widened before subtracting, as width() does; using the double literals 0.7 and
    // 0.1 would give a slightly different number.
    EXPECT_EQ(box.width(), static_cast<double>(0.7f) - static_cast<double>(0.1f));
    EXPECT_EQ(box.height(), static_cast<double>(1.2f) - static_cast<double>(0.2f));
    EXPECT_EQ(box.center(),
              Vec2D((static_cast<double>(0.1f) + 0.7f) * 0.5, (static_cast<double>(0.2f) + 1.2f) * 0.5));
}

TEST(AABB, IndexOutsideRangeThrows) {
    AABB box;
    box[3] = 2.5;
    EXPECT_EQ(box[3], 2.5f);
    // The nearest invalid index on either side of 0 to 3.
    for (int index : {-1, 4}) {
        EXPECT_THROW(box[index] = 1, std::out_of_range) << index;
    }
    // EXPECT_THROW checks only the exception's type, so the message needs a catch of its own. The
    // const cast selects the overload that returns by value, covering the read path as well.
    try {
        (void)static_cast<const AABB&>(box)[-1];
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "AABB index -1 is outside 0..3");
    }
}

TEST(AABB, PadAndOffsetMakeNewBoxes) {
    const AABB box = AABB::fromValues(0, 0, 400, 400);
    EXPECT_THAT(AABB::pad(box, 10).values(), ElementsAre(-10, -10, 410, 410));
    // A negative amount moves each side inwards: 0 + 180 = 180 and 400 - 180 = 220.
    EXPECT_THAT(AABB::pad(box, -180).values(), ElementsAre(180, 180, 220, 220));
    AABB copy = AABB::pad(box, 0);
    // Writing to the padded copy must not reach the source box.
    copy[0] = 99;
    EXPECT_EQ(box[0], 0);
    EXPECT_THAT(box.offset(5, -5).values(), ElementsAre(5, -5, 405, 395));
}

TEST(AABB, CombineAllowsOutToAliasItsInputs) {
    const AABB a = AABB::fromValues(0, 5, 10, 8);
    const AABB o = AABB::fromValues(-2, 6, 4, 20);
    AABB out;
    EXPECT_EQ(&AABB::combine(out, a, o), &out);
    // Minima come from the first two elements and maxima from the last two: min(0, -2), min(5, 6),
    // max(10, 4), max(8, 20).
    EXPECT_THAT(out.values(), ElementsAre(-2, 5, 10, 20));

    // Aliasing works because each element of the result depends only on the same element of the
    // inputs, which is read before it is overwritten.
    AABB outIsA = a;
    AABB::combine(outIsA, outIsA, o);
    EXPECT_EQ(outIsA.values(), out.values());
    AABB outIsO = o;
    AABB::combine(outIsO, a, outIsO);
    EXPECT_EQ(outIsO.values(), out.values());
}

TEST(AABB, CombinePropagatesNotANumber) {
    // One bad element sits among the minima and one among the maxima, so both loops of combine are
    // exercised.
    const AABB withNan = AABB::fromValues(nan, 0, 1, nan);
    const AABB plain = AABB::fromValues(-1, -1, 2, 2);
    AABB out;
    // Both orders are tried because a plain comparison would keep or drop the not-a-number
    // depending on which operand it is. The good elements still combine normally, to -1 and 2.
    for (const auto& [first, second] : {std::pair{&withNan, &plain}, std::pair{&plain, &withNan}}) {
        AABB::combine(out, *first, *second);
        EXPECT_TRUE(std::isnan(out[0]));
        EXPECT_EQ(out[1], -1);
        EXPECT_EQ(out[2], 2);
        EXPECT_TRUE(std::isnan(out[3]));
    }
}

TEST(AABB, CopyWritesIntoOut) {
    AABB out = AABB::fromValues(1, 1, 1, 1);
    EXPECT_EQ(&AABB::copy(out, AABB::fromValues(1, 2, 3, 4)), &out);
    EXPECT_THAT(out.values(), ElementsAre(1, 2, 3, 4));
}

TEST(AABB, OverlapAndContainmentIncludeEdges) {
    const AABB box = AABB::fromValues(0, 0, 10, 10);
    struct Case {
        const char* name;
        AABB other;
        bool overlaps;
        bool contained;
    };
    // The outside cases miss by 0.001 on one side each, so every one of the four gap tests in
    // testOverlap has to reject a box by itself.
    const Case cases[] = {
        {"itself", box, true, true},
        {"inside touching an edge", AABB::fromValues(0, 2, 5, 10), true, true},
        {"sharing the right edge", AABB::fromValues(10, 0, 20, 10), true, false},
        {"sharing a corner", AABB::fromValues(-5, -5, 0, 0), true, false},
        {"straddling", AABB::fromValues(5, 5, 15, 15), true, false},
        {"enclosing", AABB::fromValues(-1, -1, 11, 11), true, false},
        {"just right", AABB::fromValues(10.001, 0, 20, 10), false, false},
        {"just below", AABB::fromValues(0, 10.001, 10, 20), false, false},
        {"just left", AABB::fromValues(-5, 0, -0.001, 10), false, false},
        {"just above", AABB::fromValues(0, -5, 10, -0.001), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AABB::testOverlap(box, c.other), c.overlaps) << c.name;
        // Overlap is symmetric, but containment is not: the enclosing box overlaps this one
        // without being contained in it.
        EXPECT_EQ(AABB::testOverlap(c.other, box), c.overlaps) << c.name << " (swapped)";
        EXPECT_EQ(box.containsBounds(c.other), c.contained) << c.name;
    }
}

TEST(AABB, FromPointsBoundsTheMappedPoints) {
    // A single bad coordinate discards its whole point here: even under the identity, 0 times
    // not-a-number is not-a-number, so the y of 10 never becomes the maximum.
    const std::vector<Vec2D> points{{1, 1}, {-2, 3}, {nan, 10}, {4, -1}, {0, nan}};
    const AABB plain = AABB::fromPoints(points, Mat2D());
    EXPECT_THAT(plain.values(), ElementsAre(-2, -1, 4, 3));

    // Scaling comes first, then the shift: x runs from -2 * 2 + 10 = 6 to 4 * 2 + 10 = 18, and y
    // from -1 * 0.5 = -0.5 to 3 * 0.5 = 1.5.
    const AABB mapped = AABB::fromPoints(points, Mat2D::fromTranslate(10, 0).mul(Mat2D::fromScale(2, 0.5)));
    EXPECT_THAT(mapped.values(), ElementsAre(6, -0.5, 18, 1.5));

    // A lone point must set minimum and maximum alike, giving a box of zero size.
    const std::vector<Vec2D> one{{0.1, 0.2}};
    EXPECT_THAT(AABB::fromPoints(one, Mat2D()).values(), ElementsAre(0.1f, 0.2f, 0.1f, 0.2f));
}

TEST(AABB, FromNoPointsIsInvertedInfinityAndOverlapsNothing) {
    const AABB empty = AABB::fromPoints({}, Mat2D());
    EXPECT_THAT(empty.values(), ElementsAre(inf, inf, -inf, -inf));
    // Any finite box: with infinite sides the differences in the overlap test would be not-a-number.
    const AABB everything = AABB::fromValues(-3e38, -3e38, 3e38, 3e38);
    // Here the first gap is -3e38 minus -infinity, which is +infinity and so counts as a
    // separation.
    EXPECT_FALSE(AABB::testOverlap(empty, everything));
    EXPECT_FALSE(AABB::testOverlap(everything, empty));
    EXPECT_FALSE(AABB::testOverlap(empty, empty));
}

} // namespace
} // namespace wendo
