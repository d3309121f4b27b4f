/*
 * Drawing code writes through a Surface view straight into the canvas's own pixel words, and the
 * readers and the PNG writer then look at those same words, so nothing is copied back. A pixel is
 * a 32-bit word, alpha in the top byte, then red, green and blue, with colour premultiplied by
 * alpha.
 */
#pragma once

// A pixel buffer for tests, with straight-alpha reads and PNG output for looking at results.

#include "render/raster/raster.hpp"
#include "render/record/path_geometry.hpp"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo::render::testing {

struct Straight {
    double red, green, blue, alpha; // 0..1
};

class TestCanvas {
public:
    TestCanvas(int32_t width, int32_t height)
        : _width(width), _height(height), _pixels(static_cast<size_t>(width) * height, 0u) {}

    Surface surface() { return Surface{_pixels.data(), _width, _height, _width * 4}; }
    // Rebuilds the stored view on each call; the pointer belongs to the canvas and must not
    // outlive it.
    const Surface* target() {
        _surface = surface();
        return &_surface;
    }
    // No bounds check: x equal to the width reads the next row's first pixel.
    uint32_t pixel(int32_t x, int32_t y) const { return _pixels[static_cast<size_t>(y) * _width + x]; }
    uint32_t alpha(int32_t x, int32_t y) const { return pixel(x, y) >> 24; }
    Straight straight(int32_t x, int32_t y) const {
        const uint32_t p = pixel(x, y);
        const double a = (p >> 24) / 255.0;
        // Fully transparent pixels have no colour to recover, and dividing would give 0/0.
        if (a == 0) {
            return Straight{0, 0, 0, 0};
        }
        // Undoes the premultiplication: 0x80400000 has red 64 and alpha 128, giving red 0.5.
        return Straight{((p >> 16) & 0xFF) / 255.0 / a, ((p >> 8) & 0xFF) / 255.0 / a, (p & 0xFF) / 255.0 / a,
                        a};
    }
    const std::vector<uint32_t>& pixels() const { return _pixels; }

    void writePng(const std::string& path) {
        // Cairo borrows the buffer, and its ARGB32 is premultiplied too, so no conversion is
        // needed.
        cairo_surface_t* s =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(_pixels.data()),
                                                CAIRO_FORMAT_ARGB32, _width, _height, _width * 4);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }

private:
    int32_t _width, _height;
    std::vector<uint32_t> _pixels;
    Surface _surface;
};

// An axis-aligned rectangle's outline, clockwise from (x, y).
inline std::shared_ptr<const PathGeometry> rectangle(double x, double y, double w, double h) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(x, y);
    path->lineTo(x + w, y);
    path->lineTo(x + w, y + h);
    path->lineTo(x, y + h);
    // Closing supplies the fourth edge, back to (x, y).
    path->close();
    return path;
}

} // namespace orvo::render::testing
