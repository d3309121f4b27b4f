#pragma once

// Text as outlines: a text run is laid out once into glyph outlines in its node's local space and
// drawn as an ordinary filled path from then on, so drawing text needs no font machinery on the
// raster threads and scales, rotates and blends like any other shape.
//
// Faces come from fontconfig through FreeType: the run's family first, then the comic face
// "Comic Neue", then the system's sans face. The weight is CSS-style (700 bold). Outlines are
// unhinted so that they scale cleanly.

#include "path_geometry.hpp"

#include "runtime/model.hpp"

#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace orvo::render {

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The process-wide library, for the UI thread.
    static FontLibrary& shared();

    // Lays out `text` as `run` says (size, alignment, box, font) into `out`, replacing its contents.
    // Lines break at '\n' only, stack from the box's top and align horizontally inside the box; the
    // block is centred vertically in the box. A line that is not valid UTF-8 is left out.
    void layout(const model::TextRun& run, std::string_view text, PathGeometry& out);

    // The family a request resolves to (for tests and tools).
    std::string resolvedFamily(const std::string& family, uint16_t weight);

    // How many layouts have been made (for tests of the callers' caching).
    size_t layoutCount() const { return _layouts; }

private:
    struct Face {
        cairo_font_face_t* face = nullptr;
        std::string family;
    };

    const Face& face(const std::string& family, uint16_t weight);
    cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, float size);

    std::map<std::pair<std::string, uint16_t>, Face> _faces;
    std::map<std::pair<cairo_font_face_t*, float>, cairo_scaled_font_t*> _scaled;
    cairo_font_options_t* _options;
    cairo_surface_t* _scratchSurface;
    cairo_t* _scratch;
    size_t _layouts = 0;
};

} // namespace orvo::render
