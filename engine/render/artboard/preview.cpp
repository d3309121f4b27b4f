/*
 * Draws one or more frames of an artboard into a single wide Cairo image and writes it as a PNG.
 * renderPreview checks the options, builds the artboard instance and its first state machine, sets
 * inputs and triggers, and only then runs time forward. The machine is built on the same instance
 * the painter draws, so each later frame of a sheet continues from the one before. Failures come
 * back as a status with a message, and the file is written only after every frame is drawn.
 */
#include "render/artboard/preview.hpp"

#include "render/artboard/artboard_painter.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace orvo::render {

namespace {

// State machines advance in display-frame steps, as in the game, so that transitions and mixes
// see the same time slices.
constexpr float step = 1.0f / 60.0f;

void advance(runtime::StateMachineInstance* machine, float seconds) {
    if (machine == nullptr) {
        return;
    }
    machine->advance(0); // enters the first states
    // The last slice is whatever remains: 0.04 s runs as two slices of 1/60 s and one of about
    // 0.0067 s. With 0 seconds the loop does not run.
    for (float left = seconds; left > 0; left -= step) {
        machine->advance(std::min(step, left));
    }
}

wendo::Status applyInputs(runtime::StateMachineInstance* machine, const PreviewOptions& options) {
    if (machine == nullptr) {
        if (!options.inputs.empty() || !options.fires.empty()) {
            return wendo::fail("the artboard has no state machine to take inputs");
        }
        return {};
    }
    // Numbers are looked up first, so a name used by both kinds sets the number. A negative index
    // means not found, and the first unknown name ends the whole preview.
    for (const auto& [name, value] : options.inputs) {
        if (int32_t input = machine->findInput(name, model::InputKind::number); input >= 0) {
            machine->setNumber(static_cast<uint32_t>(input), value);
        } else if ((input = machine->findInput(name, model::InputKind::boolean)) >= 0) {
            machine->setBoolean(static_cast<uint32_t>(input), value != 0);
        } else {
            return wendo::fail("no number or boolean input named \"" + name + "\"");
        }
    }
    for (const std::string& name : options.fires) {
        const int32_t input = machine->findInput(name, model::InputKind::trigger);
        if (input < 0) {
            return wendo::fail("no trigger named \"" + name + "\"");
        }
        machine->fire(static_cast<uint32_t>(input));
    }
    return {};
}

void checker(cairo_t* cr, int width, int height) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    // Odd rows start 8 pixels in, which makes the squares alternate. They are gathered into one
    // path and filled once.
    for (int y = 0; y < height; y += 8) {
        for (int x = (y / 8) % 2 * 8; x < width; x += 16) {
            cairo_rectangle(cr, x, y, 8, 8);
        }
    }
    cairo_fill(cr);
}

// Contain, centred: the artboard's bounds fill as much of the cell as they can.
cairo_matrix_t fit(const runtime::ArtboardInstance& artboard, double cellX, int width, int height) {
    const runtime::Bounds b = artboard.bounds();
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    // The smaller ratio lets both sides fit: bounds of 100 x 150 in a 512 x 512 cell scale by
    // about 3.41, leaving some 85 pixels free left and right.
    const double scale = std::min(width / w, height / h);
    cairo_matrix_t m;
    // Cairo applies the last call to a point first: the bounds' centre moves to the origin, is
    // scaled, then lands in the middle of the cell.
    cairo_matrix_init_translate(&m, cellX + width / 2.0, height / 2.0);
    cairo_matrix_scale(&m, scale, scale);
    cairo_matrix_translate(&m, -(b.minX + b.maxX) / 2.0, -(b.minY + b.maxY) / 2.0);
    return m;
}

} // namespace

wendo::Status renderPreview(const std::shared_ptr<const model::File>& file, const PreviewOptions& options,
                            const std::string& pngPath) {
    if (file == nullptr || file->artboards.empty()) {
        return wendo::fail("the file has no artboards");
    }
    if (options.width < 1 || options.height < 1 || options.width > maxPreviewSide ||
        options.height > maxPreviewSide) {
        return wendo::fail("the size must be between 1 and " + std::to_string(maxPreviewSide) +
                           " pixels a side");
    }
    if (options.sheet < 1 || options.sheet > maxPreviewSheet) {
        return wendo::fail("a sheet has 1 to " + std::to_string(maxPreviewSheet) + " frames");
    }
    // The negated test also refuses NaN, and an infinite time would keep the loop in advance from
    // ending.
    if (!(options.time >= 0 && std::isfinite(options.time))) {
        return wendo::fail("the time must be a number of seconds, 0 or more");
    }
    uint32_t index = 0;
    if (!options.artboard.empty()) {
        const auto found = std::find_if(file->artboards.begin(), file->artboards.end(),
                                        [&](const model::Artboard& a) { return a.name == options.artboard; });
        if (found == file->artboards.end()) {
            return wendo::fail("no artboard named \"" + options.artboard + "\"");
        }
        index = static_cast<uint32_t>(found - file->artboards.begin());
    }
    auto artboard = std::make_shared<runtime::ArtboardInstance>(file, index);
    std::unique_ptr<runtime::StateMachineInstance> machine;
    if (!artboard->model().stateMachines.empty()) {
        machine = std::make_unique<runtime::StateMachineInstance>(artboard, 0);
    }
    // Inputs go in before the first advance, so they are already in place when the first states
    // are entered.
    if (wendo::Status applied = applyInputs(machine.get(), options); !applied) {
        return applied;
    }
    advance(machine.get(), options.time);

    const int width = options.width * options.sheet;
    // Cairo reports a failed creation through the surface's status, not a null pointer, hence the
    // check below. A large sheet can get there: 64 frames of 8192 pixels are 524288 pixels wide.
    const CairoSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, options.height));
    cairo_surface_t* surface = picture.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return wendo::fail("cannot make a picture of " + std::to_string(width) + " x " +
                           std::to_string(options.height));
    }
    if (options.checker) {
        const CairoContext cr(cairo_create(surface));
        checker(cr.get(), width, options.height);
    }
    // Cairo must finish its own drawing before the pixels are written directly. The target points
    // into the picture's memory, so the picture has to outlive the drawing.
    cairo_surface_flush(surface);
    const Surface target{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), width,
                         options.height, cairo_image_surface_get_stride(surface)};
    Renderer renderer;
    ArtboardPainter painter(FontLibrary::shared());
    ArtboardDrawCache cache;
    for (int frame = 0; frame < options.sheet; ++frame) {
        // Frame 0 shows the state at options.time. With a sheet of 4, the others follow at 0.25,
        // 0.5 and 0.75 s after it; without a machine all frames are alike.
        if (frame > 0 && machine != nullptr) {
            for (float left = 1.0f / static_cast<float>(options.sheet); left > 0; left -= step) {
                machine->advance(std::min(step, left));
            }
        }
        // Each frame targets the whole sheet, so it must not clear: that would wipe the
        // checkerboard and the cells already drawn.
        renderer.beginFrame(&target, false, 0);
        auto cell = std::make_shared<PathGeometry>();
        cell->moveTo(frame * options.width, 0);
        cell->lineTo((frame + 1) * options.width, 0);
        cell->lineTo((frame + 1) * options.width, options.height);
        cell->lineTo(frame * options.width, options.height);
        cell->close();
        renderer.clip(cell); // an unclipped artboard stays in its own frame
        const cairo_matrix_t at = fit(*artboard, frame * options.width, options.width, options.height);
        renderer.transform(at);
        painter.draw(renderer, *artboard, cache);
        renderer.endFrame();
    }
    // Tells Cairo that the pixels changed outside its own calls, before it reads them for the PNG.
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, pngPath.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return wendo::fail("cannot write " + pngPath + ": " + cairo_status_to_string(status));
    }
    return {};
}

} // namespace orvo::render
