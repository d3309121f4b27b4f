// Reading and writing speed of the .orvo format on a character-sized synthetic model.

#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace orvo::model;

// `count` shapes, each with a 13-command path, a solid fill and a stroke, plus one animation
// keying every shape's rotation with 8 keyframes.
File syntheticFile(int count) {
    File file;
    // The references a and animation stay valid because nothing more is appended to the containers
    // that hold them. Those for nodes and keyed properties are taken afresh on each pass, as their
    // containers grow.
    Artboard& a = file.artboards.emplace_back();
    a.name = "synthetic";
    a.width = a.height = 512;
    Animation& animation = a.animations.emplace_back();
    animation.name = "wiggle";
    for (int i = 0; i < count; ++i) {
        Node& n = a.nodes.emplace_back();
        n.kind = NodeKind::shape;
        n.name = "shape" + std::to_string(i);
        // Shape 0 is the root and the parent of all the others, so the tree is only two levels
        // deep for any count.
        n.parent = i == 0 ? -1 : 0;
        n.geometry.path.verbs = {PathVerb::move};
        n.geometry.path.points = {{0, 0}};
        // Each pass adds a cubic with three points and a line with one. With the move and the
        // close, that makes 10 verbs and 17 points.
        for (int j = 0; j < 4; ++j) {
            n.geometry.path.verbs.push_back(PathVerb::cubic);
            n.geometry.path.points.insert(n.geometry.path.points.end(), {{1, 2}, {3, 4}, {5, float(j)}});
            n.geometry.path.verbs.push_back(PathVerb::line);
            n.geometry.path.points.push_back({float(j), 9});
        }
        n.geometry.path.verbs.push_back(PathVerb::close);
        n.fills.emplace_back().paint.color = 0xFF336699;
        n.strokes.emplace_back().thickness = 2;
        KeyedProperty& keyed = animation.properties.emplace_back();
        keyed.node = i;
        keyed.property = Property::rotation;
        for (int k = 0; k < 8; ++k) {
            // The first value runs from 0 to 0.875 in steps of 1/8, which floats hold exactly.
            keyed.keyframes.push_back({float(k) / 8, float(k), 0, Interpolation::cubic});
        }
    }
    return file;
}

void BM_ReadFile(benchmark::State& state) {
    // Built once outside the loop, so writing is not part of the measured time.
    std::vector<uint8_t> bytes = orvo::format::writeFile(syntheticFile(int(state.range(0))));
    for (auto _ : state) {
        auto file = orvo::format::readFile(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadFile)->Arg(50)->Arg(500);

void BM_WriteFile(benchmark::State& state) {
    File file = syntheticFile(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = orvo::format::writeFile(file);
        // Kept for the throughput figure, since bytes is gone after each pass. The model does not
        // change, so the last size holds for every pass.
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_WriteFile)->Arg(50)->Arg(500);

} // namespace
