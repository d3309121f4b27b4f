#pragma once

// Owning pointers for the C objects the renderer holds (Cairo, fontconfig): each releases its object
// with the library's own function, so no path through the code can leak or double-release one.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>

namespace orvo::render {

// Calls `release` on a non-null pointer.
template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const {
        release(object);
    }
};

using CairoContext = std::unique_ptr<cairo_t, Releaser<cairo_destroy>>;
using CairoSurface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_destroy>>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, Releaser<cairo_pattern_destroy>>;
using CairoFontFace = std::unique_ptr<cairo_font_face_t, Releaser<cairo_font_face_destroy>>;
using CairoScaledFont = std::unique_ptr<cairo_scaled_font_t, Releaser<cairo_scaled_font_destroy>>;
using CairoFontOptions = std::unique_ptr<cairo_font_options_t, Releaser<cairo_font_options_destroy>>;
using CairoPath = std::unique_ptr<cairo_path_t, Releaser<cairo_path_destroy>>;
using FcPatternOwned = std::unique_ptr<FcPattern, Releaser<FcPatternDestroy>>;

} // namespace orvo::render
