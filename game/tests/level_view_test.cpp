// The level view: what a window of each shape shows of the virtual view.

#include "level_view.hpp"

#include <gtest/gtest.h>

namespace wendo {
namespace {

TEST(LevelView, TheHeightGovernsDownToTheNarrowestShapeAndTheWidthBelowIt) {
    struct Row {
        toolkit::Size device;
        double scale;
        toolkit::Size size;
    };
    const double h = LevelView::referenceHeight;
    const double w = LevelView::minimumWidth;
    const Row rows[] = {
        {{1280, 720}, 720 / h, {1280 * h / 720, h}},    // 16:9: more road to the sides
        {{2560, 1440}, 1440 / h, {2560 * h / 1440, h}}, // the same window at pixel ratio 2
        {{2560, 1080}, 1080 / h, {2560 * h / 1080, h}}, // 21:9
        {{w, h}, 1.0, {w, h}},                          // the narrowest shape, at scale 1
        {{720, 1280}, 720 / w, {w, 1280 * w / 720}},    // portrait: more road above and below
        {{0, 720}, 1.0, {0, 720}},                      // no area: unscaled
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.device.width << " x " << row.device.height);
        const LevelView view = LevelView::of(row.device);
        EXPECT_DOUBLE_EQ(view.scale, row.scale);
        EXPECT_DOUBLE_EQ(view.size.width, row.size.width);
        EXPECT_DOUBLE_EQ(view.size.height, row.size.height);
    }
}

} // namespace
} // namespace wendo
