/*
 * Turns a texture of premultiplied 0xAARRGGBB pixels into an 8-bit RGBA PNG. The pixels are first
 * converted row by row into a packed byte buffer, which libpng's simplified API then encodes into
 * the stream that replaceFile hands to the callback. An empty texture is refused before the file
 * is touched, and an encoding error travels back as the callback's status.
 */
#include "toolkit/headless/png_writer.hpp"

#include "files/file_replace.hpp"
#include "texture_registry.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace toolkit::headless {

wendo::Status writePng(const textures::Texture& texture, const std::filesystem::path& path) {
    const int32_t w = texture.width;
    const int32_t h = texture.height;
    if (w <= 0 || h <= 0) {
        return wendo::fail("texture has no pixels");
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint8_t* out = rgba.data();
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = texture.row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF;
            uint32_t g = (p >> 8) & 0xFF;
            uint32_t b = p & 0xFF;
            // Adding half of alpha before dividing rounds to nearest: red 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. Alpha 255 needs no change, and alpha 0 would divide by
            // zero.
            if (a != 0 && a != 255) {
                // Premultiplied -> straight alpha, rounded; clamped because bad input may exceed alpha.
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            } else if (a == 0) {
                r = g = b = 0;
            }
            *out++ = static_cast<uint8_t>(r);
            *out++ = static_cast<uint8_t>(g);
            *out++ = static_cast<uint8_t>(b);
            *out++ = static_cast<uint8_t>(a);
        }
    }
    png_image image;
    // libpng requires the control structure to be zeroed, with its version set, before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    // Through a temporary file: libpng removes a file it failed to finish, which must never be a
    // shot that was already there.
    return wendo::files::replaceFile(path, [&](std::FILE* file) -> wendo::Status {
        wendo::Status written;
        if (png_image_write_to_stdio(&image, file, 0, rgba.data(), w * 4, nullptr) == 0) {
            written = wendo::fail(image.message);
        }
        png_image_free(&image);
        return written;
    });
}

} // namespace toolkit::headless
