// Renderer throughput. Every scenario is measured against a plain single-threaded Cairo baseline run
// in the same process: Cairo's default anti-aliasing and tolerance, every path built again with
// Cairo's path calls on every draw, gradients made per draw, text drawn with cairo_show_text. The
// `vs_plain` counter is baseline time / this time (higher is faster).
//
// The raster core variants (core_1, core_2) also report, against variants of the same scenario run
// before them: vs_default (Cairo at its defaults, direct_default), vs_tuned (Cairo tuned as the
// engine drew before the core: banded_1 for core_1, banded_2 for core_2), each in wall time and in
// critical-path CPU time (_path, the figure to quote on a busy machine); and px_mean / px_over32, how
// far the picture is from Cairo's defaults. The core's goal on the artboard crowd, single-threaded:
// vs_default >= 2.5 and vs_tuned >= 1.5 at both sizes.
//
// Set RENDER_BENCH_PNG=<folder> to write each scenario's last frame as a PNG, to compare them by eye.

#include "render/artboard/artboard_painter.hpp"
#include "render/artboard/outline.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include "format/orvo_reader.hpp"
#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvo::render {
namespace {

// ---------------------------------------------------------------------------------------------
// Scenes

model::Node shape(int32_t parent, model::GeometryKind kind, float x, float y, float w, float h,
                  model::Color fill) {
    model::Node node;
    node.kind = model::NodeKind::shape;
    node.parent = parent;
    node.geometry.kind = kind;
    node.geometry.x = x;
    node.geometry.y = y;
    node.geometry.width = w;
    node.geometry.height = h;
    if (fill != 0) {
        model::Fill f;
        f.paint.color = fill;
        node.fills.push_back(f);
    }
    return node;
}

void addStroke(model::Node& node, model::Color color, float thickness,
               model::StrokeCap cap = model::StrokeCap::round) {
    model::Stroke s;
    s.paint.color = color;
    s.thickness = thickness;
    s.cap = cap;
    s.join = model::StrokeJoin::round;
    node.strokes.push_back(s);
}

model::Node limb(int32_t parent, float x0, float y0, float x1, float y1, float x2, float y2,
                 model::Color color, float thickness) {
    model::Node node = shape(parent, model::GeometryKind::path, 0, 0, 0, 0, 0);
    node.geometry.path.verbs = {model::PathVerb::move, model::PathVerb::cubic};
    node.geometry.path.points = {{x0, y0}, {x1, y1}, {x1, y2}, {x2, y2}};
    addStroke(node, color, thickness);
    return node;
}

// A zombie-like character of 25 shapes (100 x 150 units): body, head, limbs, face, clothes, with
// fills, strokes, a gradient and a multiply shadow.
model::Artboard character() {
    model::Artboard a;
    a.name = "character";
    a.width = 100;
    a.height = 150;
    std::vector<model::Node>& n = a.nodes;
    n.push_back(model::Node{}); // 0: root group
    model::Node shadow = shape(0, model::GeometryKind::ellipse, 50, 142, 70, 14, 0x66301020);
    shadow.fills[0].paint.blendMode = model::BlendMode::multiply;
    n.push_back(shadow);
    n.push_back(limb(0, 40, 95, 36, 120, 34, 140, 0xFF3B5B2A, 9));                   // left leg
    n.push_back(limb(0, 60, 95, 64, 120, 66, 140, 0xFF3B5B2A, 9));                   // right leg
    n.push_back(shape(0, model::GeometryKind::ellipse, 32, 141, 14, 6, 0xFF2A2A2A)); // shoes
    n.push_back(shape(0, model::GeometryKind::ellipse, 68, 141, 14, 6, 0xFF2A2A2A));
    model::Node body = shape(0, model::GeometryKind::rectangle, 28, 50, 44, 52, 0);
    body.geometry.cornerRadius = 10;
    model::Fill gradient;
    gradient.paint.kind = model::PaintKind::linearGradient;
    gradient.paint.start = {28, 50};
    gradient.paint.end = {72, 102};
    gradient.paint.stops = {{0, 0xFF6E8B3D}, {1, 0xFF34461C}};
    body.fills.push_back(gradient);
    addStroke(body, 0xFF1B2410, 2.5f);
    n.push_back(body);
    n.push_back(shape(0, model::GeometryKind::rectangle, 30, 88, 40, 8, 0xFF5A3B1E)); // belt
    n.push_back(shape(0, model::GeometryKind::rectangle, 46, 89, 8, 6, 0xFFD8B040));  // buckle
    n.push_back(limb(0, 30, 58, 14, 70, 8, 86, 0xFF7FA35A, 8));                       // left arm
    n.push_back(limb(0, 70, 58, 86, 64, 96, 60, 0xFF7FA35A, 8));                      // right arm, reaching
    n.push_back(shape(0, model::GeometryKind::ellipse, 8, 88, 9, 9, 0xFF8DB567));     // hands
    n.push_back(shape(0, model::GeometryKind::ellipse, 96, 60, 9, 9, 0xFF8DB567));
    model::Node head = shape(0, model::GeometryKind::ellipse, 50, 32, 46, 44, 0xFF8DB567);
    addStroke(head, 0xFF1B2410, 2.5f);
    n.push_back(head);
    n.push_back(shape(0, model::GeometryKind::ellipse, 40, 28, 12, 12, 0xFFF4F1E0)); // eyes
    n.push_back(shape(0, model::GeometryKind::ellipse, 60, 27, 10, 14, 0xFFF4F1E0));
    n.push_back(shape(0, model::GeometryKind::ellipse, 41, 29, 4, 4, 0xFFB02020));
    n.push_back(shape(0, model::GeometryKind::ellipse, 59, 29, 4, 4, 0xFFB02020));
    n.push_back(limb(0, 40, 44, 50, 48, 60, 43, 0xFF3A1010, 3)); // mouth
    model::Node hair = shape(0, model::GeometryKind::polygon, 50, 11, 30, 10, 0xFF2B2B1B);
    hair.geometry.sides = 7;
    n.push_back(hair);
    n.push_back(shape(0, model::GeometryKind::ellipse, 32, 36, 6, 4, 0x80C05050)); // cheeks
    n.push_back(shape(0, model::GeometryKind::ellipse, 68, 36, 6, 4, 0x80C05050));
    n.push_back(shape(0, model::GeometryKind::rectangle, 36, 60, 10, 12, 0xFF4E6A2C)); // patches
    n.push_back(shape(0, model::GeometryKind::rectangle, 54, 70, 12, 10, 0xFF4E6A2C));
    model::Node scar = limb(0, 52, 16, 56, 22, 62, 20, 0xFF5A1A1A, 2);
    scar.strokes[0].cap = model::StrokeCap::butt;
    n.push_back(scar);
    return a;
}

std::shared_ptr<runtime::ArtboardInstance> characterInstance() {
    auto file = std::make_shared<model::File>();
    file->artboards.push_back(character());
    return std::make_shared<runtime::ArtboardInstance>(file, 0);
}

// 120 placements on a 15 x 8 grid covering the target, each character about one cell tall.
std::vector<cairo_matrix_t> placements(int width, int height) {
    std::vector<cairo_matrix_t> out;
    const double cellW = width / 15.0, cellH = height / 8.0;
    const double scale = cellH * 1.1 / 150.0;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 15; ++col) {
            cairo_matrix_t m;
            cairo_matrix_init_translate(&m, col * cellW + (row % 2) * cellW * 0.3,
                                        row * cellH - cellH * 0.05);
            cairo_matrix_scale(&m, scale, scale);
            out.push_back(m);
        }
    }
    return out;
}

// 10k small closed shapes of four curves, 4 to 16 pixels across.
std::vector<std::shared_ptr<PathGeometry>> smallPaths(int width, int height) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::shared_ptr<PathGeometry>> out;
    for (int i = 0; i < 10000; ++i) {
        auto path = std::make_shared<PathGeometry>();
        const double x = unit(random) * width, y = unit(random) * height, r = 2 + unit(random) * 6;
        path->moveTo(x + r, y);
        path->cubicTo(x + r, y + r, x, y + r, x - r, y + r * 0.3);
        path->lineTo(x - r, y - r);
        path->quadTo(x, y - 2 * r, x + r, y);
        path->close();
        out.push_back(path);
    }
    return out;
}

// Artwork colours: mostly opaque, some translucent (Cairo takes a slower path for those).
constexpr uint32_t palette[8] = {0xFF204080, 0xFF3B5B2A, 0xFFD8B040, 0xCC204080,
                                 0xFF8DB567, 0xFF5A3B1E, 0x80C05050, 0xFFF4F1E0};

void plainColor(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
}

const char* const words[] = {"BLAM!!", "PEW", "KILLS: 42", "BOOM", "SPLAT!", "ZOMBIE", "CRUNCH", "RATATAT"};

// ---------------------------------------------------------------------------------------------
// Plain Cairo: what a straightforward renderer does per draw.

void plainPath(cairo_t* cr, const PathGeometry& geometry) {
    // Rebuilds the outline call by call, as a renderer without caches has to.
    const cairo_path_t path = geometry.view();
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t* d = &path.data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            cairo_move_to(cr, d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_LINE_TO:
            cairo_line_to(cr, d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_CURVE_TO:
            cairo_curve_to(cr, d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x,
                           d[3].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            cairo_close_path(cr);
            break;
        }
    }
}

void plainSource(cairo_t* cr, const model::Paint& paint, model::Color color, double opacity) {
    if (paint.kind == model::PaintKind::solid) {
        cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                              (color & 0xFF) / 255.0, (color >> 24) / 255.0 * opacity);
        return;
    }
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(paint.start.x, paint.start.y, paint.end.x, paint.end.y);
    for (const model::GradientStop& stop : paint.stops) {
        const model::Color c = stop.color;
        cairo_pattern_add_color_stop_rgba(pattern, stop.position, ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          (c >> 24) / 255.0 * opacity);
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

cairo_operator_t plainOperator(model::BlendMode mode) {
    return mode == model::BlendMode::multiply ? CAIRO_OPERATOR_MULTIPLY : CAIRO_OPERATOR_OVER;
}

void plainArtboard(cairo_t* cr, const runtime::ArtboardInstance& artboard, const cairo_matrix_t& at) {
    PathGeometry outline; // stands in for the shape's own path calls
    for (size_t i = 0; i < artboard.nodeCount(); ++i) {
        const model::Node& node = artboard.modelNode(i);
        const runtime::NodeState& state = artboard.node(i);
        if (node.kind != model::NodeKind::shape || !state.shown) {
            continue;
        }
        cairo_save(cr);
        cairo_set_matrix(cr, &at);
        const cairo_matrix_t world = toCairo(state.world);
        cairo_transform(cr, &world);
        for (const model::Fill& fill : node.fills) {
            cairo_new_path(cr);
            const model::Geometry& g = node.geometry;
            if (g.kind == model::GeometryKind::ellipse) {
                cairo_save(cr);
                cairo_translate(cr, g.x, g.y);
                cairo_scale(cr, g.width / 2, g.height / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
            } else if (g.kind == model::GeometryKind::rectangle && g.cornerRadius == 0) {
                cairo_rectangle(cr, g.x, g.y, g.width, g.height);
            } else {
                buildOutline(g, state, outline);
                plainPath(cr, outline);
            }
            plainSource(cr, fill.paint, fill.paint.color, state.worldOpacity);
            cairo_set_operator(cr, plainOperator(fill.paint.blendMode));
            cairo_fill(cr);
        }
        for (const model::Stroke& stroke : node.strokes) {
            cairo_new_path(cr);
            buildOutline(node.geometry, state, outline);
            plainPath(cr, outline);
            plainSource(cr, stroke.paint, stroke.paint.color, state.worldOpacity);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_line_width(cr, stroke.thickness);
            cairo_set_line_cap(cr, stroke.cap == model::StrokeCap::round ? CAIRO_LINE_CAP_ROUND
                                                                         : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

// ---------------------------------------------------------------------------------------------
// Harness

struct Target {
    int width, height;
    std::vector<uint32_t> pixels;
    Surface surface;
    Target(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {
        surface = Surface{pixels.data(), w, h, w * 4};
    }
    void writePng(const std::string& name) {
        const char* folder = std::getenv("RENDER_BENCH_PNG");
        if (folder == nullptr) {
            return;
        }
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
        cairo_surface_write_to_png(s, (std::string(folder) + "/" + name + ".png").c_str());
        cairo_surface_destroy(s);
    }
};

// Per frame, of each scenario's plain baseline, by scenario name: wall seconds and critical-path
// CPU seconds.
struct Baseline {
    double wall = 0;
    double path = 0;
};
std::map<std::string, Baseline>& baselines() {
    static std::map<std::string, Baseline> table;
    return table;
}

// Every variant's figures and last frame, by scenario and variant: the raster core is compared with
// Cairo at its defaults and with Cairo tuned (the engine's settings before the core), in time and
// in pixels.
struct Measured {
    Baseline time;
    std::vector<uint32_t> frame;
};
std::map<std::pair<std::string, int64_t>, Measured>& measured() {
    static std::map<std::pair<std::string, int64_t>, Measured> table;
    return table;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the frames and reports, besides Google Benchmark's own figures:
//   vs_plain       the plain baseline's wall time / this wall time;
//   path_ms        the frame's critical path in CPU time: the calling thread's CPU time, with its
//                  own band replaced by the slowest band. On a machine shared with other work this
//                  is what the frame would take alone; wall time also counts time lost to others;
//   vs_plain_path  the plain baseline's path_ms / this path_ms.
template <typename Frame>
Baseline measure(benchmark::State& state, const std::string& scenario, bool isBaseline, Renderer* renderer,
                 Frame&& frame) {
    using Clock = std::chrono::steady_clock;
    if (renderer != nullptr && renderer->rasterizer() != nullptr) {
        renderer->rasterizer()->setTiming(true);
    }
    double wall = 0, path = 0, bandSum = 0, bandMax = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = threadSeconds();
        frame();
        double cpu = threadSeconds() - cpuStart;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        if (renderer != nullptr && renderer->rasterizer() != nullptr) {
            const std::vector<double>& bands = renderer->rasterizer()->lastBandSeconds();
            cpu += *std::max_element(bands.begin(), bands.end()) - bands.front();
            double sum = 0;
            for (double b : bands) {
                sum += b;
            }
            bandSum += sum;
            bandMax += *std::max_element(bands.begin(), bands.end());
        }
        path += cpu;
        ++frames;
    }
    wall /= static_cast<double>(frames);
    path /= static_cast<double>(frames);
    if (isBaseline) {
        baselines()[scenario] = Baseline{wall, path};
    }
    state.counters["path_ms"] = path * 1e3;
    if (bandMax > 0) {
        // How evenly the bands share the raster work: 1 when perfectly even.
        state.counters["band_balance"] =
            bandSum / bandMax / static_cast<double>(renderer->rasterizer()->threads());
    }
    const auto found = baselines().find(scenario);
    if (found != baselines().end()) {
        state.counters["vs_plain"] = found->second.wall / wall;
        state.counters["vs_plain_path"] = found->second.path / path;
    }
    return Baseline{wall, path};
}

enum Variant : int64_t {
    plain,         // plain Cairo, default settings, one thread
    directDefault, // this renderer, one thread drawing directly, Cairo's default settings
    directFast,    // one thread drawing directly, Cairo tuned (4 x 4 samples, tolerance 0.5)
    banded1,       // display list, one band, Cairo tuned
    banded2,       // display list, one band per core (2 here), Cairo tuned
    core1,         // display list, one band, the raster core (the engine's settings)
    core2,         // display list, one band per core (2 here), the raster core
};

const char* variantName(int64_t v) {
    static const char* const names[] = {"plain",    "direct_default", "direct_fast", "banded_1",
                                        "banded_2", "core_1",         "core_2"};
    return names[v];
}

RendererOptions optionsFor(int64_t variant) {
    RendererOptions options;
    options.mode =
        variant == directDefault || variant == directFast ? RasterMode::direct : RasterMode::banded;
    options.threads = variant == banded2 || variant == core2 ? 2 : 1;
    options.raster = variant == directDefault ? RasterSettings::cairoOnly()
                     : variant >= core1       ? RasterSettings{}
                                              : RendererOptions::fastRaster();
    return options;
}

// Mean difference per channel (in 1/255) and the number of pixels more than 32/255 apart in any
// channel, as benchmark counters. Both frames have the same size.
void countPixelDifferences(benchmark::State& state, const std::vector<uint32_t>& frame,
                           const std::vector<uint32_t>& reference) {
    double sum = 0;
    int64_t over = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(int((frame[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
        over += worst > 32;
    }
    state.counters["px_mean"] = sum / (static_cast<double>(frame.size()) * 4);
    state.counters["px_over32"] = static_cast<double>(over);
}

// Records `variant`'s figures and frame; for a core variant, reports its ratios to Cairo at its
// defaults (direct_default) and tuned (banded_1, or banded_2 for core_2) in this run, and how its
// picture differs from Cairo's defaults: mean absolute difference per channel (1/255) and pixels
// more than 32/255 apart.
void compareVariants(benchmark::State& state, const std::string& scenario, int64_t variant, double wall,
                     double path, const std::vector<uint32_t>& frame) {
    measured()[{scenario, variant}] = Measured{Baseline{wall, path}, frame};
    if (variant < core1) {
        return;
    }
    const auto cairoDefault = measured().find({scenario, directDefault});
    const auto cairoTuned = measured().find({scenario, variant == core2 ? banded2 : banded1});
    if (cairoTuned != measured().end()) {
        state.counters["vs_tuned"] = cairoTuned->second.time.wall / wall;
        state.counters["vs_tuned_path"] = cairoTuned->second.time.path / path;
    }
    if (cairoDefault == measured().end()) {
        return;
    }
    state.counters["vs_default"] = cairoDefault->second.time.wall / wall;
    state.counters["vs_default_path"] = cairoDefault->second.time.path / path;
    const std::vector<uint32_t>& reference = cairoDefault->second.frame;
    if (reference.size() != frame.size() || frame.empty()) {
        return;
    }
    countPixelDifferences(state, frame, reference);
}

cairo_t* plainContext(Target& target) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.pixels.data()), CAIRO_FORMAT_ARGB32, target.width,
        target.height, target.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    return cr;
}

void clearPlain(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0xD5 / 255.0, 0xB2 / 255.0, 0xBE / 255.0, 1);
    cairo_paint(cr);
    cairo_restore(cr);
}

constexpr uint32_t background = 0xFFD5B2BE;

// ---------------------------------------------------------------------------------------------
// Scenarios

// Draws the small paths with `style` (a fill, or a stroke of its thickness), in plain Cairo or in the
// variant's renderer. Filled and stroked runs side by side show what a stroke costs against a fill.
void drawSmallPaths(benchmark::State& state, const std::string& scenario, const PaintState& style) {
    const int64_t variant = state.range(0);
    Target target(1280, 720);
    static const auto paths = smallPaths(1280, 720);
    PaintState paint = style;
    const bool stroke = style.style == PaintStyle::stroke;
    if (variant == plain) {
        cairo_t* cr = plainContext(target);
        measure(state, scenario, true, nullptr, [&] {
            clearPlain(cr);
            for (size_t i = 0; i < paths.size(); ++i) {
                cairo_new_path(cr);
                plainPath(cr, *paths[i]);
                plainColor(cr, palette[i % 8]);
                if (stroke) {
                    cairo_set_line_width(cr, style.thickness);
                    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
                    cairo_stroke(cr);
                } else {
                    cairo_fill(cr);
                }
            }
            cairo_surface_flush(cairo_get_target(cr));
        });
        cairo_destroy(cr);
    } else {
        Renderer renderer(optionsFor(variant));
        const Baseline time = measure(state, scenario, false, &renderer, [&] {
            renderer.beginFrame(&target.surface, true, background);
            for (size_t i = 0; i < paths.size(); ++i) {
                paint.color = palette[i % 8];
                renderer.drawPath(paths[i], paint);
            }
            renderer.endFrame();
        });
        compareVariants(state, scenario, variant, time.wall, time.path, target.pixels);
    }
    target.writePng(scenario + "_" + variantName(variant));
}

void BM_SmallPaths(benchmark::State& state) {
    drawSmallPaths(state, "small_paths", PaintState{});
}

void BM_SmallStrokes(benchmark::State& state) {
    PaintState stroke;
    stroke.style = PaintStyle::stroke;
    stroke.thickness = 2;
    drawSmallPaths(state, "small_strokes", stroke);
}

// Times frames of `artboard` drawn once under each of `at` by `renderer` into `target`.
Baseline measureArtboardScene(benchmark::State& state, const std::string& scenario, Renderer& renderer,
                              Target& target, const runtime::ArtboardInstance& artboard,
                              const std::vector<cairo_matrix_t>& at) {
    ArtboardPainter painter(FontLibrary::shared());
    ArtboardDrawCache cache;
    return measure(state, scenario, false, &renderer, [&] {
        renderer.beginFrame(&target.surface, true, background);
        for (const cairo_matrix_t& m : at) {
            renderer.save();
            renderer.transform(m);
            painter.draw(renderer, artboard, cache);
            renderer.restore();
        }
        renderer.endFrame();
    });
}

void BM_Artboards(benchmark::State& state) {
    const int64_t variant = state.range(0);
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const std::string scenario = "artboards_" + std::to_string(width);
    Target target(width, height);
    auto artboard = characterInstance();
    const std::vector<cairo_matrix_t> at = placements(width, height);
    if (variant == plain) {
        cairo_t* cr = plainContext(target);
        measure(state, scenario, true, nullptr, [&] {
            clearPlain(cr);
            for (const cairo_matrix_t& m : at) {
                plainArtboard(cr, *artboard, m);
            }
            cairo_surface_flush(cairo_get_target(cr));
        });
        cairo_destroy(cr);
    } else {
        Renderer renderer(optionsFor(variant));
        const Baseline time = measureArtboardScene(state, scenario, renderer, target, *artboard, at);
        compareVariants(state, scenario, variant, time.wall, time.path, target.pixels);
    }
    target.writePng(scenario + "_" + variantName(variant));
}

// The raster core's goal, measured so that a busy machine disturbs it least: the crowd drawn
// single-threaded by Cairo at its defaults (direct_default), by Cairo tuned (banded_1) and by the
// core (core_1), one frame of each in turn, each timed in thread CPU time; the medians give
// default_ms, tuned_ms, core_ms and the ratios vs_default, vs_tuned (goal: >= 2.5 and >= 1.5 at
// both sizes). px_mean / px_over32 compare the core's picture with Cairo's defaults.
// Draws frames with Cairo at its defaults, Cairo tuned and the core in turn, `frame(renderer, way)`
// drawing one; reports the medians and ratios described above.
template <typename Frame>
void interleavedRatios(benchmark::State& state, int width, int height, Frame&& frame) {
    constexpr int64_t ways[3] = {directDefault, banded1, core1};
    std::vector<std::unique_ptr<Renderer>> renderers;
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<std::vector<double>> seconds(3);
    for (const int64_t way : ways) {
        renderers.push_back(std::make_unique<Renderer>(optionsFor(way)));
        targets.push_back(std::make_unique<Target>(width, height));
    }
    for (auto _ : state) {
        for (size_t w = 0; w < 3; ++w) {
            const double start = threadSeconds();
            renderers[w]->beginFrame(&targets[w]->surface, true, background);
            frame(*renderers[w], w);
            renderers[w]->endFrame();
            seconds[w].push_back(threadSeconds() - start);
        }
    }
    double median[3];
    for (size_t w = 0; w < 3; ++w) {
        std::vector<double>& s = seconds[w];
        std::nth_element(s.begin(), s.begin() + static_cast<ptrdiff_t>(s.size() / 2), s.end());
        median[w] = s[s.size() / 2];
    }
    state.counters["default_ms"] = median[0] * 1e3;
    state.counters["tuned_ms"] = median[1] * 1e3;
    state.counters["core_ms"] = median[2] * 1e3;
    state.counters["vs_default"] = median[0] / median[2];
    state.counters["vs_tuned"] = median[1] / median[2];
    countPixelDifferences(state, targets[2]->pixels, targets[0]->pixels);
}

void BM_CrowdRatios(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto artboard = characterInstance();
    const std::vector<cairo_matrix_t> at = placements(width, height);
    std::vector<ArtboardDrawCache> caches(3);
    ArtboardPainter painter(FontLibrary::shared());
    interleavedRatios(state, width, height, [&](Renderer& renderer, size_t way) {
        for (const cairo_matrix_t& m : at) {
            renderer.save();
            renderer.transform(m);
            painter.draw(renderer, *artboard, caches[way]);
            renderer.restore();
        }
    });
}

// 96 comic words, 24 to 60 pixels high, spread over a 1280 x 720 frame.
void BM_Text(benchmark::State& state) {
    const int64_t variant = state.range(0);
    Target target(1280, 720);
    struct Word {
        cairo_matrix_t at;
        size_t index;
    };
    std::vector<Word> placed;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    for (size_t i = 0; i < 96; ++i) {
        Word w;
        cairo_matrix_init_translate(&w.at, unit(random) * 1100, unit(random) * 660);
        cairo_matrix_rotate(&w.at, (unit(random) - 0.5) * 0.6);
        w.index = i % 8;
        placed.push_back(w);
    }
    const auto sizeOf = [](size_t i) { return 24.0 + static_cast<double>(i % 5) * 9.0; };
    if (variant == plain) {
        cairo_t* cr = plainContext(target);
        cairo_select_font_face(cr, "Comic Neue", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        measure(state, "text", true, nullptr, [&] {
            clearPlain(cr);
            for (size_t i = 0; i < placed.size(); ++i) {
                cairo_save(cr);
                cairo_set_matrix(cr, &placed[i].at);
                cairo_set_font_size(cr, sizeOf(i));
                cairo_move_to(cr, 0, sizeOf(i));
                cairo_set_source_rgba(cr, 0.1, 0.05, 0.05, 1);
                cairo_show_text(cr, words[placed[i].index]);
                cairo_restore(cr);
            }
            cairo_surface_flush(cairo_get_target(cr));
        });
        cairo_destroy(cr);
    } else {
        std::vector<model::Node> nodes;
        for (size_t i = 0; i < placed.size(); ++i) {
            model::Node node;
            node.kind = model::NodeKind::text;
            node.textRun.text = words[placed[i].index];
            node.textRun.size = static_cast<float>(sizeOf(i));
            node.textRun.align = model::TextAlign::left;
            node.textRun.color = 0xFF1A0D0D;
            node.textRun.boxHeight = static_cast<float>(sizeOf(i) * 1.3);
            nodes.push_back(node);
        }
        auto file = std::make_shared<model::File>();
        model::Artboard a;
        a.width = 1280;
        a.height = 720;
        a.clip = false;
        a.nodes = nodes;
        file->artboards.push_back(a);
        // One artboard per word so that each sits under its own placement.
        std::vector<std::shared_ptr<runtime::ArtboardInstance>> single;
        std::vector<std::unique_ptr<ArtboardDrawCache>> caches;
        for (size_t i = 0; i < placed.size(); ++i) {
            auto one = std::make_shared<model::File>();
            model::Artboard b = a;
            b.nodes = {nodes[i]};
            one->artboards.push_back(b);
            single.push_back(std::make_shared<runtime::ArtboardInstance>(one, 0));
            caches.push_back(std::make_unique<ArtboardDrawCache>());
        }
        Renderer renderer(optionsFor(variant));
        ArtboardPainter painter(FontLibrary::shared());
        measure(state, "text", false, &renderer, [&] {
            renderer.beginFrame(&target.surface, true, background);
            for (size_t i = 0; i < placed.size(); ++i) {
                renderer.save();
                renderer.transform(placed[i].at);
                painter.draw(renderer, *single[i], *caches[i]);
                renderer.restore();
            }
            renderer.endFrame();
        });
    }
    target.writePng(std::string("text_") + variantName(variant));
}

// Cairo's anti-aliasing modes and curve tolerance, on the artboard scene at 1280 x 720, one
// thread drawing directly; vs_plain compares with the plain baseline above.
void BM_RasterSettings(benchmark::State& state) {
    const cairo_antialias_t antialias = static_cast<cairo_antialias_t>(state.range(0));
    const double tolerance = static_cast<double>(state.range(1)) / 100.0;
    Target target(1280, 720);
    auto artboard = characterInstance();
    const std::vector<cairo_matrix_t> at = placements(1280, 720);
    RendererOptions options;
    options.mode = RasterMode::direct;
    options.raster = RasterSettings::cairoOnly(antialias, tolerance);
    Renderer renderer(options);
    measureArtboardScene(state, "artboards_1280", renderer, target, *artboard, at);
    target.writePng("settings_aa" + std::to_string(state.range(0)) + "_tol" + std::to_string(state.range(1)));
}

// Scales `b` to fit 1920 x 1080 and centres it there.
cairo_matrix_t fitInto1080p(const runtime::Bounds& b) {
    const double scale = std::min(1920.0 / (b.maxX - b.minX), 1080.0 / (b.maxY - b.minY));
    cairo_matrix_t fit;
    cairo_matrix_init_translate(&fit, 960, 540);
    cairo_matrix_scale(&fit, scale, scale);
    cairo_matrix_translate(&fit, -(b.minX + b.maxX) / 2, -(b.minY + b.maxY) / 2);
    return fit;
}

// The file RENDER_BENCH_ORVO names, or nullptr with the benchmark skipped and told why.
std::shared_ptr<const model::File> orvoFromEnvironment(benchmark::State& state) {
    const char* path = std::getenv("RENDER_BENCH_ORVO");
    if (path == nullptr) {
        state.SkipWithError("set RENDER_BENCH_ORVO to an .orvo file");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto file = format::readFile(bytes.data(), bytes.size());
    if (file == nullptr) {
        state.SkipWithError("not a valid .orvo file");
    }
    return file;
}

// A real artboard: RENDER_BENCH_ORVO=<file.orvo> draws its default artboard, its default state
// machine advancing 1/60 s per frame, fitted into 1920 x 1080. Skipped without the variable. The
// baseline here is this renderer drawing directly with Cairo's defaults (plain Cairo cannot read
// the file), so vs_plain reads "against one thread at default settings".
void BM_OrvoFile(benchmark::State& state) {
    auto file = orvoFromEnvironment(state);
    if (file == nullptr) {
        return;
    }
    const int64_t variant = state.range(0);
    Target target(1920, 1080);
    auto artboard = std::make_shared<runtime::ArtboardInstance>(file, 0);
    std::unique_ptr<runtime::StateMachineInstance> machine;
    if (!artboard->model().stateMachines.empty()) {
        machine = std::make_unique<runtime::StateMachineInstance>(artboard, 0);
    }
    const cairo_matrix_t fit = fitInto1080p(artboard->bounds());
    Renderer renderer(optionsFor(variant));
    ArtboardPainter painter(FontLibrary::shared());
    ArtboardDrawCache cache;
    measure(state, "orvo_file", variant == directDefault, &renderer, [&] {
        if (machine != nullptr) {
            machine->advance(1.0f / 60.0f);
        }
        renderer.beginFrame(&target.surface, true, background);
        renderer.transform(fit);
        painter.draw(renderer, *artboard, cache);
        renderer.endFrame();
    });
    target.writePng(std::string("orvo_file_") + variantName(variant));
}

// BM_OrvoFile's artboard (RENDER_BENCH_ORVO) at 1920 x 1080, measured as BM_CrowdRatios is; the
// state machine does not advance, so that every way draws the same picture.
void BM_OrvoRatios(benchmark::State& state) {
    auto file = orvoFromEnvironment(state);
    if (file == nullptr) {
        return;
    }
    auto artboard = std::make_shared<runtime::ArtboardInstance>(file, 0);
    if (!artboard->model().stateMachines.empty()) {
        runtime::StateMachineInstance machine(artboard, 0);
        machine.advance(1.0f); // past any fade-in
    }
    const cairo_matrix_t fit = fitInto1080p(artboard->bounds());
    std::vector<ArtboardDrawCache> caches(3);
    ArtboardPainter painter(FontLibrary::shared());
    interleavedRatios(state, 1920, 1080, [&](Renderer& renderer, size_t way) {
        renderer.transform(fit);
        painter.draw(renderer, *artboard, caches[way]);
    });
}

void variants(benchmark::internal::Benchmark* b) {
    for (int64_t v = plain; v <= core2; ++v) {
        b->Args({v});
    }
}

void artboardVariants(benchmark::internal::Benchmark* b) {
    for (const auto& size :
         {std::pair<int64_t, int64_t>{1280, 720}, std::pair<int64_t, int64_t>{1920, 1080}}) {
        for (int64_t v = plain; v <= core2; ++v) {
            b->Args({v, size.first, size.second});
        }
    }
}

void settings(benchmark::internal::Benchmark* b) {
    for (const int64_t aa : {CAIRO_ANTIALIAS_DEFAULT, CAIRO_ANTIALIAS_FAST, CAIRO_ANTIALIAS_NONE}) {
        for (const int64_t tolerance : {10, 25, 50, 100}) {
            b->Args({aa, tolerance});
        }
    }
}

BENCHMARK(BM_SmallPaths)
    ->Apply(variants)
    ->ArgNames({"variant"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallStrokes)
    ->Apply(variants)
    ->ArgNames({"variant"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Artboards)
    ->Apply(artboardVariants)
    ->ArgNames({"variant", "w", "h"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdRatios)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvoRatios)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Apply(variants)->ArgNames({"variant"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvoFile)
    ->Arg(directDefault)
    ->Arg(directFast)
    ->Arg(banded1)
    ->Arg(banded2)
    ->Arg(core1)
    ->Arg(core2)
    ->ArgNames({"variant"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterSettings)
    ->Apply(settings)
    ->ArgNames({"aa", "tol%"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvo::render
