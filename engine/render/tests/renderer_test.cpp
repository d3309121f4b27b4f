#include "render/record/renderer.hpp"
#include "test_canvas.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

namespace orvo::render {

// CTest's test names end in the parameter as GoogleTest prints it: a name, not the enum's byte.
static const char* modeName(RasterMode mode) { return mode == RasterMode::direct ? "direct" : "banded"; }
static void PrintTo(RasterMode mode, std::ostream* out) { *out << modeName(mode); }

namespace {

using testing::TestCanvas;
using testing::rectangle;

// A closed round shape of two cubics around (cx, cy), about r across each way.
std::shared_ptr<const PathGeometry> blob(double cx, double cy, double r) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(cx + r, cy);
    path->cubicTo(cx + r, cy + r, cx - r, cy + r, cx - r, cy);
    path->cubicTo(cx - r, cy - r, cx + r, cy - r, cx + r, cy);
    path->close();
    return path;
}

// Left open and without area, so it is of use only with a stroke paint.
std::shared_ptr<const PathGeometry> line(double x0, double y0, double x1, double y1) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(x0, y0);
    path->lineTo(x1, y1);
    return path;
}

// The colour is ARGB with straight alpha, not premultiplied.
PaintState fill(uint32_t color, model::BlendMode blend = model::BlendMode::srcOver) {
    PaintState paint;
    paint.color = color;
    paint.blendMode = static_cast<uint32_t>(blend);
    return paint;
}

// Starts from fill(), so a stroke blends with srcOver unless the caller changes it.
PaintState stroke(uint32_t color, float thickness, model::StrokeCap cap) {
    PaintState paint = fill(color);
    paint.style = PaintStyle::stroke;
    paint.thickness = thickness;
    paint.cap = cap;
    return paint;
}

cairo_matrix_t translation(double x, double y) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, x, y);
    return m;
}

// The largest difference of one channel between two pixels.
int channelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    // Alpha counts like the colours: the shifts 0, 8, 16 and 24 visit all four bytes, so
    // 0xFF102030 against 0xFD102130 gives 2, from alpha.
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

// The largest difference of one channel between two canvases of one size.
int worstDifference(const TestCanvas& a, const TestCanvas& b) {
    int worst = 0;
    // Indexes b by the size of a, so b must have at least as many pixels.
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        worst = std::max(worst, channelDifference(a.pixels()[i], b.pixels()[i]));
    }
    return worst;
}

class RendererTest : public ::testing::TestWithParam<RasterMode> {
protected:
    // Made at the first call and kept for the rest of the test, so that all calls of a frame reach
    // one renderer. googletest builds a new fixture for each test, so no state passes from one to
    // the next.
    Renderer& renderer() {
        if (!_renderer) {
            RendererOptions options;
            options.mode = GetParam();
            options.threads = 2;
            _renderer = std::make_unique<Renderer>(options);
        }
        return *_renderer;
    }

private:
    std::unique_ptr<Renderer> _renderer;
};

// Pixel 16 is the first inside and 48 the first outside, since 16 + 32 = 48 is the far edge. A
// shift or rounding of one pixel in either direction fails here.
TEST_P(RendererTest, FilledSquareInsideAndNothingOutside) {
    TestCanvas canvas(64, 64);
    renderer().beginFrame(canvas.target(), false, 0);
    renderer().drawPath(rectangle(16, 16, 32, 32), fill(0xFF3366CC));
    renderer().endFrame();
    EXPECT_EQ(canvas.pixel(32, 32), 0xFF3366CCu);
    EXPECT_EQ(canvas.pixel(16, 16), 0xFF3366CCu);
    EXPECT_EQ(canvas.pixel(15, 32), 0u);
    EXPECT_EQ(canvas.pixel(48, 32), 0u);
    EXPECT_EQ(canvas.pixel(2, 2), 0u);
}

TEST_P(RendererTest, ClearFillsPremultiplied) {
    TestCanvas canvas(8, 8);
    // The clear colour is given straight but stored premultiplied: red 0xFF times alpha 0x80 / 255
    // is 0x80, hence 0x80800000.
    renderer().beginFrame(canvas.target(), true, 0x80FF0000);
    renderer().endFrame();
    EXPECT_EQ(canvas.pixel(3, 3), 0x80800000u);
}

// Zero backdrop is tested first, so black stays black even under a full source; the test of s then
// keeps the division away from zero. With b = 0.4 and s = 0.8 the quotient is 2, which is capped
// at 1.
double dodge(double b, double s) {
    return b == 0 ? 0 : (s >= 1 ? 1 : std::min(1.0, b / (1 - s)));
}

TEST_P(RendererTest, BlendModesFollowTheirFormulas) {
    // Opaque backdrop B, source S with alpha a: result = (1 - a) B + a f(B, S).
    const uint32_t backdrop = 0xFF663399;
    const uint32_t source = 0x99CC4020; // alpha 0.6
    struct Case {
        model::BlendMode mode;
        double (*f)(double b, double s);
    };
    const Case cases[] = {
        {model::BlendMode::srcOver, [](double, double s) { return s; }},
        {model::BlendMode::multiply, [](double b, double s) { return b * s; }},
        {model::BlendMode::colorDodge, &dodge},
        {model::BlendMode::screen, [](double b, double s) { return b + s - b * s; }},
    };
    // Red, green and blue of the two colours above, in the order in which the channels are read
    // back below.
    const double b[3] = {0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0};
    const double s[3] = {0xCC / 255.0, 0x40 / 255.0, 0x20 / 255.0};
    const double a = 0x99 / 255.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend mode " << static_cast<int>(c.mode));
        TestCanvas canvas(16, 16);
        renderer().beginFrame(canvas.target(), true, backdrop);
        renderer().drawPath(rectangle(0, 0, 16, 16), fill(source, c.mode));
        renderer().endFrame();
        const testing::Straight got = canvas.straight(8, 8);
        const double channels[3] = {got.red, got.green, got.blue};
        for (int i = 0; i < 3; ++i) {
            // For red under multiply: b = 0.4, s = 0.8 and a = 0.6 give 0.4 * 0.4 + 0.6 * 0.32 =
            // 0.352, about 90 of 255. The tolerance of 2.5 levels leaves room for rounding in
            // 8-bit steps.
            EXPECT_NEAR(channels[i], (1 - a) * b[i] + a * c.f(b[i], s[i]), 2.5 / 255.0) << "channel " << i;
        }
        // Blending onto an opaque backdrop must leave it opaque, whatever the mode.
        EXPECT_EQ(got.alpha, 1.0);
    }
}

TEST_P(RendererTest, RoundCapsReachPastTheEndButtCapsDoNot) {
    for (const model::StrokeCap cap :
         {model::StrokeCap::butt, model::StrokeCap::round, model::StrokeCap::square}) {
        SCOPED_TRACE(::testing::Message() << "cap " << static_cast<int>(cap));
        TestCanvas canvas(64, 32);
        renderer().beginFrame(canvas.target(), false, 0);
        // Half the thickness is 5, so the body covers x 16 to 48 and y 11 to 21, and a round or
        // square cap extends it to x 11 and 53.
        renderer().drawPath(line(16, 16, 48, 16), stroke(0xFF000000, 10, cap));
        renderer().endFrame();
        EXPECT_EQ(canvas.alpha(32, 16), 255u);
        EXPECT_EQ(canvas.alpha(47, 16), 255u);
        const bool reaches = cap != model::StrokeCap::butt;
        // Pixel 51 lies wholly within a round cap: its farthest corner, (52, 17), is about 4.1
        // from the line's end at (48, 16), less than the radius of 5. Full coverage can therefore
        // be asked for exactly.
        EXPECT_EQ(canvas.alpha(51, 16), reaches ? 255u : 0u);
        EXPECT_EQ(canvas.alpha(13, 16), reaches ? 255u : 0u);
        // Round caps are round: the corner of the square cap's box stays empty.
        EXPECT_EQ(canvas.alpha(52, 20), cap == model::StrokeCap::square ? 255u : 0u);
    }
}

TEST_P(RendererTest, SaveRestoreIsolatesTransforms) {
    TestCanvas canvas(64, 64);
    renderer().beginFrame(canvas.target(), false, 0);
    renderer().save();
    // Moves the red square to columns 32 to 39. The green one, drawn at the same coordinates after
    // restore, must land at column 0 again.
    renderer().transform(translation(32, 0));
    renderer().drawPath(rectangle(0, 0, 8, 8), fill(0xFFFF0000));
    renderer().restore();
    renderer().drawPath(rectangle(0, 0, 8, 8), fill(0xFF00FF00));
    renderer().restore(); // unmatched: ignored
    renderer().drawPath(rectangle(0, 16, 8, 8), fill(0xFF0000FF));
    renderer().endFrame();
    EXPECT_EQ(canvas.pixel(36, 4), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(canvas.pixel(4, 20), 0xFF0000FFu);
}

TEST_P(RendererTest, ClipCutsUntilRestore) {
    TestCanvas canvas(64, 64);
    renderer().beginFrame(canvas.target(), false, 0);
    renderer().save();
    renderer().clip(rectangle(0, 0, 32, 64));
    // Reaches from column 8 to 55, across the clip's edge at 32, so one shape shows both the kept
    // and the cut part. The blue one below has the same columns and proves that restore lifted the
    // clip.
    renderer().drawPath(rectangle(8, 8, 48, 16), fill(0xFFFF0000));
    renderer().restore();
    renderer().drawPath(rectangle(8, 40, 48, 16), fill(0xFF0000FF));
    renderer().endFrame();
    EXPECT_EQ(canvas.pixel(20, 16), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(40, 16), 0u);
    EXPECT_EQ(canvas.pixel(40, 48), 0xFF0000FFu);
}

// Without a target the calls must still be accepted in their usual order. The second frame uses
// the same renderer and does not clear, so a zero pixel shows that neither the white nor the black
// of the first was carried over.
TEST_P(RendererTest, NoTargetDrawsNothing) {
    renderer().beginFrame(nullptr, true, 0xFFFFFFFF);
    renderer().save();
    renderer().drawPath(rectangle(0, 0, 8, 8), fill(0xFF000000));
    renderer().clip(rectangle(0, 0, 4, 4));
    renderer().restore();
    renderer().endFrame();
    TestCanvas canvas(8, 8);
    renderer().beginFrame(canvas.target(), false, 0);
    renderer().endFrame();
    EXPECT_EQ(canvas.pixel(4, 4), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererTest, ::testing::Values(RasterMode::direct, RasterMode::banded),
                         [](const auto& param) { return modeName(param.param); });

// A busy frame drawn both ways: the bands cut shapes, blends and clips at their edges, and must
// agree with one context over the whole target.
TEST(BandedRaster, AgreesWithDirect) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::shared_ptr<const PathGeometry>> paths;
    for (int i = 0; i < 300; ++i) {
        auto path = std::make_shared<PathGeometry>();
        // The three values are drawn in this order, each initialiser finishing before the next.
        // Centres lie anywhere on the canvas and r runs from 4 to 64, so many shapes can hang over
        // its edges.
        const double cx = unit(random) * 320, cy = unit(random) * 240, r = 4 + unit(random) * 60;
        path->moveTo(cx + r, cy);
        path->cubicTo(cx + r, cy + r, cx - r, cy + r, cx - r, cy);
        path->quadTo(cx, cy - 2 * r * unit(random), cx + r, cy);
        path->close();
        paths.push_back(path);
    }
    auto text = std::make_shared<TextLayout>();
    model::TextRun run;
    // A size that is not positive and finite would leave the layout without glyphs.
    run.size = 40;
    FontLibrary::shared().layout(run, "BLAM!!", *text);
    const auto draw = [&](RasterMode mode, unsigned threads, TestCanvas& canvas) {
        RendererOptions options;
        options.mode = mode;
        options.threads = threads;
        Renderer renderer(options);
        // Seeded inside the lambda, so both calls give path i the same colour.
        std::mt19937 paints(11);
        renderer.beginFrame(canvas.target(), true, 0xFFEEDDCC);
        renderer.save();
        renderer.clip(rectangle(10, 10, 300, 200));
        for (size_t i = 0; i < paths.size(); ++i) {
            // Forces the top bit and leaves the other alpha bits zero: each paint is half
            // transparent, so a shape that is missing or out of order changes the pixels beneath
            // later ones.
            PaintState paint = fill(0x80000000u | (paints() & 0xFFFFFF));
            paint.blendMode = i % 3 == 0 ? 24 : (i % 3 == 1 ? 18 : 3);
            // The cycles of 3 and 4 meet every 12 paths, so each of the three blend numbers is
            // used with strokes (i = 0, 4, 8) as well as with fills.
            if (i % 4 == 0) {
                paint.style = PaintStyle::stroke;
                paint.thickness = 3;
            }
            renderer.drawPath(paths[i], paint);
        }
        // Text across every band edge, the same mask drawn by several bands at once.
        PaintSnapshot ink = snapshot(fill(0xE0102030));
        for (int i = 0; i < 8; ++i) {
            // The fields are xx, yx, xy, yy, x0, y0, so this is a plain shift, from (40, 20) for
            // the first word to (250, 216) for the last.
            const cairo_matrix_t at{1, 0, 0, 1, 40.0 + i * 30, 20.0 + i * 28};
            renderer.drawText(text, ink, &at);
        }
        renderer.restore();
        renderer.endFrame();
    };
    TestCanvas direct(320, 240), banded(320, 240);
    draw(RasterMode::direct, 1, direct);
    draw(RasterMode::banded, 3, banded);
    // Counted besides the worst difference: many pixels off by one level would pass that limit,
    // yet point to more than rounding at band edges.
    int differing = 0;
    const int worst = worstDifference(direct, banded);
    for (size_t i = 0; i < direct.pixels().size(); ++i) {
        differing += direct.pixels()[i] != banded.pixels()[i];
    }
    if (::testing::Test::HasFailure() || worst > 2) {
        direct.writePng("banded_vs_direct_direct.png");
        banded.writePng("banded_vs_direct_banded.png");
    }
    EXPECT_LE(worst, 2);
    EXPECT_LT(differing, 320 * 3); // at most a few rows' worth of edge pixels
}

// The banded renderer's workers prepare commands while they are recorded. Frame after frame, light
// and heavy (the list's storage moving while they read, commands beyond the room they were given),
// under nested clips, and with a frame begun and never ended, every frame agrees with the direct
// mode's; with three workers claiming blocks of commands at once, exactly with one worker's.
TEST(BandedRaster, PreparingWhileRecordingAgreesWithDirectFrameAfterFrame) {
    RendererOptions oneWorker, threeWorkers;
    oneWorker.threads = 2;
    threeWorkers.threads = 4;
    Renderer banded(oneWorker), wide(threeWorkers);
    RendererOptions directOptions;
    directOptions.mode = RasterMode::direct;
    Renderer direct(directOptions);
    TestCanvas a(200, 150), b(200, 150), c(200, 150);
    const auto frame = [](Renderer& renderer, TestCanvas& canvas, int commands, uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        renderer.beginFrame(canvas.target(), true, 0xFFFFFFFF);
        for (int i = 0; i < commands; ++i) {
            if (i % 50 == 0) {
                renderer.save();
                renderer.clip(rectangle(unit(random) * 40, unit(random) * 40, 120, 100));
            }
            const double cx = unit(random) * 200, cy = unit(random) * 150, r = 2 + unit(random) * 20;
            const auto path = blob(cx, cy, r);
            renderer.drawPath(path, fill(0xFF000000u | (random() & 0xFFFFFF)));
            renderer.drawPath(path,
                              stroke(0xFF000000u | (random() & 0xFFFFFF), 2.5f, model::StrokeCap::butt));
            if (i % 50 == 49) {
                renderer.restore();
            }
        }
    };
    for (const int commands : {10, 400, 30, 1500, 0, 200}) {
        const uint32_t seed = static_cast<uint32_t>(commands) + 1;
        for (auto [renderer, canvas] : {std::pair{&banded, &b}, std::pair{&wide, &c}}) {
            frame(*renderer, *canvas, commands, seed);
            if (commands == 30) {
                frame(*renderer, *canvas, commands, seed); // the frame before was given up half recorded
            }
            renderer->endFrame();
        }
        frame(direct, a, commands, seed);
        direct.endFrame();
        EXPECT_LE(worstDifference(a, b), 2) << commands << " commands";
        EXPECT_EQ(b.pixels(), c.pixels()) << commands << " commands, one worker and three";
    }
}

// Bands skip what an opaque rectangle over their whole width hides; everything that does not hide
// the band whole (translucent, narrower, edges between pixels, no area, a clip that is not a
// rectangle) must leave what lies below showing, as one context over the whole target does.
TEST(BandedRaster, SkipsOnlyWhatOpaqueRectanglesHideWhole) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    // Takes the generator by reference, so the second call in a drawing continues its sequence and
    // places other shapes than the first.
    const auto ellipses = [&random, &unit](Renderer& renderer, uint32_t color) {
        for (int i = 0; i < 40; ++i) {
            const double cx = unit(random) * 320, cy = unit(random) * 240, r = 4 + unit(random) * 30;
            // Adding i gives each shape its own blue, and at most 39 is added, too little to carry
            // into green.
            renderer.drawPath(blob(cx, cy, r), fill(color + static_cast<uint32_t>(i)));
        }
    };
    // Runs out along the top, down the right side and back over itself. Its bounds are the full
    // width and rows 128 to 191, yet it encloses nothing, so judging by bounds alone would wrongly
    // hide what lies below.
    auto noArea = std::make_shared<PathGeometry>();
    noArea->moveTo(0, 128);
    noArea->lineTo(320, 128);
    noArea->lineTo(320, 192);
    noArea->lineTo(320, 128);
    noArea->close();
    const auto draw = [&](RasterMode mode, unsigned threads, TestCanvas& canvas) {
        // Starts the shared generator afresh, or the second mode would draw different ellipses.
        random.seed(3);
        RendererOptions options;
        options.mode = mode;
        options.threads = threads;
        Renderer renderer(options);
        renderer.beginFrame(canvas.target(), true, 0xFFEEDDCC);
        ellipses(renderer, 0xFF204060);
        renderer.drawPath(rectangle(-10, -10, 340, 74), fill(0xFF808080)); // hides rows 0-63 whole
        // Ends at 64 + 63.5 = 127.5, so row 127 is only half covered and what lies below must show
        // through.
        renderer.drawPath(rectangle(0, 64, 320, 63.5), fill(0xFF405060));  // bottom edge inside a pixel
        renderer.drawPath(rectangle(1, 128, 319, 64), fill(0xFF605070));   // one column short
        renderer.drawPath(rectangle(0, 128, 320, 64), fill(0x80506070));   // translucent
        renderer.drawPath(noArea, fill(0xFF000000));
        renderer.save();
        // The rectangle drawn under this clip spans the full width, but at row 192 the clip begins
        // only between columns 9 and 10. The corners must keep what was drawn before.
        auto round = std::make_shared<PathGeometry>();
        round->moveTo(320, 216);
        round->cubicTo(320, 300, 0, 300, 0, 216);
        round->cubicTo(0, 130, 320, 130, 320, 216);
        round->close();
        renderer.clip(round);
        renderer.drawPath(rectangle(0, 192, 320, 48), fill(0xFF207020)); // under a round clip
        renderer.restore();
        // Drawn after the rectangles and partly transparent, so these must appear over them in
        // every band, including one whose earlier commands were skipped.
        ellipses(renderer, 0xC0A03000);
        renderer.endFrame();
    };
    TestCanvas direct(320, 240), banded(320, 240);
    draw(RasterMode::direct, 1, direct);
    draw(RasterMode::banded, 2, banded);
    const int worst = worstDifference(direct, banded);
    if (worst > 2) {
        direct.writePng("occlusion_direct.png");
        banded.writePng("occlusion_banded.png");
    }
    EXPECT_LE(worst, 2);
}

// The scratch a heavy frame grew stays while frames keep needing it, and goes after a second of light
// frames (a level left for the menu), so a long session's memory follows its recent frames.
TEST(BandedRaster, GivesBackTheScratchOfAHeavyFrameAfterASecondOfLightOnes) {
    RendererOptions options;
    options.threads = 2;
    Renderer renderer(options);
    TestCanvas canvas(64, 64);
    auto frame = [&](int rectangles) {
        renderer.beginFrame(canvas.target(), true, 0);
        for (int i = 0; i < rectangles; ++i) {
            // Steps along 60 columns and then down a row: i = 61 lands at (1, 1). The largest
            // right edge is 59 + 3 = 62, within the canvas.
            renderer.drawPath(rectangle(i % 60, (i / 60) % 60, 3, 3),
                              fill(0xFF000000u | static_cast<uint32_t>(i)));
        }
        renderer.endFrame();
    };
    const BandRasterizer* rasterizer = renderer.rasterizer();
    for (int i = 0; i < 70; ++i) {
        frame(3000);
    }
    const size_t heavy = rasterizer->scratchBytes(true);
    // Stops the test if the heavy frames grew too little, as the comparisons with this size would
    // then say nothing.
    ASSERT_GT(heavy, size_t{256} << 10);
    // The limit is tested from both sides: after 59 light frames the scratch must be untouched,
    // and the 60th, below, must release it.
    for (int i = 0; i < 59; ++i) {
        frame(10);
    }
    EXPECT_EQ(rasterizer->scratchBytes(true), heavy);
    frame(10);
    EXPECT_LT(rasterizer->scratchBytes(true), heavy / 4);
    frame(10);
    // Only rectangle 0 covers this pixel, as the others start further right. Its opaque black
    // differs from the transparent clear, so the frame after the release was really drawn.
    EXPECT_EQ(canvas.pixel(0, 1), 0xFF000000u); // and drawing still works
}

// A list filled more than three quarters grows as it is emptied, between frames: the frames after it,
// a few draws heavier each, find the room (and the raster's worker never sees it move). A list
// filled less keeps its room.
TEST(DisplayList, GrowsAheadWhenThreeQuartersFull) {
    DisplayList list;
    const DrawCommand command{};
    for (int i = 0; i < 64; ++i) {
        list.addDraw(command);
    }
    ASSERT_EQ(list.drawCapacity(), 64u);
    list.reset();
    const size_t room = list.drawCapacity();
    EXPECT_EQ(room, 128u);
    for (size_t i = 0; i < room * 3 / 4; ++i) {
        list.addDraw(command);
    }
    list.reset();
    EXPECT_EQ(list.drawCapacity(), room);
    EXPECT_TRUE(list.draws().empty());
}

} // namespace
} // namespace orvo::render
