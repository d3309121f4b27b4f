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

namespace {

// A list more than three quarters full doubles its room as it is emptied, between frames: the next
// frames (a crowd that grows by a few draws a frame) find the room they need, and its storage does
// not move while a frame is recorded, when the raster's worker reads it.
template <typename T>
void growAhead(std::vector<T>& list) {
    if (list.size() > list.capacity() / 4 * 3) {
        list.reserve(2 * list.capacity());
    }
}

} // namespace

void DisplayList::reset() {
    growAhead(_draws);
    growAhead(_clips);
    // A draw or clip keeps at most one object and a draw one pattern: room for as many as the
    // commands have, so that these do not grow in the frames that the commands' room was made for.
    if (const size_t commands = _draws.capacity() + _clips.capacity(); _retained.capacity() < commands) {
        _retained.reserve(commands);
    }
    if (_patterns.capacity() < _draws.capacity()) {
        _patterns.reserve(_draws.capacity());
    }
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
