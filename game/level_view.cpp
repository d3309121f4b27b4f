/*
 * Fits a device size to the virtual view by one uniform scale.
 */
#include "level_view.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace wendo {

LevelView LevelView::of(toolkit::Size device) {
    assert(!std::isnan(device.width) && !std::isnan(device.height) && "LevelView: size is not a number");
    LevelView view;
    // Negated so that NaN also lands here when NDEBUG removes the assert.
    if (!(device.width > 0.0) || !(device.height > 0.0)) {
        view.size = device;
        return view;
    }
    // The smaller ratio keeps both minimums: 1160 x 3400 gives min(2, 1) = 1.
    view.scale = std::min(device.height / referenceHeight, device.width / minimumWidth);
    view.size = toolkit::Size{device.width / view.scale, device.height / view.scale};
    return view;
}

} // namespace wendo
