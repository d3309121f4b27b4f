#pragma once

// Text runs are laid out once (glyph ids and positions in the node's local space) and rendered
// from that layout into an alpha mask per device transform (GlyphMask), which frames composite: a
// cached mask takes no lock shared by the raster threads. A mask is the run's glyph outlines filled
// under the transform, so that an animated run (a new transform every frame) leaves no font or glyph
// images behind in Cairo's caches. Runs too large for a mask are drawn glyph by glyph. Outlines as
// paths are made only for runs with an outline stroke.
//
// Faces come from fontconfig through FreeType: the run's family first, then the comic face
// "Comic Neue", then the system's sans face. The weight is CSS-style (700 bold). Outlines are
// unhinted so that they scale cleanly.

#include "render/owned.hpp"
#include "render/record/path_geometry.hpp"

#include "runtime/model.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::render {

// How far a glyph outline's chords may stray from its curves, in device pixels (finer than paths':
// text drawn by the core matches Cairo's glyphs).
constexpr double glyphTolerance = 0.1;

// FreeType sizes a face to fewer than 65536 pixels per em; text asked for larger, in its own space
// or on the device, is not drawn (Cairo would put its context in error, and 1.16 loses the scaled
// font it fails to make).
constexpr double maxFontPixels = 65535;

// A text run rendered once into an alpha mask under one linear transform and sub-pixel phase:
// drawing it again under a transform that differs only by whole pixels is one mask composite,
// which (unlike glyph drawing) takes no lock shared between the raster threads.
struct GlyphMask {
    GlyphMask() = default;
    GlyphMask(const GlyphMask&) = delete;
    GlyphMask& operator=(const GlyphMask&) = delete;

    // Raster threads must not share one Cairo surface (Cairo counts references to its pixel image
    // without atomics), so each lane draws the mask through a surface of its own over the same
    // pixels. `reserveLanes` runs on the recording thread before the raster; `lane` on lane i only.
    void reserveLanes(size_t count) const;
    cairo_surface_t* lane(size_t index) const;

    // The device transform's linear part and its translation's fraction in quarter pixels.
    struct Key {
        double xx = 0, yx = 0, xy = 0, yy = 0;
        int32_t phaseX = 0, phaseY = 0;
        bool operator==(const Key&) const = default;
    };

    Key key;
    // A8, at least width x height; the pixels past those are zero. A mask is drawn over again in its
    // surface while it is large enough, so the surface has some room to spare.
    CairoSurface surface;
    // Views of `surface`'s pixels, released before it.
    mutable std::vector<CairoSurface> lanes;
    // The mask's top-left corner, relative to the whole-pixel part of the translation, and its size.
    int32_t originX = 0, originY = 0;
    int32_t width = 0, height = 0;
};

struct TextLayout {
    TextLayout() = default;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;
    ~TextLayout() { setFace(nullptr); }

    void setFace(cairo_font_face_t* face);

    cairo_font_face_t* face = nullptr; // referenced
    double size = 0;                   // em size in local units
    std::vector<cairo_glyph_t> glyphs; // positions in local units
    Bounds bounds;                     // ink bounds in local units

    // Masks of this layout under the transforms it was drawn with lately (a small ring).
    mutable std::vector<std::shared_ptr<GlyphMask>> masks;
    mutable size_t nextMask = 0;
    // The key it was last drawn under: a run drawn under the same key twice in a row holds still.
    mutable std::optional<GlyphMask::Key> lastKey;

    // The ring's mask for `key`, or null.
    const std::shared_ptr<GlyphMask>* cachedMask(const GlyphMask::Key& key) const;
    // True when the run's last draw was under `key` too; remembers `key` for the next one.
    bool heldStill(const GlyphMask::Key& key) const;
    // The glyphs' outlines in local units, made when first asked for (FontLibrary::glyphOutlines).
    mutable PathGeometry glyphOutlines;
    mutable bool glyphOutlinesMade = false;
};

class FontLibrary {
public:
    FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary();

    // The process-wide library, for the UI thread.
    static FontLibrary& shared();

    // Lays out `text` as `run` says (size, alignment, box, font) into `out`, replacing its contents.
    // Lines break at '\n' only, stack from the box's top and align horizontally inside the box; the
    // block is centred vertically in the box. A line that is not valid UTF-8 is left out.
    void layout(const model::TextRun& run, std::string_view text, TextLayout& out);

    // Resolves the face and the scaled font `run` is laid out with, so that its first layout (a word
    // shown in the middle of a level) makes neither.
    void prepare(const model::TextRun& run);

    // The layout's mask for `key`: a cached one, or a new one (kept in the layout's ring). Null when
    // the run would be too large a mask; such runs are drawn glyph by glyph.
    std::shared_ptr<const GlyphMask> mask(const TextLayout& layout, const GlyphMask::Key& key);
    // A mask was given `count` lanes: masks made from now on have room for as many.
    void sawLanes(size_t count) { _laneRoom = std::max(_laneRoom, count); }

    // The glyph outlines of a layout, replacing `out`'s contents.
    void outline(const TextLayout& layout, PathGeometry& out);
    // The layout's own glyph outlines (its masks are filled from them), made once per layout.
    const PathGeometry& glyphOutlines(const TextLayout& layout);

    // The font options text is drawn with (unhinted, so that layout and drawing agree at any scale).
    const cairo_font_options_t* options() const { return _options.get(); }

    // The family a request resolves to (for tests and tools).
    std::string resolvedFamily(const std::string& family, uint16_t weight);

    // A layout to lay a run out into: a spare one (with the storage of the run it held) or a new one.
    // New ones are made a few at a time, the rest kept as spares.
    std::shared_ptr<TextLayout> newLayout();
    // Keeps `layout`, which a run no longer needs, as a spare when nothing else holds it and the spares
    // have room; its masks become spare masks. `layout` is empty afterwards either way.
    void keepSpareLayout(std::shared_ptr<TextLayout>&& layout);

    // Gives back the storage kept for drawing masks (and spare masks and layouts); the next mask or
    // layout makes it again.
    void releaseMaskStorage();

    size_t spareLayoutCount() const { return _spareLayouts.size(); }

    // What the spare masks' surfaces hold together (for tests of its bound).
    size_t spareMaskBytes() const { return _spareMaskBytes; }
    size_t spareMaskCount() const { return _spareMasks.size(); }
    // Spare masks are kept up to this many, of at most spareMaskBudget bytes together; the newest
    // stay.
    static constexpr size_t maxSpareMasks = 96;
    static constexpr size_t spareMaskBudget = size_t{1} << 20;

    // How many layouts have been made (for tests of the callers' caching).
    size_t layoutCount() const { return _layouts; }

private:
    struct MaskScratch;
    struct Face {
        CairoFontFace face;
        std::string family;
    };

    const Face& face(const std::string& family, uint16_t weight);
    cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, float size);
    // The scaled font `run` is laid out with, its face in `fontFace` when given; null (and the face
    // untouched) when the run's size is not a usable one.
    cairo_scaled_font_t* runFont(const model::TextRun& run, cairo_font_face_t** fontFace);
    // The layout's glyph outlines in its local units, owned by the caller (layout with a face only).
    cairo_path_t* glyphPath(const TextLayout& layout);
    // A mask whose surface is at least width x height and not far larger, cleared: a spare one or
    // `dropped` (the mask a layout's ring drops) when nothing else holds them; else null.
    std::shared_ptr<GlyphMask> reusableMask(std::shared_ptr<GlyphMask>* dropped, int32_t width,
                                            int32_t height);
    // True when `layout` holds the storage of the longest run laid out so far.
    bool hasRoom(const TextLayout& layout) const;
    // A new mask for width x height pixels, made with a batch of spares when they have room.
    std::shared_ptr<GlyphMask> newMasks(int32_t width, int32_t height);
    // Keeps `mask` as a spare when nothing else holds it, the oldest spares giving way to it.
    void keepSpare(std::shared_ptr<GlyphMask>& mask);
    // Empties `out` of glyphs and outlines, keeping their storage; its masks become spares.
    void empty(TextLayout& out);
    // Fills `layout`'s outlines under `m` into `mask`'s cleared pixels.
    void fillMask(const TextLayout& layout, const cairo_matrix_t& m, GlyphMask& mask);

    std::map<std::pair<std::string, uint16_t>, Face> _faces;
    std::map<std::pair<cairo_font_face_t*, float>, CairoScaledFont> _scaled;
    CairoFontOptions _options;
    CairoSurface _scratchSurface;
    CairoContext _scratch;
    std::unique_ptr<MaskScratch> _maskScratch;
    // Masks of runs laid out again (a reused word given a new text), which nothing else held: a new
    // mask of any run is drawn in one of these when one is large enough.
    std::vector<std::shared_ptr<GlyphMask>> _spareMasks;
    size_t _spareMaskBytes = 0;
    // The most lanes a mask has been drawn in: the room new masks' lanes are made with.
    size_t _laneRoom = 0;
    // Layouts of runs that stopped showing (a kill word over a fallen zombie), with their glyph and
    // outline storage: a run shown for the first time is laid out in one of these.
    std::vector<std::shared_ptr<TextLayout>> _spareLayouts;
    // The longest text and glyph outlines laid out since the storage was last given back, up to a
    // bound: the room a new layout is made with.
    size_t _roomTextBytes = 0;
    size_t _roomOutlineData = 0;
    size_t _layouts = 0;
};

} // namespace orvo::render
