#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

class HostMessenger;

// Largest pixel count a texture request may ask for (about 8192 x 8192); more is refused, not allocated.
inline constexpr int64_t maxTexturePixels = int64_t{8192} * 8192;

// Registers the host side of the texture channel on `messenger`, backed by textures::registry():
//   "createTexture" {"width": int, "height": int} -> {"textureId": int}, or {} when the size is refused
//                   (zero, negative, too large, missing or not an integer);
//   "removeTexture" {"id": int} -> true when a texture was removed, false otherwise.
void registerTextureChannel(HostMessenger& messenger, const std::string& channel = "orvo_kestro");

} // namespace toolkit
