#include "artboard_models.hpp"
#include "render/artboard/artboard_painter.hpp"
#include "render/text/text_layout.hpp"
#include "test_canvas.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvo::render {
namespace {

using namespace testing;

class ArtboardPainterTest : public ::testing::Test {
protected:
    // Draws `artboard` at (atX, atY) into a fresh canvas. Each instance keeps its own cache, and is
    // kept alive so that no later instance reuses its address.
    TestCanvas draw(const std::shared_ptr<runtime::ArtboardInstance>& artboard, int32_t width, int32_t height,
                    double atX = 0, double atY = 0) {
        std::unique_ptr<ArtboardDrawCache>& cache = _caches[artboard.get()];
        if (cache == nullptr) {
            cache = std::make_unique<ArtboardDrawCache>();
            _kept.push_back(artboard);
        }
        TestCanvas canvas(width, height);
        _renderer.beginFrame(canvas.target(), false, 0);
        cairo_matrix_t at;
        cairo_matrix_init_translate(&at, atX, atY);
        _renderer.transform(at);
        _painter.draw(_renderer, *artboard, *cache);
        _renderer.endFrame();
        return canvas;
    }

    Renderer _renderer;
    ArtboardPainter _painter{FontLibrary::shared()};
    std::map<const runtime::ArtboardInstance*, std::unique_ptr<ArtboardDrawCache>> _caches;
    std::vector<std::shared_ptr<runtime::ArtboardInstance>> _kept;
};

TEST_F(ArtboardPainterTest, FrameOriginMovesTheDrawing) {
    auto artboard = instance(100, 80, {rectNode(10, 10, 20, 20, 0xFFFF0000)}, 0.5f, 0.5f);
    TestCanvas framed = draw(artboard, 200, 200, 100, 100);
    EXPECT_EQ(framed.pixel(120, 120), 0xFFFF0000u);
    EXPECT_EQ(framed.pixel(70, 80), 0u);
    artboard->setFrameOrigin(false); // the origin (50, 40) now sits at (0, 0)
    TestCanvas centred = draw(artboard, 200, 200, 100, 100);
    EXPECT_EQ(centred.pixel(70, 80), 0xFFFF0000u);
    EXPECT_EQ(centred.pixel(120, 120), 0u);
}

TEST_F(ArtboardPainterTest, ClipCutsAtTheFrame) {
    const std::vector<model::Node> nodes{rectNode(80, 10, 60, 20, 0xFF0000FF)};
    auto clipped = instance(100, 50, nodes);
    auto open = instance(100, 50, nodes, 0, 0, false);
    TestCanvas a = draw(clipped, 160, 60);
    EXPECT_EQ(a.pixel(95, 20), 0xFF0000FFu);
    EXPECT_EQ(a.pixel(110, 20), 0u);
    TestCanvas b = draw(open, 160, 60);
    EXPECT_EQ(b.pixel(110, 20), 0xFF0000FFu);
}

TEST_F(ArtboardPainterTest, OpacityMultipliesAndHiddenGroupsHide) {
    model::Node faded = groupNode();
    faded.opacity = 0.5f;
    model::Node hidden = groupNode();
    hidden.visible = false;
    auto artboard = instance(
        100, 40,
        {faded, rectNode(0, 0, 40, 40, 0xFF00FF00, 0), hidden, rectNode(50, 0, 40, 40, 0xFF00FF00, 2)});
    TestCanvas canvas = draw(artboard, 100, 40);
    EXPECT_NEAR(canvas.alpha(20, 20), 128.0, 1.0);
    EXPECT_EQ(canvas.alpha(70, 20), 0u);
}

TEST_F(ArtboardPainterTest, GradientsAndStrokesUseTheirPaints) {
    model::Node node = rectNode(0, 0, 100, 20, 0);
    model::Paint& gradient = node.fills[0].paint;
    gradient.kind = model::PaintKind::linearGradient;
    gradient.start = {0, 0};
    gradient.end = {100, 0};
    gradient.stops = {{0, 0xFFFF0000}, {1, 0xFF0000FF}};
    model::Stroke stroke;
    stroke.paint.color = 0xFF000000;
    stroke.thickness = 6;
    model::Node outlined = rectNode(20, 30, 60, 20, 0xFFFFFFFF);
    outlined.strokes.push_back(stroke);
    auto artboard = instance(100, 60, {node, outlined});
    TestCanvas canvas = draw(artboard, 100, 60);
    const Straight left = canvas.straight(2, 10), right = canvas.straight(97, 10);
    EXPECT_GT(left.red, 0.9);
    EXPECT_LT(left.blue, 0.1);
    EXPECT_GT(right.blue, 0.9);
    EXPECT_LT(right.red, 0.1);
    EXPECT_EQ(canvas.pixel(50, 40), 0xFFFFFFFFu); // fill inside
    EXPECT_EQ(canvas.pixel(50, 31), 0xFF000000u); // stroke over the edge, inside half
    EXPECT_EQ(canvas.pixel(50, 28), 0xFF000000u); // and outside half
}

// Ink (alpha) inside and outside a box.
struct Ink {
    uint64_t inside = 0, outside = 0;
    double centreX = 0;
};

Ink inkOf(const TestCanvas& canvas, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
          int32_t y1) {
    Ink ink;
    double weighted = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t a = canvas.alpha(x, y);
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? ink.inside : ink.outside) += a;
            weighted += static_cast<double>(a) * x;
        }
    }
    ink.centreX = ink.inside + ink.outside > 0 ? weighted / static_cast<double>(ink.inside + ink.outside) : 0;
    return ink;
}

TEST_F(ArtboardPainterTest, TextPutsInkInsideItsBoxAligned) {
    struct Case {
        model::TextAlign align;
        double minCentre, maxCentre;
    };
    const Case cases[] = {
        {model::TextAlign::left, 20, 80},
        {model::TextAlign::center, 90, 110},
        {model::TextAlign::right, 120, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "align " << static_cast<int>(c.align));
        auto artboard = instance(200, 100, {textNode("word", "BLAM", 30, c.align, 10, 20, 180, 60)});
        TestCanvas canvas = draw(artboard, 200, 100);
        const Ink ink = inkOf(canvas, 200, 100, 10, 20, 190, 80);
        EXPECT_GT(ink.inside, 255u * 300); // a few hundred pixels of glyphs
        EXPECT_EQ(ink.outside, 0u);
        EXPECT_GT(ink.centreX, c.minCentre);
        EXPECT_LT(ink.centreX, c.maxCentre);
    }
}

// Every glyph of a long run is drawn, however far it lies from the node's origin (here the box and
// the run start 600 units right of it): the first and the last glyphs' columns both have ink.
TEST_F(ArtboardPainterTest, EveryGlyphOfALongRunFarFromItsOriginIsDrawn) {
    const std::string text = "0123456789abcdefghij0123456789ABCDEFGHIJ0123456789";
    auto artboard = instance(1400, 60, {textNode("long", text, 30, model::TextAlign::left, 600, 0, 800, 60)});
    TestCanvas canvas = draw(artboard, 1400, 60);
    const Ink firstGlyph = inkOf(canvas, 1400, 60, 600, 0, 625, 60);
    EXPECT_GT(firstGlyph.inside, 255u * 20);
    int32_t right = 0; // the rightmost column with ink
    for (int32_t x = 0; x < 1400; ++x) {
        for (int32_t y = 0; y < 60; ++y) {
            right = canvas.alpha(x, y) > 128 ? x : right;
        }
    }
    EXPECT_GT(right, 600 + 30 * 25); // fifty glyphs of about half an em each
}

TEST_F(ArtboardPainterTest, TextOutlineIsDrawnUnderTheFill) {
    model::Node plain = textNode("word", "O", 60, model::TextAlign::center, 0, 0, 100, 100);
    model::Node outlined = plain;
    outlined.textRun.hasOutline = true;
    outlined.textRun.outlineColor = 0xFFFF0000;
    outlined.textRun.outlineThickness = 8;
    TestCanvas a = draw(instance(100, 100, {plain}), 100, 100);
    TestCanvas b = draw(instance(100, 100, {outlined}), 100, 100);
    const Ink inkA = inkOf(a, 100, 100, 0, 0, 100, 100), inkB = inkOf(b, 100, 100, 0, 0, 100, 100);
    EXPECT_GT(inkB.inside, inkA.inside + 255u * 100); // the outline adds ink around the glyph
    // Where the plain glyph is solid, the outlined one still shows the fill colour (black).
    int solid = 0;
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            if (a.pixel(x, y) == 0xFF000000u) {
                ++solid;
                EXPECT_EQ(b.pixel(x, y), 0xFF000000u) << x << "," << y;
            }
        }
    }
    EXPECT_GT(solid, 50);
}

TEST_F(ArtboardPainterTest, TextIsLaidOutAgainOnlyWhenItChanges) {
    auto artboard =
        instance(200, 100, {textNode("word", "ONE", 30, model::TextAlign::center, 0, 0, 200, 100)});
    const size_t before = FontLibrary::shared().layoutCount();
    draw(artboard, 200, 100);
    draw(artboard, 200, 100);
    EXPECT_EQ(FontLibrary::shared().layoutCount(), before + 1);
    artboard->setText("word", "ONE");
    draw(artboard, 200, 100);
    EXPECT_EQ(FontLibrary::shared().layoutCount(), before + 1);
    artboard->setText("word", "TWO");
    draw(artboard, 200, 100);
    EXPECT_EQ(FontLibrary::shared().layoutCount(), before + 2);
}

// A word that stops showing (the kill word over a fallen zombie) gives its layout to the spares after
// a second of draws hidden, and the next word shown is laid out in it, drawn as a new layout draws it.
TEST_F(ArtboardPainterTest, AWordHiddenForASecondLeavesItsLayoutToTheNextWord) {
    FontLibrary& fonts = FontLibrary::shared();
    fonts.releaseMaskStorage(); // no spares left by other tests
    model::Node word = textNode("word", "SPLAT!! x12", 30, model::TextAlign::center, 0, 0, 200, 100);
    word.textRun.hasOutline = true;
    word.textRun.outlineColor = 0xFF2A1433;
    word.textRun.outlineThickness = 4;
    auto fadingWord = [&] {
        auto artboard = instance(200, 100, {word});
        model::KeyedProperty opacity;
        opacity.node = 0;
        opacity.property = model::Property::opacity;
        model::Keyframe shown, gone;
        shown.value = 1;
        gone.time = 1;
        opacity.keyframes = {shown, gone};
        model::Animation fade;
        fade.duration = 1;
        fade.properties = {opacity};
        auto file = std::make_shared<model::File>(*artboard->file());
        file->artboards[0].animations.push_back(fade);
        return std::make_shared<runtime::ArtboardInstance>(file, 0);
    };
    model::Node next = word;
    next.textRun.text = "BYEEE!! x13";
    const TestCanvas fresh = draw(instance(200, 100, {next}), 200, 100);

    auto fallen = fadingWord();
    draw(fallen, 200, 100); // laid out
    // With no spare left, layouts are made a batch at a time: the rest of it waits as spares.
    const size_t spares = fonts.spareLayoutCount();
    EXPECT_GT(spares, 0u);
    fallen->pose().apply(0, 1.0f);
    fallen->commitPose();
    for (int i = 0; i < 59; ++i) {
        draw(fallen, 200, 100);
    }
    EXPECT_EQ(fonts.spareLayoutCount(), spares);
    draw(fallen, 200, 100);
    EXPECT_EQ(fonts.spareLayoutCount(), spares + 1);

    const TestCanvas reused = draw(instance(200, 100, {next}), 200, 100);
    EXPECT_EQ(fonts.spareLayoutCount(), spares);
    EXPECT_EQ(fresh.pixels(), reused.pixels());

    // Shown again, the fallen word is laid out again.
    fallen->pose().apply(0, 0.0f);
    fallen->commitPose();
    const size_t layouts = fonts.layoutCount();
    const TestCanvas again = draw(fallen, 200, 100);
    EXPECT_EQ(fonts.layoutCount(), layouts + 1);
    EXPECT_GT(inkOf(again, 200, 100, 0, 0, 200, 100).inside, 0u);
}

// Instances of one file share the outlines of its path shapes (no instance can change a path), and
// draw them exactly as an instance that builds its own.
TEST_F(ArtboardPainterTest, InstancesOfOneFileShareTheirPathOutlines) {
    model::Node triangle = rectNode(0, 0, 0, 0, 0xFF2040C0);
    triangle.geometry.kind = model::GeometryKind::path;
    triangle.geometry.path.verbs = {model::PathVerb::move, model::PathVerb::line, model::PathVerb::line,
                                    model::PathVerb::close};
    triangle.geometry.path.points = {{5, 5}, {70, 12}, {20, 55}};
    auto first = instance(80, 60, {triangle, rectNode(50, 30, 20, 20, 0xFFC02020)});
    auto second = std::make_shared<runtime::ArtboardInstance>(first->file(), 0);
    auto own = std::make_shared<runtime::ArtboardInstance>(first->file(), 0);
    auto outlines = std::make_shared<SharedOutlines>(*first->file());
    for (const auto& shared : {first, second}) {
        _caches[shared.get()] = std::make_unique<ArtboardDrawCache>();
        _caches[shared.get()]->shareOutlines(outlines);
        _kept.push_back(shared);
    }
    const TestCanvas a = draw(first, 80, 60), b = draw(second, 80, 60), c = draw(own, 80, 60);
    int inked = 0;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 80; ++x) {
            ASSERT_EQ(a.pixel(x, y), c.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(b.pixel(x, y), c.pixel(x, y)) << x << "," << y;
            inked += c.alpha(x, y) > 0;
        }
    }
    EXPECT_GT(inked, 1000);
    const model::Geometry& path = first->file()->artboards[0].nodes[0].geometry;
    EXPECT_EQ(outlines->outline(path).use_count(), 4); // the table, both caches and this one
    EXPECT_TRUE(outlines->belongTo(*first->file()));
}

TEST(TextMasks, ReusedAcrossWholePixelMovesAndSkippedWhenHuge) {
    FontLibrary& fonts = FontLibrary::shared();
    auto text = std::make_shared<TextLayout>();
    model::TextRun run;
    run.size = 20;
    fonts.layout(run, "PEW", *text);
    Renderer renderer;
    TestCanvas canvas(300, 100);
    renderer.beginFrame(canvas.target(), false, 0);
    PaintSnapshot ink;
    ink.alpha = 1;
    const cairo_matrix_t at[] = {{1, 0, 0, 1, 40.25, 50}, {1, 0, 0, 1, 140.25, 50}};
    renderer.drawText(text, ink, &at[0]);
    renderer.drawText(text, ink, &at[1]);
    EXPECT_EQ(text->masks.size(), 1u); // same linear part and phase: one mask
    renderer.endFrame();
    int inked = 0;
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            ASSERT_EQ(canvas.pixel(x, y), canvas.pixel(x + 100, y)) << x << "," << y;
            inked += canvas.alpha(x, y) > 0;
        }
    }
    EXPECT_GT(inked, 50);

    // Scaled past the largest mask, the run is drawn glyph by glyph, as Cairo draws it.
    TestCanvas big(200, 200), reference(200, 200);
    const cairo_matrix_t huge{100, 0, 0, 100, 1700, 400};
    renderer.beginFrame(big.target(), false, 0);
    renderer.drawText(text, ink, &huge);
    renderer.endFrame();
    EXPECT_EQ(text->masks.size(), 1u);
    const Surface target = reference.surface();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.pixels), CAIRO_FORMAT_ARGB32, 200, 200, 800);
    cairo_t* cr = cairo_create(surface);
    cairo_set_matrix(cr, &huge);
    cairo_set_font_options(cr, fonts.options());
    cairo_set_font_face(cr, text->face);
    cairo_set_font_size(cr, text->size);
    cairo_show_glyphs(cr, text->glyphs.data(), static_cast<int>(text->glyphs.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    int bigInk = 0, referenceInk = 0;
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            bigInk += big.alpha(x, y) > 128;
            referenceInk += reference.alpha(x, y) > 128;
        }
    }
    EXPECT_GT(referenceInk, 1000);
    EXPECT_NEAR(bigInk, referenceInk, referenceInk / 50);
}

// A run whose transform changes every frame (a word popping in) is filled from its glyph outlines and
// makes no mask; once it holds still for a frame it gets one, and the mask draws what the outlines
// drew.
TEST(TextMasks, AnAnimatedRunMakesNoMaskUntilItHoldsStill) {
    auto text = std::make_shared<TextLayout>();
    model::TextRun run;
    run.size = 20;
    FontLibrary::shared().layout(run, "SPLAT!", *text);
    Renderer renderer;
    TestCanvas canvas(200, 80);
    PaintSnapshot ink;
    ink.alpha = 1;
    const auto frame = [&](double scale) {
        const cairo_matrix_t at{scale, 0, 0, scale, 20.25, 50.5}; // a phase a mask keeps exactly
        renderer.beginFrame(canvas.target(), true, 0);
        renderer.drawText(text, ink, &at);
        renderer.endFrame();
        return std::vector<uint32_t>(canvas.pixels().begin(), canvas.pixels().end());
    };
    for (int i = 0; i < 5; ++i) {
        frame(1.0 + 0.1 * i);
    }
    EXPECT_TRUE(text->masks.empty());
    const std::vector<uint32_t> outlines = frame(1.5); // held still from here on
    EXPECT_TRUE(text->masks.empty());
    const std::vector<uint32_t> masked = frame(1.5);
    EXPECT_EQ(text->masks.size(), 1u);
    int inked = 0, worst = 0;
    for (size_t i = 0; i < masked.size(); ++i) {
        inked += masked[i] >> 24 > 0;
        worst = std::max(worst,
                         std::abs(static_cast<int>(masked[i] >> 24) - static_cast<int>(outlines[i] >> 24)));
    }
    EXPECT_GT(inked, 300);
    EXPECT_LE(worst, 4);
    frame(1.5);
    EXPECT_EQ(text->masks.size(), 1u); // drawn from the same mask
}

// A mask's pixels as a row-major copy of its width x height, and whether every pixel past those in
// its surface is zero.
std::vector<uint8_t> maskPixels(const GlyphMask& mask, bool& clearBeyond) {
    cairo_surface_t* surface = mask.surface.get();
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> pixels;
    clearBeyond = true;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const uint8_t v = data[y * stride + x];
            if (x < mask.width && y < mask.height) {
                pixels.push_back(v);
            } else {
                clearBeyond = clearBeyond && v == 0;
            }
        }
    }
    return pixels;
}

// An animated run (a new scale every frame) draws each new mask over the one its ring drops, when
// nothing else holds that one: the pixels must be those of a mask drawn afresh, and nothing may be
// left of the larger mask it replaces. The coverage is the glyph outlines' as Cairo fills them.
TEST(TextMasks, AnimatedRunRedrawsTheDroppedMaskInPlace) {
    FontLibrary& fonts = FontLibrary::shared();
    model::TextRun run;
    run.size = 24;
    TextLayout animated, fresh;
    fonts.layout(run, "BLAM!", animated);
    fonts.layout(run, "BLAM!", fresh);
    const auto key = [](double scale) { return GlyphMask::Key{scale, 0.1, -0.1, scale, 1, 2}; };
    std::vector<std::shared_ptr<const GlyphMask>> first;
    for (const double scale : {1.2, 1.21, 1.22, 1.23}) {
        first.push_back(fonts.mask(animated, key(scale)));
        ASSERT_NE(first.back(), nullptr) << scale;
    }
    const cairo_surface_t* largest = first[0]->surface.get();
    const cairo_surface_t* held = first[1]->surface.get();
    first.clear(); // the ring alone holds them now, but for the one held below
    const std::shared_ptr<const GlyphMask> keep = fonts.mask(animated, key(1.21));

    const std::shared_ptr<const GlyphMask> smaller = fonts.mask(animated, key(1.15));
    EXPECT_EQ(smaller->surface.get(), largest) << "drawn over the dropped mask";
    const std::shared_ptr<const GlyphMask> next = fonts.mask(animated, key(1.16));
    EXPECT_NE(next->surface.get(), held) << "a mask still held elsewhere is not drawn over";

    for (const auto& [mask, scale] : {std::pair{smaller, 1.15}, std::pair{next, 1.16}}) {
        const std::shared_ptr<const GlyphMask> expected = fonts.mask(fresh, key(scale));
        EXPECT_EQ(mask->originX, expected->originX);
        EXPECT_EQ(mask->originY, expected->originY);
        bool clear = false, expectedClear = false;
        EXPECT_EQ(maskPixels(*mask, clear), maskPixels(*expected, expectedClear)) << scale;
        EXPECT_TRUE(clear) << scale;
    }

    // Against Cairo's fill of the same outlines under the same transform.
    PathGeometry outlines;
    fonts.outline(fresh, outlines);
    const GlyphMask& mask = *smaller;
    cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height);
    cairo_t* cr = cairo_create(reference);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1.15, 0.1, -0.1, 1.15, 0.25 - mask.originX, 0.5 - mask.originY);
    cairo_set_matrix(cr, &m);
    const cairo_path_t path = outlines.view();
    cairo_append_path(cr, &path);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(reference);
    bool clear = false;
    const std::vector<uint8_t> pixels = maskPixels(mask, clear);
    const uint8_t* data = cairo_image_surface_get_data(reference);
    const int stride = cairo_image_surface_get_stride(reference);
    int inked = 0, worst = 0;
    double total = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const int difference = std::abs(int{pixels[y * mask.width + x]} - int{data[y * stride + x]});
            worst = std::max(worst, difference);
            total += difference;
            inked += data[y * stride + x] > 128;
        }
    }
    cairo_surface_destroy(reference);
    EXPECT_GT(inked, 200);
    EXPECT_LT(total / (mask.width * mask.height), 1.0);
    EXPECT_LE(worst, 24);
}

// A run laid out again (a reused word given a new text) leaves its masks for any run's next mask,
// which is drawn as a fresh one would be.
TEST(TextMasks, ARunLaidOutAgainLeavesItsMasksForTheNext) {
    FontLibrary& fonts = FontLibrary::shared();
    fonts.releaseMaskStorage();
    model::TextRun run;
    run.size = 24;
    TextLayout word, next, fresh;
    fonts.layout(run, "SPLAT!", word);
    const GlyphMask::Key key{1.3, 0, 0, 1.3, 0, 0};
    const cairo_surface_t* left = fonts.mask(word, key)->surface.get();
    fonts.layout(run, "POW", word); // nothing else holds the old mask
    fonts.layout(run, "POW", next);
    fonts.layout(run, "POW", fresh);
    const std::shared_ptr<const GlyphMask> reused = fonts.mask(next, key);
    EXPECT_EQ(reused->surface.get(), left);
    fonts.releaseMaskStorage(); // no spare for the fresh one
    const std::shared_ptr<const GlyphMask> expected = fonts.mask(fresh, key);
    EXPECT_NE(expected->surface.get(), left);
    bool clear = false, expectedClear = false;
    EXPECT_EQ(maskPixels(*reused, clear), maskPixels(*expected, expectedClear));
    EXPECT_TRUE(clear);
}

// With no mask to draw a new one in, masks are made a batch at a time: the words that come to rest
// next, about the same size, take the batch's spares instead of making masks of their own.
TEST(TextMasks, NewMasksComeInABatchForTheWordsThatFollow) {
    FontLibrary& fonts = FontLibrary::shared();
    fonts.releaseMaskStorage();
    model::TextRun run;
    run.size = 24;
    const GlyphMask::Key key{1.3, 0, 0, 1.3, 0, 0};
    const std::vector<std::string> texts = {"SPLAT!", "KAPOW!!", "BAM!", "THWACK!", "ZOK!"};
    std::vector<TextLayout> words(texts.size());
    std::vector<std::shared_ptr<const GlyphMask>> shown;
    fonts.layout(run, texts[0], words[0]);
    shown.push_back(fonts.mask(words[0], key));
    const size_t spares = fonts.spareMaskCount();
    ASSERT_GT(spares, texts.size());
    for (size_t i = 1; i < texts.size(); ++i) {
        fonts.layout(run, texts[i], words[i]);
        shown.push_back(fonts.mask(words[i], key));
        EXPECT_EQ(fonts.spareMaskCount(), spares - i) << texts[i] << ": a mask of its own was made";
        EXPECT_GE(shown.back()->width, 1);
    }
    fonts.releaseMaskStorage();
    EXPECT_EQ(fonts.spareMaskCount(), 0u);
}

// Spares outlive the level that made them, so what they hold is bounded in bytes as well as count:
// runs of large words laid out again keep only as many of their masks as fit.
TEST(TextMasks, SparesStayWithinTheirByteBudget) {
    FontLibrary& fonts = FontLibrary::shared();
    fonts.releaseMaskStorage();
    model::TextRun run;
    run.size = 96;
    const GlyphMask::Key key{1.5, 0, 0, 1.5, 0, 0};
    std::vector<TextLayout> words(FontLibrary::maxSpareMasks);
    size_t oneMask = 0;
    for (TextLayout& word : words) {
        fonts.layout(run, "KABLAM!! x99", word);
        const std::shared_ptr<const GlyphMask> mask = fonts.mask(word, key);
        oneMask = static_cast<size_t>(cairo_image_surface_get_stride(mask->surface.get())) *
                  static_cast<size_t>(cairo_image_surface_get_height(mask->surface.get()));
    }
    for (TextLayout& word : words) {
        fonts.layout(run, "POW", word);
    }
    ASSERT_GT(oneMask * FontLibrary::maxSpareMasks, FontLibrary::spareMaskBudget)
        << "as many masks of this size as may be spares fit the budget: it would not bind";
    EXPECT_LE(fonts.spareMaskBytes(), FontLibrary::spareMaskBudget);
    EXPECT_GT(fonts.spareMaskBytes(), 0u);
    fonts.releaseMaskStorage();
    EXPECT_EQ(fonts.spareMaskBytes(), 0u);
}

// New layouts come with room for the longest run so far: spares made while only short runs were laid
// out (a menu's letters) give way to ones that hold a word once a word has been laid out.
TEST(FontLibrary, NewLayoutsHaveRoomForTheLongestRunSoFar) {
    FontLibrary& fonts = FontLibrary::shared();
    fonts.releaseMaskStorage();
    model::TextRun run;
    run.size = 40;
    const std::shared_ptr<TextLayout> letter = fonts.newLayout();
    fonts.layout(run, "A", *letter);
    fonts.glyphOutlines(*letter);
    const std::shared_ptr<TextLayout> word = fonts.newLayout();
    const std::string text = "KERPOW!! x123";
    fonts.layout(run, text, *word);
    const size_t outlineBytes = fonts.glyphOutlines(*word).dataCount() * sizeof(cairo_path_data_t);
    ASSERT_GT(outlineBytes, fonts.glyphOutlines(*letter).capacityBytes());

    const std::shared_ptr<TextLayout> next = fonts.newLayout();
    EXPECT_GE(next->glyphs.capacity(), text.size());
    EXPECT_GE(next->glyphOutlines.capacityBytes(), outlineBytes);
    EXPECT_GT(fonts.spareLayoutCount(), 0u);
    fonts.releaseMaskStorage();
    EXPECT_EQ(fonts.spareLayoutCount(), 0u);
}

TEST(FontLibrary, BoldComicFaceFirstThenSans) {
    FontLibrary& fonts = FontLibrary::shared();
    EXPECT_EQ(fonts.resolvedFamily("Comic Neue", 700), "Comic Neue");
    EXPECT_EQ(fonts.resolvedFamily("No Such Family 123", 700), "Comic Neue");
}

TEST(ArtboardPainter, AddToPathAppendsShownShapesUnderTheTransform) {
    model::Node hidden = rectNode(0, 0, 500, 500, 0xFF000000);
    hidden.visible = false;
    auto artboard = instance(100, 100,
                             {rectNode(10, 20, 30, 40, 0xFF000000), hidden,
                              textNode("t", "not a shape", 20, model::TextAlign::left, 0, 0, 100, 100)});
    ArtboardPainter painter(FontLibrary::shared());
    ArtboardDrawCache cache;
    PathGeometry path;
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, 100, 200);
    painter.addToPath(*artboard, cache, shift, path);
    painter.addToPath(*artboard, cache, shift, path);
    EXPECT_EQ(path.commandCount(), 10u); // two closed rectangles
    EXPECT_DOUBLE_EQ(path.bounds().minX, 110);
    EXPECT_DOUBLE_EQ(path.bounds().minY, 220);
    EXPECT_DOUBLE_EQ(path.bounds().maxX, 140);
    EXPECT_DOUBLE_EQ(path.bounds().maxY, 260);
}

} // namespace
} // namespace orvo::render
