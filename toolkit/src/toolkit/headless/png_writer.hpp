#pragma once

#include "wendo/result.hpp"

#include <cstdint>
#include <filesystem>

namespace textures {
struct Texture;
}

namespace toolkit::headless {

// Writes a premultiplied ARGB texture as an 8-bit RGBA PNG (colours un-premultiplied). Fails with why
// the file could not be written.
wendo::Status writePng(const textures::Texture& texture, const std::filesystem::path& path);

} // namespace toolkit::headless
