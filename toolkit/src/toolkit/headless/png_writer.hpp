#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace textures {
struct Texture;
}

namespace toolkit::headless {

// Writes a premultiplied ARGB texture as an 8-bit RGBA PNG (colours un-premultiplied). False with
// `error` set when the file cannot be written.
bool writePng(const textures::Texture& texture, const std::filesystem::path& path, std::string* error);

} // namespace toolkit::headless
