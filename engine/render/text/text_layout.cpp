#include "render/text/text_layout.hpp"

#include "render/raster/device_outline.hpp"
#include "render/raster/flatten.hpp"
#include "render/raster/scan_converter.hpp"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <strings.h>

// fontconfig 2.14 loses a block while parsing its configuration files (in FcInitLoadConfigAndFonts,
// once per process). Any build with LeakSanitizer that draws text would report it, so the
// suppression travels with the code that first calls into fontconfig. fontconfig is built without
// frame pointers, so the leak's stack ends inside the library and only its name can be matched.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace orvo::render {

namespace {

constexpr const char* comicFamily = "Comic Neue";
constexpr const char* sansFamily = "sans-serif";
// Masks per layout, and the largest mask side; larger text is drawn glyph by glyph.
constexpr size_t masksPerLayout = 4;
constexpr double maxMaskSide = 2048;

// A new mask's surface has this much room to spare, so that a run that grows a little as it animates
// is drawn over again in the same surface; a surface of more than maskSlack times the pixels a mask
// needs is not reused for it.
int32_t roomyWidth(int32_t width) {
    return (width + width / 8 + 15) & ~15;
}
int32_t roomyHeight(int32_t height) {
    return (height + height / 8 + 7) & ~7;
}
constexpr int64_t maskSlack = 8;
// Masks no layout holds any more, kept for any run's next new mask: at most FontLibrary::maxSpareMasks,
// of at most this many bytes together (the spares outlive the level that made them until the renderer
// next gives its idle storage back, so a level's largest words must not be kept in numbers).
constexpr size_t maxSpareMaskBytes = FontLibrary::spareMaskBudget;
// Masks made together when no mask has room for a new one (FontLibrary::newMasks), as long as they
// take at most three quarters of the spares' bytes.
constexpr size_t maskBatch = 64;
// Spare layouts: about as many words as a fight shows at once. Each holds the glyph outlines of a
// word, a few kilobytes.
constexpr size_t maxSpareLayouts = 16;
// A fight's first words come faster than words fade. With no spare left, layouts are made a batch
// at a time, each with half as much room again as the longest run laid out so far (within a
// bound): the words after a batch's first are then laid out without allocating.
constexpr size_t layoutBatch = maxSpareLayouts;
constexpr size_t maxRoomTextBytes = 64;
constexpr size_t maxRoomOutlineData = 4096; // path elements of 16 bytes

// True when `mask`'s surface holds width x height pixels and is not far larger.
bool fitsIn(const GlyphMask& mask, int32_t width, int32_t height) {
    cairo_surface_t* pixels = mask.surface.get();
    const int32_t roomX = cairo_image_surface_get_width(pixels);
    const int32_t roomY = cairo_image_surface_get_height(pixels);
    return roomX >= width && roomY >= height && int64_t{roomX} * roomY <= maskSlack * width * height;
}

size_t surfaceBytes(const GlyphMask& mask) {
    cairo_surface_t* pixels = mask.surface.get();
    return static_cast<size_t>(cairo_image_surface_get_stride(pixels)) *
           static_cast<size_t>(cairo_image_surface_get_height(pixels));
}

// The best installed match for `family` at `weight`; null when the installed face is another
// family (fontconfig substitutes silently), unless any face will do.
FcPatternOwned match(const char* family, uint16_t weight, bool anyFamily) {
    const FcPatternOwned pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(pattern.get(), FC_WEIGHT,
                       FcWeightFromOpenTypeDouble(std::clamp<double>(weight, 1, 1000)));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternOwned found(FcFontMatch(nullptr, pattern.get(), &result));
    if (found == nullptr) {
        return nullptr;
    }
    FcChar8* foundFamily = nullptr;
    if (!anyFamily && (FcPatternGetString(found.get(), FC_FAMILY, 0, &foundFamily) != FcResultMatch ||
                       strcasecmp(reinterpret_cast<const char*>(foundFamily), family) != 0)) {
        return nullptr;
    }
    return found;
}

std::string familyOf(FcPattern* pattern) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch) {
        return {};
    }
    return reinterpret_cast<const char*>(family);
}

void appendCairoPath(const cairo_path_t* path, double dx, double dy, PathGeometry& out) {
    // The same elements: grown once, with room for a longer text laid out in the same layout later.
    const size_t needed = out.dataCount() + static_cast<size_t>(path->num_data);
    if (out.capacityBytes() < needed * sizeof(cairo_path_data_t)) {
        out.reserve(needed + needed / 2);
    }
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            out.moveTo(d[1].point.x + dx, d[1].point.y + dy);
            break;
        case CAIRO_PATH_LINE_TO:
            out.lineTo(d[1].point.x + dx, d[1].point.y + dy);
            break;
        case CAIRO_PATH_CURVE_TO:
            out.cubicTo(d[1].point.x + dx, d[1].point.y + dy, d[2].point.x + dx, d[2].point.y + dy,
                        d[3].point.x + dx, d[3].point.y + dy);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            out.close();
            break;
        }
    }
}

} // namespace

FontLibrary::FontLibrary()
    : _options(cairo_font_options_create()),
      // Unbounded: Cairo leaves out of a glyph path the glyphs that lie far outside its surface's
      // extents, which for a bounded surface cut a long run to the glyphs near the origin.
      _scratchSurface(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr)),
      _scratch(cairo_create(_scratchSurface.get())) {
    cairo_font_options_set_hint_style(_options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(_options.get(), CAIRO_HINT_METRICS_OFF);
    _spareMasks.reserve(maxSpareMasks);
    _spareLayouts.reserve(maxSpareLayouts);
}

FontLibrary::~FontLibrary() = default;

// What filling a mask keeps from one mask to the next.
struct FontLibrary::MaskScratch {
    Polylines flat;
    OutlineArena arena;
    ScanConverter scan;
};

void FontLibrary::releaseMaskStorage() {
    _maskScratch.reset();
    _spareMasks.clear();
    _spareMaskBytes = 0;
    _spareLayouts.clear();
    _roomTextBytes = _roomOutlineData = 0; // the runs to come are another scene's
}

std::shared_ptr<TextLayout> FontLibrary::newLayout() {
    // A spare with less room than the longest run so far (a menu's letter, when a level's words come)
    // would grow for the next word anyway: it goes, and a batch with room takes its place.
    while (!_spareLayouts.empty() && !hasRoom(*_spareLayouts.back())) {
        _spareLayouts.pop_back();
    }
    if (_spareLayouts.empty()) {
        const auto made = [this] {
            auto layout = std::make_shared<TextLayout>();
            layout->glyphs.reserve(std::min(_roomTextBytes + _roomTextBytes / 2, maxRoomTextBytes));
            layout->glyphOutlines.reserve(
                std::min(_roomOutlineData + _roomOutlineData / 2, maxRoomOutlineData));
            layout->masks.reserve(masksPerLayout); // its first mask may be a spare
            return layout;
        };
        while (_spareLayouts.size() + 1 < layoutBatch) {
            _spareLayouts.push_back(made());
        }
        return made();
    }
    std::shared_ptr<TextLayout> layout = std::move(_spareLayouts.back());
    _spareLayouts.pop_back();
    return layout;
}

bool FontLibrary::hasRoom(const TextLayout& layout) const {
    return layout.glyphs.capacity() >= _roomTextBytes &&
           layout.glyphOutlines.capacityBytes() >= _roomOutlineData * sizeof(cairo_path_data_t);
}

void FontLibrary::keepSpareLayout(std::shared_ptr<TextLayout>&& layout) {
    std::shared_ptr<TextLayout> held = std::move(layout);
    if (held == nullptr || held.use_count() != 1 || _spareLayouts.size() >= maxSpareLayouts) {
        return;
    }
    empty(*held);
    held->setFace(nullptr);
    _spareLayouts.push_back(std::move(held));
}

// The newest spares are kept: the oldest are those that no run has fitted since (a menu's title, say),
// and give way.
void FontLibrary::keepSpare(std::shared_ptr<GlyphMask>& mask) {
    if (mask == nullptr || mask.use_count() != 1) {
        return;
    }
    const size_t bytes = surfaceBytes(*mask);
    if (bytes > maxSpareMaskBytes) {
        return;
    }
    size_t oldest = 0;
    while (_spareMasks.size() - oldest >= maxSpareMasks || _spareMaskBytes + bytes > maxSpareMaskBytes) {
        _spareMaskBytes -= surfaceBytes(*_spareMasks[oldest++]);
    }
    _spareMasks.erase(_spareMasks.begin(), _spareMasks.begin() + static_cast<ptrdiff_t>(oldest));
    _spareMaskBytes += bytes;
    _spareMasks.push_back(std::move(mask));
}

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

const FontLibrary::Face& FontLibrary::face(const std::string& family, uint16_t weight) {
    const auto key = std::make_pair(family, weight);
    auto found = _faces.find(key);
    if (found != _faces.end()) {
        return found->second;
    }
    FcPatternOwned pattern = match(family.c_str(), weight, false);
    if (pattern == nullptr) {
        pattern = match(comicFamily, weight, false);
    }
    if (pattern == nullptr) {
        pattern = match(sansFamily, weight, true);
    }
    Face face;
    if (pattern != nullptr) {
        face.family = familyOf(pattern.get());
        face.face.reset(cairo_ft_font_face_create_for_pattern(pattern.get()));
    } else {
        // No font at all: Cairo's built-in toy face still draws something legible.
        face.family = "toy";
        face.face.reset(
            cairo_toy_font_face_create(sansFamily, CAIRO_FONT_SLANT_NORMAL,
                                       weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL));
    }
    return _faces.emplace(key, std::move(face)).first->second;
}

std::string FontLibrary::resolvedFamily(const std::string& family, uint16_t weight) {
    return face(family, weight).family;
}

cairo_scaled_font_t* FontLibrary::scaledFont(cairo_font_face_t* fontFace, float size) {
    const auto key = std::make_pair(fontFace, size);
    auto found = _scaled.find(key);
    if (found != _scaled.end()) {
        return found->second.get();
    }
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_scaled_font_t* font = cairo_scaled_font_create(fontFace, &fontMatrix, &ctm, _options.get());
    _scaled.emplace(key, CairoScaledFont(font));
    return font;
}

void TextLayout::setFace(cairo_font_face_t* newFace) {
    if (newFace != nullptr) {
        cairo_font_face_reference(newFace);
    }
    if (face != nullptr) {
        cairo_font_face_destroy(face);
    }
    face = newFace;
}

void FontLibrary::empty(TextLayout& out) {
    out.glyphs.clear();
    for (std::shared_ptr<GlyphMask>& mask : out.masks) {
        keepSpare(mask);
    }
    out.masks.clear();
    out.nextMask = 0;
    out.lastKey.reset();
    out.glyphOutlines.clear();
    out.glyphOutlinesMade = false;
    out.bounds = Bounds{};
}

cairo_scaled_font_t* FontLibrary::runFont(const model::TextRun& run, cairo_font_face_t** fontFace) {
    if (!(run.size > 0 && run.size <= maxFontPixels)) { // drawn as no text, as a run of no size is
        return nullptr;
    }
    cairo_font_face_t* resolved = face(run.fontFamily, run.weight).face.get();
    if (fontFace != nullptr) {
        *fontFace = resolved;
    }
    return scaledFont(resolved, run.size);
}

void FontLibrary::prepare(const model::TextRun& run) {
    runFont(run, nullptr);
}

void FontLibrary::layout(const model::TextRun& run, std::string_view text, TextLayout& out) {
    empty(out);
    ++_layouts;
    cairo_font_face_t* fontFace = nullptr;
    cairo_scaled_font_t* font = runFont(run, &fontFace);
    if (font == nullptr || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    out.setFace(fontFace);
    out.size = run.size;
    cairo_font_extents_t metrics;
    cairo_scaled_font_extents(font, &metrics);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const double lineHeight = metrics.height;
    const double blockHeight = metrics.ascent + metrics.descent + lineHeight * static_cast<double>(lines - 1);
    double baseline = run.boxY + (run.boxHeight - blockHeight) / 2 + metrics.ascent;
    // At most a glyph a byte: grown once, with room for a longer text laid out here later.
    _roomTextBytes = std::clamp(text.size(), _roomTextBytes, maxRoomTextBytes);
    if (out.glyphs.capacity() < text.size()) {
        out.glyphs.reserve(text.size() + text.size() / 2);
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (!line.empty() &&
            cairo_scaled_font_text_to_glyphs(font, 0, 0, line.data(), static_cast<int>(line.size()), &glyphs,
                                             &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
            double x = run.boxX;
            if (run.align == model::TextAlign::center) {
                x += (run.boxWidth - extents.x_advance) / 2;
            } else if (run.align == model::TextAlign::right) {
                x += run.boxWidth - extents.x_advance;
            }
            for (int i = 0; i < count; ++i) {
                out.glyphs.push_back(cairo_glyph_t{glyphs[i].index, glyphs[i].x + x, glyphs[i].y + baseline});
            }
            if (extents.width > 0 && extents.height > 0) {
                out.bounds.add(x + extents.x_bearing, baseline + extents.y_bearing);
                out.bounds.add(x + extents.x_bearing + extents.width,
                               baseline + extents.y_bearing + extents.height);
            }
        }
        cairo_glyph_free(glyphs);
        baseline += lineHeight;
        start = end + 1;
    }
}

void GlyphMask::reserveLanes(size_t count) const {
    if (lanes.size() < count) {
        lanes.resize(count);
        FontLibrary::shared().sawLanes(count);
    }
}

cairo_surface_t* GlyphMask::lane(size_t index) const {
    assert(index < lanes.size());
    if (lanes[index] == nullptr) {
        cairo_surface_t* pixels = surface.get();
        lanes[index].reset(cairo_image_surface_create_for_data(
            cairo_image_surface_get_data(pixels), CAIRO_FORMAT_A8, cairo_image_surface_get_width(pixels),
            cairo_image_surface_get_height(pixels), cairo_image_surface_get_stride(pixels)));
    }
    return lanes[index].get();
}

const std::shared_ptr<GlyphMask>* TextLayout::cachedMask(const GlyphMask::Key& key) const {
    for (const std::shared_ptr<GlyphMask>& mask : masks) {
        if (mask != nullptr && mask->key == key) {
            return &mask;
        }
    }
    return nullptr;
}

bool TextLayout::heldStill(const GlyphMask::Key& key) const {
    const bool same = lastKey.has_value() && *lastKey == key;
    lastKey = key;
    return same;
}

std::shared_ptr<const GlyphMask> FontLibrary::mask(const TextLayout& layout, const GlyphMask::Key& key) {
    if (const std::shared_ptr<GlyphMask>* cached = layout.cachedMask(key); cached != nullptr) {
        return *cached;
    }
    if (layout.face == nullptr || layout.glyphs.empty() || layout.bounds.empty()) {
        return nullptr;
    }
    cairo_matrix_t m;
    cairo_matrix_init(&m, key.xx, key.yx, key.xy, key.yy, key.phaseX / 4.0, key.phaseY / 4.0);
    Bounds device;
    const double xs[2] = {layout.bounds.minX, layout.bounds.maxX};
    const double ys[2] = {layout.bounds.minY, layout.bounds.maxY};
    for (double x : xs) {
        for (double y : ys) {
            double px = x, py = y;
            cairo_matrix_transform_point(&m, &px, &py);
            device.add(px, py);
        }
    }
    if (device.empty() || device.maxX - device.minX > maxMaskSide ||
        device.maxY - device.minY > maxMaskSide) {
        return nullptr;
    }
    const int32_t originX = static_cast<int32_t>(std::floor(device.minX)) - 2;
    const int32_t originY = static_cast<int32_t>(std::floor(device.minY)) - 2;
    const int width = static_cast<int>(std::ceil(device.maxX)) + 2 - originX;
    const int height = static_cast<int>(std::ceil(device.maxY)) + 2 - originY;
    // The mask the ring drops next, or a spare one, is drawn over again: an animated run, or a word
    // given a new text, then makes no allocation per frame. (A mask of the ring is not taken before
    // the ring is full: a word back at a transform it rested at is drawn from that mask.)
    std::shared_ptr<GlyphMask> mask = reusableMask(
        layout.masks.size() == masksPerLayout ? &layout.masks[layout.nextMask] : nullptr, width, height);
    if (mask == nullptr) {
        mask = newMasks(width, height);
    }
    mask->key = key;
    mask->originX = originX;
    mask->originY = originY;
    mask->width = width;
    mask->height = height;
    cairo_matrix_t toMask = m;
    toMask.x0 -= originX;
    toMask.y0 -= originY;
    fillMask(layout, toMask, *mask);
    cairo_surface_mark_dirty(mask->surface.get());
    cairo_surface_flush(mask->surface.get());
    if (layout.masks.size() < masksPerLayout) {
        // The ring's room is made with the layout (and kept when it is laid out again), not a mask at
        // a time over the frames that follow.
        layout.masks.reserve(masksPerLayout);
        layout.masks.push_back(mask);
    } else {
        // A dropped mask too small for this one (a word growing as it animates) is kept for
        // another run rather than freed.
        std::shared_ptr<GlyphMask>& dropped = layout.masks[layout.nextMask];
        if (dropped != mask) {
            keepSpare(dropped);
        }
        dropped = mask;
        layout.nextMask = (layout.nextMask + 1) % masksPerLayout;
    }
    return mask;
}

// Masks are made a batch at a time: a fight's words come to rest faster than words fade (whose masks
// become spares), and are about the same size. The first of a batch is returned, the others are kept
// as spares, each with room for a run half as long again (and a quarter higher); every one has room
// for as many lanes as masks have been drawn in.
std::shared_ptr<GlyphMask> FontLibrary::newMasks(int32_t width, int32_t height) {
    const auto make = [this](int32_t w, int32_t h) {
        auto mask = std::make_shared<GlyphMask>();
        mask->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, roomyWidth(w), roomyHeight(h)));
        mask->lanes.reserve(_laneRoom);
        return mask;
    };
    const int32_t spareWidth = width + width / 2, spareHeight = height + height / 4;
    const int spareStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, roomyWidth(spareWidth));
    const size_t spareBytes =
        static_cast<size_t>(spareStride) * static_cast<size_t>(roomyHeight(spareHeight));
    if (spareBytes * (maskBatch - 1) <= maxSpareMaskBytes / 4 * 3) {
        for (size_t i = 1; i < maskBatch; ++i) {
            std::shared_ptr<GlyphMask> spare = make(spareWidth, spareHeight);
            keepSpare(spare);
        }
    }
    return make(width, height);
}

std::shared_ptr<GlyphMask> FontLibrary::reusableMask(std::shared_ptr<GlyphMask>* dropped, int32_t width,
                                                     int32_t height) {
    const auto fits = [width, height](const std::shared_ptr<GlyphMask>& mask) {
        return mask.use_count() == 1 && fitsIn(*mask, width, height);
    };
    std::shared_ptr<GlyphMask> mask;
    if (dropped != nullptr && fits(*dropped)) {
        mask = *dropped;
    } else if (auto spare = std::find_if(_spareMasks.rbegin(), _spareMasks.rend(), fits);
               spare != _spareMasks.rend()) {
        // The newest that fits: the last run laid out again is likeliest the size of the next.
        _spareMaskBytes -= surfaceBytes(**spare);
        mask = std::move(*spare);
        _spareMasks.erase(std::next(spare).base()); // the others keep their age order
    } else {
        return nullptr;
    }
    cairo_surface_t* pixels = mask->surface.get();
    cairo_surface_flush(pixels);
    std::memset(cairo_image_surface_get_data(pixels), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(pixels)) *
                    static_cast<size_t>(cairo_image_surface_get_height(pixels)));
    return mask;
}

// The glyphs' outlines are filled by the raster core's scan converter: no Cairo context, path or
// polygon per mask. Glyphs shown through Cairo under the transform would make Cairo a font per
// transform, and an animated run makes a new transform every frame: Cairo keeps hundreds of such fonts
// and their glyph images after their use, churning megabytes that a long session scatters over the
// heap.
const PathGeometry& FontLibrary::glyphOutlines(const TextLayout& layout) {
    if (!layout.glyphOutlinesMade) {
        outline(layout, layout.glyphOutlines);
        layout.glyphOutlinesMade = true;
        _roomOutlineData = std::clamp(layout.glyphOutlines.dataCount(), _roomOutlineData, maxRoomOutlineData);
    }
    return layout.glyphOutlines;
}

void FontLibrary::fillMask(const TextLayout& layout, const cairo_matrix_t& m, GlyphMask& mask) {
    const PathGeometry& outlines = glyphOutlines(layout);
    if (_maskScratch == nullptr) {
        // With room for a word's outlines made at once: the first masks are a menu's letters, and
        // the first of a fight's words would grow it.
        _maskScratch = std::make_unique<MaskScratch>();
        _maskScratch->arena.reserveScratch(Polylines::pointsAtFirst, Polylines::contoursAtFirst);
    }
    MaskScratch& scratch = *_maskScratch;
    cairo_surface_t* pixels = mask.surface.get();
    uint8_t* data = cairo_image_surface_get_data(pixels);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(pixels));
    scratch.arena.clear();
    if (flatten(outlines, &m, glyphTolerance, nullptr, scratch.flat)) {
        const OutlineRef ref =
            appendOutline(scratch.flat, nullptr, false, mask.width, mask.height, scratch.arena);
        if (ref.status == OutlineRef::Status::ready) {
            scratch.scan.fill(ref.view(scratch.arena), ref.box,
                              data + static_cast<ptrdiff_t>(ref.box.y0) * stride + ref.box.x0, stride);
            return;
        }
        if (ref.status == OutlineRef::Status::empty) {
            return;
        }
    }
    // More points than one FreeType outline holds (or a point that is not finite, which Cairo
    // leaves out): Cairo fills it.
    const CairoContext cr(cairo_create(pixels));
    cairo_transform(cr.get(), &m);
    cairo_new_path(cr.get());
    const cairo_path_t path = outlines.view();
    cairo_append_path(cr.get(), &path);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr.get());
    cairo_surface_flush(pixels);
}

cairo_path_t* FontLibrary::glyphPath(const TextLayout& layout) {
    cairo_t* scratch = _scratch.get();
    cairo_set_scaled_font(scratch, scaledFont(layout.face, static_cast<float>(layout.size)));
    cairo_new_path(scratch);
    cairo_glyph_path(scratch, layout.glyphs.data(), static_cast<int>(layout.glyphs.size()));
    cairo_path_t* path = cairo_copy_path(scratch);
    cairo_new_path(scratch);
    return path;
}

void FontLibrary::outline(const TextLayout& layout, PathGeometry& out) {
    out.clear();
    if (layout.face == nullptr || layout.glyphs.empty()) {
        return;
    }
    const CairoPath path(glyphPath(layout));
    appendCairoPath(path.get(), 0, 0, out);
}

} // namespace orvo::render
