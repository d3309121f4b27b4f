/*
 * Owns pixel textures by id and tells a callback when a frame is ready.
 */
#include "texture_registry.hpp"

namespace textures {

int64_t TextureRegistry::create(int64_t width, int64_t height) {
    // Checking the range first protects the narrowing casts below. Rejected sizes return 0 and use
    // up no id.
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension) {
        return 0;
    }
    auto texture = std::make_unique<Texture>();
    texture->id = _nextId++;
    texture->width = static_cast<int32_t>(width);
    texture->height = static_cast<int32_t>(height);
    texture->stride = texture->width * 4;
    texture->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    // Read before the move, which leaves texture null.
    const int64_t id = texture->id;
    _textures.emplace(id, std::move(texture));
    return id;
}

bool TextureRegistry::remove(int64_t id) {
    return _textures.erase(id) > 0;
}

// The registry keeps ownership; the pointer dangles once the id is removed.
Texture* TextureRegistry::find(int64_t id) {
    auto it = _textures.find(id);
    return it == _textures.end() ? nullptr : it->second.get();
}

void TextureRegistry::notifyFrameReady(int64_t id) {
    const Texture* texture = find(id);
    // Unknown ids and an unset callback are ignored.
    if (texture != nullptr && _frameReady) {
        _frameReady(*texture);
    }
}

TextureRegistry& registry() {
    static TextureRegistry shared;
    return shared;
}

} // namespace textures
