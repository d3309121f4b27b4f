#include "render/record/display_list.hpp"

#include <algorithm>
#include <cmath>

namespace orvo::render {

DeviceBox deviceBox(const Bounds& bounds, const cairo_matrix_t& matrix, double margin, int32_t width,
                    int32_t height) {
    if (bounds.empty()) {
        return DeviceBox{};
    }
    Bounds device;
    const double xs[2] = {bounds.minX, bounds.maxX};
    const double ys[2] = {bounds.minY, bounds.maxY};
    for (double x : xs) {
        for (double y : ys) {
            double px = x, py = y;
            cairo_matrix_transform_point(&matrix, &px, &py);
            device.add(px, py);
        }
    }
    if (device.empty()) {
        return DeviceBox{}; // not a number somewhere: nothing sensible to draw
    }
    const auto clampTo = [](double v, int32_t limit) {
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    DeviceBox box;
    box.x0 = clampTo(std::floor(device.minX - margin), width);
    box.y0 = clampTo(std::floor(device.minY - margin), height);
    box.x1 = clampTo(std::ceil(device.maxX + margin), width);
    box.y1 = clampTo(std::ceil(device.maxY + margin), height);
    return box;
}

DeviceBox intersect(const DeviceBox& a, const DeviceBox& b) {
    return DeviceBox{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void DisplayList::reset() {
    _hasClear = false;
    _draws.clear();
    _clips.clear();
    _retained.clear();
    _patterns.clear();
}

void DisplayList::release() {
    reset();
    std::vector<DrawCommand>().swap(_draws);
    std::vector<ClipEntry>().swap(_clips);
    std::vector<std::shared_ptr<const void>>().swap(_retained);
    std::vector<CairoPattern>().swap(_patterns);
}

} // namespace orvo::render
