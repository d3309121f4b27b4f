#pragma once

#include "toolkit/geometry.hpp"

#include <cstdint>
#include <vector>

namespace toolkit {

enum class FilterQuality { none, low, medium, high };

// Shows the host texture `textureId` (see textures::registry()) stretched over `rect` (logical pixels).
// A frozen layer keeps showing the frame it had; an unfrozen one follows every new frame.
struct TextureLayer {
    Rect rect;
    int64_t textureId = -1;
    bool freeze = false;
    FilterQuality filterQuality = FilterQuality::low;
    friend bool operator==(const TextureLayer& a, const TextureLayer& b) = default;
};

// What one frame shows: a clear colour, then texture layers in order.
struct LayerTree {
    uint32_t clearColor = 0xFF000000; // 0xAARRGGBB
    std::vector<TextureLayer> textures;
};

} // namespace toolkit
