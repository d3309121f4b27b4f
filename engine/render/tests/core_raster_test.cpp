// The raster core against Cairo at its default settings (the reference): the same scenes drawn both
// ways must agree within stated budgets. Anti-aliasing differs in kind (the core computes exact
// pixel areas, Cairo samples a 256 x 15 grid) and curves are flattened differently, so edge pixels
// differ a little; a wrong join, cap, rule, gradient, blend or clip shows as a large or widespread
// difference. Failing scenes are written as PNGs (core_<scene>.png, cairo_<scene>.png).
//
// Budgets per scene: the mean absolute difference per channel (in 1/255), the largest, and the
// count of pixels more than `visible` apart. The few such pixels in fills and strokes sit where
// edges of overlapping parts of one outline cross inside a pixel: the core adds up areas there
// (its scan converter works on areas, not samples), Cairo counts samples of the union.

#include "render/raster/blend_mode.hpp"
#include "render/raster/device_outline.hpp"
#include "render/raster/flatten.hpp"
#include "render/raster/stroker.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"
#include "test_canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace orvo::render {
namespace {

using testing::TestCanvas;
using Path = std::shared_ptr<PathGeometry>;

constexpr int32_t width = 200, height = 150;

struct PatternDone {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDone>;

Path polygon(std::initializer_list<Vec2> points, bool closed = true) {
    auto path = std::make_shared<PathGeometry>();
    for (const Vec2& p : points) {
        path->lineTo(p.x, p.y);
    }
    if (closed) {
        path->close();
    }
    return path;
}

Path ellipse(double cx, double cy, double rx, double ry) {
    constexpr double k = 0.5522847498307936;
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(cx + rx, cy);
    path->cubicTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    path->cubicTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    path->cubicTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    path->cubicTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    path->close();
    return path;
}

// A zigzag with a sharp turn, a shallow one, a reversal and a curve: every join and cap shows.
Path zigzag(double x, double y) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(x, y);
    path->lineTo(x + 30, y + 40);
    path->lineTo(x + 40, y);
    path->lineTo(x + 60, y + 5);
    path->lineTo(x + 45, y + 5);
    path->cubicTo(x + 70, y + 60, x + 20, y + 70, x + 10, y + 50);
    return path;
}

PaintSnapshot solid(uint32_t argb, model::BlendMode mode = model::BlendMode::srcOver) {
    PaintState state;
    state.color = argb;
    state.blendMode = static_cast<uint32_t>(mode);
    return snapshot(state);
}

PaintSnapshot stroked(uint32_t argb, double thickness, cairo_line_join_t join, cairo_line_cap_t cap) {
    PaintSnapshot paint = solid(argb);
    paint.stroke = true;
    paint.thickness = thickness;
    paint.join = join;
    paint.cap = cap;
    return paint;
}

cairo_matrix_t matrix(double xx, double yx, double xy, double yy, double x0, double y0) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, xx, yx, xy, yy, x0, y0);
    return m;
}

// A colourful backdrop for the blend modes: four translucent and opaque bars.
void backdrop(Renderer& r) {
    r.draw(polygon({{0, 0}, {200, 0}, {200, 40}, {0, 40}}), solid(0xFF3060C0));
    r.draw(polygon({{0, 40}, {200, 40}, {200, 80}, {0, 80}}), solid(0x80E0A020));
    r.draw(polygon({{0, 80}, {200, 80}, {200, 120}, {0, 120}}), solid(0xFFF0F0F0));
    r.draw(polygon({{0, 120}, {200, 120}, {200, 150}, {0, 150}}), solid(0xFF101010));
}

struct Scene {
    const char* name;
    // Mean absolute difference per channel (in 1/255) and the largest, over the whole picture.
    double meanBudget;
    int maxBudget;
    int overBudget; // pixels more than `visible` apart
    std::function<void(Renderer&)> draw;

    friend void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }
};

struct Difference {
    double mean = 0;
    int max = 0;
    int over = 0; // pixels with a channel more than `visible` apart
};

// A difference anyone would see side by side.
constexpr int visible = 32;

Difference compare(const TestCanvas& a, const TestCanvas& b) {
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int diff =
                std::abs(int((a.pixels()[i] >> shift) & 0xFF) - int((b.pixels()[i] >> shift) & 0xFF));
            sum += diff;
            worst = std::max(worst, diff);
        }
        d.max = std::max(d.max, worst);
        d.over += worst > visible;
    }
    d.mean = sum / (a.pixels().size() * 4.0);
    return d;
}

// The core draws as the engine does, in bands on two threads (bands skip what an opaque cover
// hides); Cairo draws directly.
void drawWith(const RasterSettings& settings, const Scene& scene, TestCanvas& canvas) {
    RendererOptions options;
    options.mode = settings.core ? RasterMode::banded : RasterMode::direct;
    options.threads = 2;
    options.raster = settings;
    Renderer renderer(options);
    renderer.beginFrame(canvas.target(), true, 0xFFFFFFFF);
    scene.draw(renderer);
    renderer.endFrame();
}

class CoreVersusCairo : public ::testing::TestWithParam<Scene> {};

TEST_P(CoreVersusCairo, AgreesWithinBudget) {
    const Scene& scene = GetParam();
    TestCanvas core(width, height), cairo(width, height);
    RasterSettings coreSettings;
    drawWith(coreSettings, scene, core);
    drawWith(RasterSettings::cairoOnly(), scene, cairo);
    const Difference d = compare(core, cairo);
    RecordProperty("mean", std::to_string(d.mean));
    RecordProperty("max", d.max);
    std::printf("%-22s mean %.3f max %3d over %d\n", scene.name, d.mean, d.max, d.over);
    EXPECT_LE(d.mean, scene.meanBudget);
    EXPECT_LE(d.max, scene.maxBudget);
    EXPECT_LE(d.over, scene.overBudget);
    if (::testing::Test::HasFailure()) {
        core.writePng(std::string("core_") + scene.name + ".png");
        cairo.writePng(std::string("cairo_") + scene.name + ".png");
    }
}

std::vector<Scene> scenes() {
    std::vector<Scene> out;
    const auto star = [] { return polygon({{100, 5}, {130, 140}, {10, 50}, {190, 50}, {70, 140}}); };
    out.push_back({"fill_nonzero", 0.1, 64, 6, [star](Renderer& r) {
                       r.draw(star(), solid(0xFF2050A0));
                       r.draw(ellipse(60, 75, 40, 25), solid(0xB0C03020));
                   }});
    out.push_back({"fill_even_odd", 0.1, 128, 6, [star](Renderer& r) {
                       PaintSnapshot paint = solid(0xFF2050A0);
                       paint.fillRule = CAIRO_FILL_RULE_EVEN_ODD;
                       r.draw(star(), paint);
                   }});
    const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const char* const strokeNames[3][3] = {{"miter_butt", "miter_round", "miter_square"},
                                                  {"round_butt", "round_round", "round_square"},
                                                  {"bevel_butt", "bevel_round", "bevel_square"}};
    for (int j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c) {
            out.push_back({strokeNames[j][c], 0.25, 64, 4, [join = joins[j], cap = caps[c]](Renderer& r) {
                               r.draw(zigzag(20, 20), stroked(0xFF203040, 9, join, cap));
                               r.draw(zigzag(110, 40), stroked(0xA0A02060, 4, join, cap));
                               r.draw(ellipse(160, 30, 25, 15), stroked(0xFF208040, 6, join, cap));
                           }});
        }
    }
    out.push_back({"random_strokes", 0.4, 80, 20, [](Renderer& r) {
                       // Sharp turns, reversals, short segments and curves in every combination.
                       std::mt19937 random(17);
                       std::uniform_real_distribution<double> unit(0, 1);
                       const cairo_line_join_t joinOf[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                           CAIRO_LINE_JOIN_BEVEL};
                       const cairo_line_cap_t capOf[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                                         CAIRO_LINE_CAP_SQUARE};
                       // One draw per statement, since the order in which a call's arguments are
                       // evaluated is the compiler's. `yx` draws y first: the points come in the
                       // order the budgets were set with.
                       const auto xy = [&] {
                           const double x = unit(random) * width;
                           return Vec2{x, unit(random) * height};
                       };
                       const auto yx = [&] {
                           const double y = unit(random) * height;
                           return Vec2{unit(random) * width, y};
                       };
                       for (int i = 0; i < 24; ++i) {
                           auto path = std::make_shared<PathGeometry>();
                           const Vec2 start = yx();
                           path->moveTo(start.x, start.y);
                           for (int k = 0; k < 5; ++k) {
                               const Vec2 end = xy();
                               if (k % 2 == 0) {
                                   path->lineTo(end.x, end.y);
                               } else {
                                   const Vec2 c2 = yx();
                                   const Vec2 c1 = yx();
                                   path->cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                               }
                           }
                           if (i % 3 == 0) {
                               path->close();
                           }
                           const uint32_t color = 0x80000000u | static_cast<uint32_t>(random() & 0xFFFFFF);
                           r.draw(path,
                                  stroked(color, 0.5 + unit(random) * 12, joinOf[i % 3], capOf[(i / 3) % 3]));
                       }
                   }});
    out.push_back({"thin_lines", 0.5, 32, 0, [](Renderer& r) {
                       const double widths[] = {0.3, 0.5, 1, 1.5, 2.5};
                       for (int i = 0; i < 5; ++i) {
                           const double y = 10 + i * 28;
                           r.draw(polygon({{5, y}, {195, y + 4}}, false),
                                  stroked(0xFF000000, widths[i], CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_BUTT));
                           r.draw(
                               polygon({{5, y + 10}, {60, y + 22}, {120, y + 8}, {195, y + 20}}, false),
                               stroked(0xFF802000, widths[i], CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND));
                       }
                   }});
    out.push_back({"gradients", 0.4, 40, 0, [](Renderer& r) {
                       static Pattern linear(cairo_pattern_create_linear(0, 0, 80, 40));
                       static Pattern radial(cairo_pattern_create_radial(0, 0, 0, 0, 0, 50));
                       static bool made = false;
                       if (!made) {
                           cairo_pattern_add_color_stop_rgba(linear.get(), 0, 1, 0.2, 0.1, 1);
                           cairo_pattern_add_color_stop_rgba(linear.get(), 0.5, 0.1, 0.9, 0.2, 0.5);
                           cairo_pattern_add_color_stop_rgba(linear.get(), 1, 0.1, 0.2, 1, 1);
                           cairo_pattern_set_extend(linear.get(), CAIRO_EXTEND_PAD);
                           cairo_pattern_add_color_stop_rgba(radial.get(), 0.2, 1, 1, 1, 1);
                           cairo_pattern_add_color_stop_rgba(radial.get(), 1, 0.3, 0, 0.4, 0.8);
                           cairo_pattern_set_extend(radial.get(), CAIRO_EXTEND_PAD);
                           made = true;
                       }
                       PaintSnapshot paint;
                       paint.pattern = linear.get();
                       const cairo_matrix_t turned = matrix(0.9, 0.4, -0.4, 0.9, 20, 10);
                       r.draw(polygon({{0, 0}, {100, 0}, {100, 60}, {0, 60}}), paint, &turned);
                       paint.pattern = radial.get();
                       const cairo_matrix_t squashed = matrix(1.4, 0, 0, 0.8, 140, 90);
                       r.draw(ellipse(0, 0, 50, 60), paint, &squashed);
                       paint.stroke = true;
                       paint.thickness = 8;
                       paint.pattern = linear.get();
                       r.draw(zigzag(10, 70), paint);
                   }});
    const model::BlendMode modes[] = {
        model::BlendMode::screen,     model::BlendMode::overlay,    model::BlendMode::darken,
        model::BlendMode::lighten,    model::BlendMode::colorDodge, model::BlendMode::colorBurn,
        model::BlendMode::hardLight,  model::BlendMode::softLight,  model::BlendMode::difference,
        model::BlendMode::exclusion,  model::BlendMode::multiply,   model::BlendMode::hue,
        model::BlendMode::saturation, model::BlendMode::color,      model::BlendMode::luminosity};
    static const char* const modeNames[] = {"screen",      "overlay",    "darken",     "lighten",
                                            "color_dodge", "color_burn", "hard_light", "soft_light",
                                            "difference",  "exclusion",  "multiply",   "hue",
                                            "saturation",  "color",      "luminosity"};
    for (size_t i = 0; i < std::size(modes); ++i) {
        // Hue, saturation, color and luminosity: on partly covered pixels Cairo's result lies
        // outside the mix of backdrop and fully covered result (the core's), so edges differ more.
        const bool whole = modes[i] >= model::BlendMode::hue;
        out.push_back({modeNames[i], whole ? 0.5 : 0.3, whole ? 80 : 32, whole ? 100 : 0,
                       [mode = modes[i]](Renderer& r) {
                           backdrop(r);
                           r.draw(ellipse(60, 75, 50, 70), solid(0xFFD04080, mode));
                           r.draw(ellipse(140, 75, 50, 70), solid(0x9020C0A0, mode));
                       }});
    }
    out.push_back({"clips", 0.1, 64, 6, [star](Renderer& r) {
                       // A rectangle with fractional edges, one nested in it, then a round clip.
                       r.save();
                       r.clip(polygon({{20.3, 10.6}, {180.7, 10.6}, {180.7, 139.2}, {20.3, 139.2}}));
                       r.draw(star(), solid(0xFF2050A0));
                       r.save();
                       r.clip(polygon({{60.5, 0}, {150.25, 0}, {150.25, 100.75}, {60.5, 100.75}}));
                       r.draw(ellipse(100, 75, 90, 60), solid(0x80C03020));
                       r.restore();
                       r.restore();
                       r.save();
                       r.clip(ellipse(150, 110, 40, 30));
                       r.draw(zigzag(110, 80),
                              stroked(0xFF108030, 8, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND));
                       r.restore();
                   }});
    out.push_back({"shaped_clips", 0.2, 64, 10, [star](Renderer& r) {
                       // Clips that are not rectangles, nested, over every kind of paint.
                       backdrop(r);
                       r.save();
                       r.clip(ellipse(100, 75, 95, 65));
                       r.draw(zigzag(10, 10),
                              stroked(0xFF203040, 9, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND));
                       r.save();
                       const cairo_matrix_t turned = matrix(0.95, 0.3, -0.3, 0.95, 10, -20);
                       r.clip(star(), &turned);
                       r.draw(ellipse(100, 75, 90, 60), solid(0xC0D04080, model::BlendMode::multiply));
                       r.draw(ellipse(70, 60, 40, 40), solid(0xA020C0A0, model::BlendMode::hue));
                       r.draw(polygon({{0, 0}, {200, 0}, {200, 150}, {0, 150}}), solid(0x60FFFF00));
                       r.restore();
                       r.restore();
                   }});
    out.push_back(
        {"covering_fills", 0.2, 64, 6, [](Renderer& r) {
             // An opaque gradient that encloses the upper bands whole, under the clip of its
             // artboard, hides the backdrop there; a notch in its bottom edge must still
             // show the backdrop in the band it dips into, as must a translucent cover.
             static Pattern opaque(cairo_pattern_create_linear(0, 0, 200, 0));
             static bool made = false;
             if (!made) {
                 cairo_pattern_add_color_stop_rgba(opaque.get(), 0, 0.3, 0.25, 0.4, 1);
                 cairo_pattern_add_color_stop_rgba(opaque.get(), 1, 0.4, 0.3, 0.5, 1);
                 cairo_pattern_set_extend(opaque.get(), CAIRO_EXTEND_PAD);
                 made = true;
             }
             backdrop(r);
             r.save();
             r.clip(polygon({{0, 0}, {200, 0}, {200, 150}, {0, 150}}));
             PaintSnapshot paint;
             paint.pattern = opaque.get();
             r.draw(
                 polygon(
                     {{-20, -10}, {220, -12}, {230, 160}, {120, 161}, {100, 140.5}, {80, 160}, {-30, 158}}),
                 paint);
             r.draw(ellipse(100, 40, 30, 20), solid(0xFFE0C040));
             r.draw(polygon({{-5, 70}, {205, 70}, {205, 100}, {-5, 100}}), solid(0x80102030));
             r.restore();
         }});
    out.push_back({"text_masks", 0.02, 2, 0, [](Renderer& r) {
                       // Text drawn through masks: the core composites them as Cairo does.
                       static const std::shared_ptr<TextLayout> text = [] {
                           auto layout = std::make_shared<TextLayout>();
                           model::TextRun run;
                           run.size = 40;
                           FontLibrary::shared().layout(run, "BLAM!!", *layout);
                           return layout;
                       }();
                       static const Pattern fade = [] {
                           Pattern pattern(cairo_pattern_create_linear(0, 0, 150, 0));
                           cairo_pattern_add_color_stop_rgba(pattern.get(), 0, 0.9, 0.1, 0.1, 1);
                           cairo_pattern_add_color_stop_rgba(pattern.get(), 1, 0.1, 0.1, 0.9, 0.6);
                           return pattern;
                       }();
                       backdrop(r);
                       const cairo_matrix_t at[] = {matrix(1, 0, 0, 1, 10, 0),
                                                    matrix(1, 0, 0, 1, 30.25, 45.5),
                                                    matrix(0.9, 0.2, -0.2, 0.9, 20, 90)};
                       r.drawText(text, solid(0xFF102030), &at[0]);
                       PaintSnapshot gradient;
                       gradient.pattern = fade.get();
                       r.drawText(text, gradient, &at[1]);
                       r.save();
                       r.clip(polygon({{0, 80}, {200, 80}, {200, 150}, {0, 150}}));
                       r.drawText(text, solid(0xC0E0C020, model::BlendMode::multiply), &at[2]);
                       r.restore();
                   }});
    out.push_back({"transforms", 0.2, 112, 20, [](Renderer& r) {
                       // A stroke under a squashing and skewing transform: the pen is an ellipse.
                       const cairo_matrix_t squash = matrix(2.0, 0, 0, 0.6, 10, 10);
                       r.draw(zigzag(0, 0),
                              stroked(0xFF203040, 5, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND), &squash);
                       const cairo_matrix_t skew = matrix(0.8, 0.3, 0.7, 1.1, 100, 60);
                       r.draw(zigzag(0, 0),
                              stroked(0xFF802040, 4, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_SQUARE), &skew);
                       const cairo_matrix_t tiny = matrix(0.05, 0, 0, 0.05, 20, 120);
                       r.draw(ellipse(0, 0, 300, 200), solid(0xFF2080C0), &tiny);
                   }});
    out.push_back(
        {"huge_and_off_screen", 0.1, 32, 0, [](Renderer& r) {
             // Beyond 26.6's range, crossing the target, and wholly outside it.
             r.draw(polygon({{-1e6, -1e6}, {1e6, -1e6}, {1e6, 70.5}, {-1e6, 70.5}}), solid(0xFF4060A0));
             r.draw(ellipse(100, 5e5 + 100, 5e5, 5e5), solid(0xC0E08020));
             r.draw(polygon({{-3e5, 140}, {3e5, 20}}, false),
                    stroked(0xFF102010, 3, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_ROUND));
             const cairo_matrix_t far = matrix(2.2, 0, 0, 2.2, 4e6, -3e6);
             r.draw(ellipse(0, 0, 50, 50), solid(0xFF000000), &far);
             // More points than FreeType counts in an outline: left to Cairo.
             auto many = std::make_shared<PathGeometry>();
             for (int i = 0; i < 40000; ++i) {
                 const double angle = 2 * M_PI * i / 40000;
                 many->lineTo(150 + 30 * std::cos(angle), 110 + 30 * std::sin(angle));
             }
             many->close();
             r.draw(many, solid(0xFF20A040));
         }});
    out.push_back({"empty_and_degenerate", 0.05, 16, 0, [](Renderer& r) {
                       auto move = std::make_shared<PathGeometry>();
                       move->moveTo(50, 50);
                       r.draw(move, solid(0xFF000000));
                       r.draw(move, stroked(0xFF000000, 10, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND));
                       // Zero-length sub-paths: round and square caps mark them, butt caps do not.
                       const cairo_line_cap_t ends[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE,
                                                        CAIRO_LINE_CAP_BUTT};
                       for (int i = 0; i < 3; ++i) {
                           r.draw(polygon({{40.0 + i * 50, 100}, {40.0 + i * 50, 100}}, false),
                                  stroked(0xFF000000, 12, CAIRO_LINE_JOIN_ROUND, ends[i]));
                       }
                       r.draw(polygon({{10, 10}, {100, 10}}), solid(0xFF000000)); // no area
                       r.draw(polygon({{10, 20}, {100, 20}, {10, 20}}, true),
                              stroked(0xFF000000, 6, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_SQUARE));
                       // There and back, closed: joins at both ends, no caps.
                       r.draw(polygon({{20, 40}, {120, 60}, {20, 40}}, true),
                              stroked(0xFF000000, 8, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_SQUARE));
                   }});
    return out;
}

// FreeType's limits: an outline far beyond 26.6's range is cut to a box around the target (its
// pixels unchanged, as the huge scene above shows); one with more points than FreeType counts is
// left to Cairo.
// A closed blob of four cubics around (cx, cy).
std::shared_ptr<PathGeometry> blob(double cx, double cy, double rx, double ry, double wobble) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(cx + rx, cy);
    path->cubicTo(cx + rx, cy + ry * wobble, cx + rx * 0.4, cy + ry, cx, cy + ry);
    path->cubicTo(cx - rx * wobble, cy + ry, cx - rx, cy + ry * 0.3, cx - rx, cy);
    path->cubicTo(cx - rx, cy - ry * wobble, cx - rx * 0.2, cy - ry, cx, cy - ry);
    path->cubicTo(cx + rx * wobble, cy - ry, cx + rx, cy - ry * 0.6, cx + rx, cy);
    path->close();
    return path;
}

// In bands, a fill right under its own opaque stroke is filled without anti-aliasing (the stroke
// covers its edges whole); the direct mode, which looks at one command at a time, anti-aliases
// every fill. The pictures agree: the stroke hides the fill's edge pixels in both. Strokes from the
// narrowest that qualifies to thick ones, under turns and squashes, with every join, over fills of
// every kind (opaque, translucent, gradient), round and with sharp corners, crowded over each other.
TEST(CoreRaster, AFillUnderItsOwnOpaqueStrokeLooksAsWhenAntiAliased) {
    Pattern fade(cairo_pattern_create_linear(0, 0, 200, 0));
    cairo_pattern_add_color_stop_rgba(fade.get(), 0, 0.9, 0.7, 0.1, 1);
    cairo_pattern_add_color_stop_rgba(fade.get(), 1, 0.2, 0.6, 0.9, 1);
    const auto scene = [&fade](Renderer& r) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_MITER,
                                           CAIRO_LINE_JOIN_BEVEL};
        for (int i = 0; i < 40; ++i) {
            const double angle = unit(random) * M_PI, sx = 0.8 + unit(random) * 0.7,
                         sy = 0.8 + unit(random) * 0.7;
            const cairo_matrix_t at =
                matrix(sx * std::cos(angle), sx * std::sin(angle), -sy * std::sin(angle),
                       sy * std::cos(angle), 20 + unit(random) * 280, 20 + unit(random) * 200);
            std::shared_ptr<PathGeometry> path;
            if (i % 4 == 3) { // sharp corners: the joins' reach differs most from the pen's
                path = std::make_shared<PathGeometry>();
                const double radius = 10 + unit(random) * 25;
                for (int k = 0; k < 5; ++k) {
                    const double a = k * 4 * M_PI / 5;
                    path->lineTo(radius * std::cos(a), radius * std::sin(a));
                }
                path->close();
            } else {
                path = blob(0, 0, 8 + unit(random) * 30, 6 + unit(random) * 25, 0.2 + unit(random) * 0.8);
            }
            PaintSnapshot inside = solid(i % 3 == 0 ? 0x90C03070 : 0xFF000000u | (random() & 0xFFFFFF));
            if (i % 5 == 1) {
                inside.pattern = fade.get();
            }
            r.draw(path, inside, &at);
            // The narrowest device width, thickness times the smaller scale, from 2 to 6 pixels.
            const double thickness = (edgeHidingStrokeWidth + unit(random) * 4) / std::min(sx, sy);
            r.draw(path, stroked(0xFF201020, thickness, joins[i % 3], CAIRO_LINE_CAP_BUTT), &at);
        }
    };
    TestCanvas direct(320, 240), banded(320, 240);
    for (auto* canvas : {&direct, &banded}) {
        RendererOptions options;
        options.mode = canvas == &direct ? RasterMode::direct : RasterMode::banded;
        options.threads = 2;
        Renderer renderer(options);
        renderer.beginFrame(canvas->target(), true, 0xFFF0E8D8);
        scene(renderer);
        renderer.endFrame();
    }
    const Difference d = compare(direct, banded);
    std::printf("outlined fills: mean %.4f max %d over %d\n", d.mean, d.max, d.over);
    EXPECT_LE(d.max, 2);
    if (::testing::Test::HasFailure()) {
        direct.writePng("outlined_direct.png");
        banded.writePng("outlined_banded.png");
    }
}

// A text run's outline is stroked right under its opaque glyphs, which hide the stroke's inner half:
// its closed contours are stroked on their outer side only, as the region that side bounds, and the
// picture is the one both sides give. Outlines with holes (a letter's counter), turning either way,
// with sharp corners and round ones, at several sizes. Only where a sharp tip's fill covers a pixel
// in part may the pixel differ a little: with both sides, the inner side's join through the tip
// leaves a sliver of the stroke open there, and the backdrop shows through the fill's edge.
TEST(CoreRaster, AnOutlineUnderItsOwnOpaqueFillNeedsOnlyItsOuterSide) {
    // A star with a square hole, its contours turning one way (`turn` 1) or the other.
    const auto letter = [](double turn) {
        auto path = std::make_shared<PathGeometry>();
        for (int k = 0; k < 10; ++k) {
            const double a = turn * k * M_PI / 5, r = k % 2 == 0 ? 30 : 17;
            path->lineTo(r * std::cos(a), r * std::sin(a));
        }
        path->close();
        const double corners[4][2] = {{-6, -6}, {-6, 6}, {6, 6}, {6, -6}};
        for (int k = 0; k < 4; ++k) {
            const double* c = corners[turn > 0 ? k : 3 - k];
            k == 0 ? path->moveTo(c[0], c[1]) : path->lineTo(c[0], c[1]);
        }
        path->close();
        return path;
    };
    const auto scene = [&](Renderer& r, bool outerSide) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 24; ++i) {
            const double s = 0.6 + unit(random) * 1.6, angle = unit(random) * M_PI;
            const cairo_matrix_t at =
                matrix(s * std::cos(angle), s * std::sin(angle), -s * std::sin(angle), s * std::cos(angle),
                       30 + unit(random) * 260, 30 + unit(random) * 180);
            auto path = i % 3 == 2 ? blob(0, 0, 10 + unit(random) * 20, 8 + unit(random) * 15, 0.7)
                                   : letter(i % 2 == 0 ? 1 : -1);
            PaintSnapshot outline =
                stroked(0xFF201030, 3 + unit(random) * 4, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND);
            outline.fillHidesInside = outerSide;
            r.draw(path, outline, &at);
            r.draw(path, solid(0xFF000000u | (random() & 0xFFFFFF)), &at);
        }
    };
    TestCanvas both(320, 240), outer(320, 240);
    for (auto* canvas : {&both, &outer}) {
        Renderer renderer;
        renderer.beginFrame(canvas->target(), true, 0xFFF0E8D8);
        scene(renderer, canvas == &outer);
        renderer.endFrame();
    }
    const Difference d = compare(both, outer);
    std::printf("outlines under their fills: mean %.4f max %d over %d\n", d.mean, d.max, d.over);
    EXPECT_LE(d.max, 8);
    EXPECT_LT(d.mean, 0.01);
    if (::testing::Test::HasFailure()) {
        both.writePng("outline_both_sides.png");
        outer.writePng("outline_outer_side.png");
    }
}

TEST(CoreRaster, AFillIsLeftAliasedOnlyUnderItsOwnWideOpaqueStroke) {
    auto closedPath = blob(50, 50, 30, 20, 0.5);
    auto other = blob(50, 50, 30, 20, 0.5);
    auto open = std::make_shared<PathGeometry>();
    open->moveTo(0, 0);
    open->cubicTo(40, 0, 40, 40, 0, 40);
    Pattern fade(cairo_pattern_create_linear(0, 0, 100, 0));
    const auto command = [](const std::shared_ptr<PathGeometry>& path, const PaintSnapshot& paint,
                            const cairo_matrix_t& m) {
        DrawCommand c;
        c.path = path.get();
        c.paint = paint;
        c.matrix = m;
        return c;
    };
    const cairo_matrix_t unit = matrix(1, 0, 0, 1, 0, 0), doubled = matrix(2, 0, 0, 2, 5, 5),
                         squashed = matrix(2, 0, 0, 0.5, 5, 5);
    const PaintSnapshot ink = solid(0xFF203040),
                        line = stroked(0xFF000000, 3, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_BUTT);
    PaintSnapshot thin = line, faint = line, shaded = line, multiplied = ink;
    thin.thickness = 1.9;
    faint.alpha = 0.99;
    shaded.pattern = fade.get();
    multiplied.op = CAIRO_OPERATOR_MULTIPLY;
    DrawCommand clipped = command(closedPath, line, unit);
    clipped.clip = 0;
    // Clips as the fill was prepared under them: its box is (20, 30)-(80, 70).
    const auto under = [](CoreDraw::Clip kind, RectClip rect) {
        CoreDraw prepared;
        prepared.clipKind = kind;
        prepared.clip = rect;
        return prepared;
    };
    DrawCommand boxed = command(closedPath, ink, unit), boxedStroke = command(closedPath, line, unit);
    boxed.box = DeviceBox{20, 30, 80, 70};
    boxed.clip = boxedStroke.clip = 0;
    struct Case {
        const char* name;
        DrawCommand fill, stroke;
        bool aliased;
        CoreDraw prepared = CoreDraw{};
    } cases[] = {
        {"its own stroke, 3 px", command(closedPath, ink, unit), command(closedPath, line, unit), true},
        {"1.5 units scaled by 2", command(closedPath, ink, doubled),
         command(
             closedPath,
             [&] {
                 PaintSnapshot p = line;
                 p.thickness = 1.5;
                 return p;
             }(),
             doubled),
         true},
        {"squashed to under 2 px", command(closedPath, ink, squashed), command(closedPath, line, squashed),
         false},
        {"under 2 px", command(closedPath, ink, unit), command(closedPath, thin, unit), false},
        {"translucent stroke", command(closedPath, ink, unit), command(closedPath, faint, unit), false},
        {"gradient stroke", command(closedPath, ink, unit), command(closedPath, shaded, unit), false},
        {"another path", command(closedPath, ink, unit), command(other, line, unit), false},
        {"open path", command(open, ink, unit), command(open, line, unit), false},
        {"another transform", command(closedPath, ink, unit), command(closedPath, line, doubled), false},
        {"another clip", command(closedPath, ink, unit), clipped, false},
        {"a blend mode fill", command(closedPath, multiplied, unit), command(closedPath, line, unit), false},
        {"a fill after it", command(closedPath, ink, unit), command(closedPath, ink, unit), false},
        {"a rectangle clip holding it whole", boxed, boxedStroke, true,
         under(CoreDraw::Clip::rect, RectClip{19.5, 29, 90, 70})},
        {"a rectangle clip cutting a pixel of it", boxed, boxedStroke, false,
         under(CoreDraw::Clip::rect, RectClip{20.5, 29, 90, 70})},
        {"a shaped clip", boxed, boxedStroke, false, under(CoreDraw::Clip::mask, RectClip{})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strokeHidesEdges(c.fill, c.prepared, c.stroke), c.aliased) << c.name;
    }
}

// A flattened curve turns a little at every vertex: a round join there is one point on each side,
// where the offset lines meet, and the outline stays within the tolerance of the true offset.
TEST(Stroker, RoundJoinsOfAFlattenedCurveAreOnePointASide) {
    constexpr uint32_t vertices = 64;
    constexpr double radius = 50;
    Polylines circle;
    for (uint32_t i = 0; i < vertices; ++i) {
        const double a = 2 * M_PI * i / vertices;
        circle.points.push_back(Vec2{radius * std::cos(a), radius * std::sin(a)});
    }
    circle.contours.push_back(Polylines::Contour{0, vertices, true, {}, {}});
    StrokeStyle style;
    style.width = 6;
    style.join = CAIRO_LINE_JOIN_ROUND;
    style.tolerance = 0.2;
    Polylines out;
    stroke(circle, style, out);
    ASSERT_EQ(out.contours.size(), 2u);
    const double chordSag = radius * (1 - std::cos(M_PI / vertices)); // the polygon's own stray
    for (const Polylines::Contour& c : out.contours) {
        EXPECT_EQ(c.count, vertices);
        for (uint32_t i = c.start; i < c.start + c.count; ++i) {
            const double r = std::hypot(out.points[i].x, out.points[i].y);
            const double offset = std::min(std::fabs(r - (radius + 3)), std::fabs(r - (radius - 3)));
            EXPECT_LE(offset, chordSag + style.tolerance) << "point " << i;
        }
    }
}

TEST(DeviceOutline, CutsFarGeometryAndRefusesWhatFreeTypeCannotCount) {
    OutlineArena arena;
    Polylines huge;
    huge.points = {{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}};
    huge.contours.push_back(Polylines::Contour{0, 4, true, {}, {}});
    const OutlineRef cut = appendOutline(huge, nullptr, false, width, height, arena);
    ASSERT_EQ(cut.status, OutlineRef::Status::ready);
    EXPECT_EQ(cut.box.x0, 0);
    EXPECT_EQ(cut.box.x1, width);
    for (uint32_t i = 0; i < cut.pointCount; ++i) {
        const FT_Vector& p = cut.view(arena).points[i];
        EXPECT_LE(std::abs(p.x), (width + 1024) * 64);
        EXPECT_LE(std::abs(p.y), (height + 1024) * 64);
    }

    Polylines many;
    for (int i = 0; i < 40000; ++i) {
        many.points.push_back(Vec2{100 + 50 * std::cos(i * 1e-4), 75 + 50 * std::sin(i * 1e-4)});
    }
    many.contours.push_back(Polylines::Contour{0, 40000, true, {}, {}});
    EXPECT_EQ(appendOutline(many, nullptr, false, width, height, arena).status, OutlineRef::Status::tooLarge);
}

// A frame's outlines fill blocks of points: an outline that does not fit in what is left of a block
// moves whole to the next, with the contours it already has, and outlines made before it stay where
// they are. Cleared, the arena fills the same blocks again.
TEST(DeviceOutline, OutlinesMoveWholeToTheNextBlockAndEarlierOnesStay) {
    const auto ring = [](double cx, double cy, uint32_t n, Polylines& out) {
        const auto start = static_cast<uint32_t>(out.points.size());
        for (uint32_t i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            out.points.push_back(Vec2{cx + 40 * std::cos(a), cy + 40 * std::sin(a)});
        }
        out.contours.push_back(Polylines::Contour{start, n, true, {}, {}});
    };
    Polylines small, twoRings, big;
    ring(100, 75, 1000, small);
    ring(60, 60, 2000, twoRings);
    ring(140, 90, 2000, twoRings); // the first block holds 4096 points: this contour is past its end
    ring(100, 75, 20000, big);
    const std::vector<const Polylines*> sources = {&small, &twoRings, &big};
    OutlineArena arena;
    std::vector<OutlineRef> refs;
    for (const Polylines* polylines : sources) {
        refs.push_back(appendOutline(*polylines, nullptr, false, width, height, arena));
    }
    const FT_Vector* first = refs[0].view(arena).points;
    for (size_t r = 0; r < refs.size(); ++r) {
        ASSERT_EQ(refs[r].status, OutlineRef::Status::ready) << "outline " << r;
        const FT_Outline outline = refs[r].view(arena);
        ASSERT_EQ(static_cast<size_t>(outline.n_points), sources[r]->points.size()) << "outline " << r;
        for (size_t i = 0; i < sources[r]->points.size(); ++i) {
            const Vec2& p = sources[r]->points[i];
            ASSERT_LE(std::abs(outline.points[i].x - std::lround(p.x * 64)), 1)
                << "outline " << r << " point " << i;
            ASSERT_LE(std::abs(outline.points[i].y - std::lround(p.y * 64)), 1)
                << "outline " << r << " point " << i;
        }
        EXPECT_EQ(refs[r].pointStart >> PointBlocks::offsetBits, r)
            << "outline " << r << " is in the wrong block";
    }
    EXPECT_EQ(refs[0].view(arena).points, first);
    EXPECT_EQ(refs[1].pointStart, uint32_t{1} << PointBlocks::offsetBits); // moved, with its first contour
    EXPECT_EQ(arena.points.usedPoints(), 2 * size_t{PointBlocks::firstBlockPoints} + 20000);
    EXPECT_EQ(arena.points.heldPoints(), arena.points.usedPoints());

    arena.clear();
    EXPECT_EQ(arena.points.usedPoints(), 0u);
    EXPECT_EQ(appendOutline(small, nullptr, false, width, height, arena).view(arena).points, first);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CoreVersusCairo, ::testing::ValuesIn(scenes()),
                         [](const auto& scene) { return std::string(scene.param.name); });

} // namespace
} // namespace orvo::render
