#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace textures {

// A host texture: 32-bit pixels, premultiplied alpha, 0xAARRGGBB in native byte order (the layout
// Cairo's ARGB32 and SDL's ARGB8888 share). Rows are `stride` bytes apart.
struct Texture {
    int64_t id = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint32_t> pixels;

    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * (stride / 4); }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * (stride / 4); }
    uint32_t pixel(int32_t x, int32_t y) const { return row(y)[x]; }
};

// The process-wide table of host textures, used from the UI thread only. Ids start at 1 and are
// never reused, so a stale id finds nothing instead of somebody else's texture.
class TextureRegistry {
public:
    // Largest width or height accepted; larger requests are refused rather than allocated.
    static constexpr int64_t maxDimension = 16384;

    using FrameReadyListener = std::function<void(const Texture&)>;

    // A new cleared texture, or 0 when the size is zero, negative or larger than maxDimension.
    int64_t create(int64_t width, int64_t height);
    // False when no such texture exists.
    bool remove(int64_t id);
    // Null when no such texture exists. The pointer stays valid until the texture is removed.
    Texture* find(int64_t id);
    size_t size() const { return _textures.size(); }

    // Whoever shows textures (the toolkit's texture layer) listens for finished frames.
    void setFrameReadyListener(FrameReadyListener listener) { _frameReady = std::move(listener); }
    void notifyFrameReady(int64_t id);

private:
    int64_t _nextId = 1;
    std::unordered_map<int64_t, std::unique_ptr<Texture>> _textures;
    FrameReadyListener _frameReady;
};

// The registry shared by the engine (which draws into textures) and the toolkit (which shows them).
TextureRegistry& registry();

} // namespace textures
