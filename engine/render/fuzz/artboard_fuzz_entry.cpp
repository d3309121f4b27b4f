// The fuzz entry for everything after the reader: an input the reader accepts becomes an instance of
// every artboard, each with its default state machine (or, without one, its first animation), run
// through a fixed schedule of advances and input changes and drawn at a small size the way the game
// draws (the raster core in bands on two threads, outlines shared per file). Besides "never crash,
// never hang, never over-allocate" it holds the sanitizers to account for the arithmetic of
// transforms, flattening, stroking and scan conversion on whatever values a file can hold.

#include "format/orvo_reader.hpp"
#include "render/artboard/artboard_painter.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"
#include "runtime/animation_instance.hpp"
#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace orvo;

constexpr int32_t side = 48;
// The schedule: each round changes every input, advances by its time, and draws on the rounds that
// say so. Times cover a first entry (0), a frame, and steps long enough to finish transitions.
struct Round {
    float seconds;
    float number; // the value number inputs take
    bool draw;
};
constexpr std::array<Round, 5> rounds{{
    {0, 1, true},
    {1.0f / 60, -3.5f, false},
    {0.25f, 100, true},
    {1.0f / 60, 0, false},
    {2.0f, 0.5f, true},
}};

// One renderer, painter and target for the whole run: the game keeps them across frames, and
// starting band threads for every input would cost more than the input.
struct Stage {
    render::Renderer renderer{render::RendererOptions{render::RasterMode::banded, 2, {}}};
    render::ArtboardPainter painter{render::FontLibrary::shared()};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{side} * side);
    render::Surface target{pixels.data(), side, side, side * 4};
};

Stage& stage() {
    static Stage s;
    return s;
}

void changeInputs(runtime::StateMachineInstance& machine, size_t round) {
    const model::StateMachine& m = machine.model();
    for (uint32_t i = 0; i < m.inputs.size(); ++i) {
        switch (m.inputs[i].kind) {
        case model::InputKind::number:
            machine.setNumber(i, rounds[round].number);
            break;
        case model::InputKind::boolean:
            machine.setBoolean(i, machine.inputValue(i) == 0);
            break;
        case model::InputKind::trigger:
            if (round % 2 == 0) {
                machine.fire(i);
            }
            break;
        }
    }
}

void draw(runtime::ArtboardInstance& artboard, render::ArtboardDrawCache& cache) {
    Stage& s = stage();
    s.renderer.beginFrame(&s.target, true, 0xFFFFFFFF);
    // Fitted into the target as a preview is, so the whole frame is on screen.
    const runtime::Bounds b = artboard.bounds();
    const double scale = side / std::max<double>(b.maxX - b.minX, b.maxY - b.minY);
    cairo_matrix_t at;
    cairo_matrix_init_scale(&at, scale, scale);
    cairo_matrix_translate(&at, -b.minX, -b.minY);
    s.renderer.transform(at);
    s.painter.draw(s.renderer, artboard, cache);
    s.renderer.endFrame();
}

void play(const std::shared_ptr<const model::File>& file, uint32_t index,
          const std::shared_ptr<render::SharedOutlines>& outlines) {
    auto artboard = std::make_shared<runtime::ArtboardInstance>(file, index);
    render::ArtboardDrawCache cache;
    cache.shareOutlines(outlines);
    std::unique_ptr<runtime::StateMachineInstance> machine;
    std::unique_ptr<runtime::AnimationInstance> animation;
    if (!artboard->model().stateMachines.empty()) {
        machine = std::make_unique<runtime::StateMachineInstance>(artboard, 0);
    } else if (!artboard->model().animations.empty()) {
        animation = std::make_unique<runtime::AnimationInstance>(artboard, 0);
    }
    for (size_t r = 0; r < rounds.size(); ++r) {
        if (machine != nullptr) {
            changeInputs(*machine, r);
            machine->advance(rounds[r].seconds);
        } else if (animation != nullptr) {
            animation->advance(rounds[r].seconds);
        }
        if (rounds[r].draw) {
            draw(*artboard, cache);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = format::readFile(data, size, nullptr);
    if (file == nullptr) {
        return 0;
    }
    auto outlines = std::make_shared<render::SharedOutlines>(*file);
    for (uint32_t i = 0; i < file->artboards.size(); ++i) {
        play(file, i, outlines);
    }
    return 0;
}
