#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace textures {
struct Texture;
}

namespace toolkit::headless {

// Writes a premultiplied ARGB texture as an 8-bit RGBA PNG (colours un-premultiplied). Returns why the
// file could not be written, or an empty string when it was.
[[nodiscard]] std::string writePng(const textures::Texture& texture, const std::filesystem::path& path);

} // namespace toolkit::headless
