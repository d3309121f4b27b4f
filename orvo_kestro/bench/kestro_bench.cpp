// The bindings' own cost per call, over an engine whose functions do nothing: path encoding, paint
// updates, batch calls, named lookups and the alignment transform.

#include "orvo_kestro.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Handle = uint64_t;

// Starts at 1 because handle 0 means none.
uint64_t nextHandle = 1;
Handle make() {
    return nextHandle++;
}
void none() {}
void release(Handle) {}
// Consumes one byte chosen by `count`, so both arguments are used.
void append(const uint8_t* buffer, uint32_t count) {
    benchmark::DoNotOptimize(buffer[count % 1024]);
}
void update(Handle, uint8_t, const uint8_t* buffer, uint16_t) {
    benchmark::DoNotOptimize(buffer[0]);
}
// Reads the last handle, so `count` must be at least 1; the smallest batch measured below is 1.
void batch(const Handle* machines, uint64_t count, float) {
    benchmark::DoNotOptimize(machines[count - 1]);
}
// The result depends on the owner and the first character, so both arguments are used without a
// real search.
Handle named(Handle owner, const char* name) {
    return owner + static_cast<uint8_t>(name[0]);
}
void draw(Handle, Handle) {}
void transform(float, float, float, float, float, float) {}

template <typename F>
kestro::native::Symbol entry(const char* name, F* function) {
    return {name, reinterpret_cast<void*>(function)};
}

void installNullEngine() {
    static const kestro::native::Symbol table[] = {
        entry("appendCommands", &append),
        entry("makeRenderPath", &make),
        entry("makeEmptyRenderPath", &make),
        entry("deleteRenderPath", &release),
        entry("makeRenderPaint", &make),
        entry("updatePaint", &update),
        entry("deleteRenderPaint", &release),
        entry("stateMachineInstanceBatchAdvance", &batch),
        entry("deleteStateMachineInstance", &release),
        entry("deleteArtboardInstance", &release),
        entry("artboardComponentNamed", &named),
        entry("boundRenderer", &make),
        entry("drawPath", &draw),
        entry("transform", &transform),
        entry("save", &none),
        entry("restore", &none),
    };
    kestro::native::installSymbolTable(table, std::size(table));
}

// One path serves all iterations, so its construction is not timed. `renderPath()` runs once per
// batch of lines, which spreads its cost over more commands as the argument grows.
void BM_PathEncode(benchmark::State& state) {
    installNullEngine();
    kestro::FFIRenderPath path;
    const int64_t commands = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < commands; ++i) {
            path.lineTo(static_cast<double>(i), static_cast<double>(-i));
        }
        benchmark::DoNotOptimize(path.renderPath());
    }
    // Counts each `lineTo` as an item, so the rates for 5, 200 and 5000 commands can be compared.
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_PathEncode)->Arg(5)->Arg(200)->Arg(5000);

void BM_PaintUpdate(benchmark::State& state) {
    installNullEngine();
    kestro::FFIRenderPaint paint;
    uint32_t alpha = 0;
    for (auto _ : state) {
        // The counter's low byte becomes the colour's alpha, going from 255 back to 0, and the
        // thickness cycles through 0 to 7. Both therefore differ from the previous iteration, and
        // no update repeats the old values.
        paint.setColor((++alpha & 0xFF) << 24);
        paint.setThickness(alpha & 7);
        benchmark::DoNotOptimize(paint.nativePaint());
    }
}
BENCHMARK(BM_PaintUpdate);

void BM_DrawUnchangedPath(benchmark::State& state) {
    installNullEngine();
    auto renderer = kestro::Renderer::make();
    auto path = kestro::Renderer::makePath();
    auto paint = kestro::Renderer::makePaint();
    // The path gets its commands before the timed loop and is not touched again, so the loop
    // measures repeated draws of the same content.
    path->moveTo(0, 0);
    path->lineTo(10, 10);
    for (auto _ : state) {
        renderer.drawPath(*path, *paint);
    }
}
BENCHMARK(BM_DrawUnchangedPath);

void BM_BatchAdvance(benchmark::State& state) {
    installNullEngine();
    // `owned` keeps the machines alive while `machines` holds plain pointers for the batch call.
    // Growing `owned` moves the unique pointers but not the objects they point to, so earlier
    // pointers stay valid.
    std::vector<std::unique_ptr<kestro::FFIStateMachine>> owned;
    std::vector<kestro::StateMachine*> machines;
    for (int64_t i = 0; i < state.range(0); ++i) {
        owned.push_back(std::make_unique<kestro::FFIStateMachine>(make()));
        machines.push_back(owned.back().get());
    }
    for (auto _ : state) {
        kestro::batchAdvanceFFI(machines, 1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchAdvance)->Arg(1)->Arg(100)->Arg(1000);

void BM_NamedLookup(benchmark::State& state) {
    installNullEngine();
    kestro::FFIOrvoArtboard artboard(make());
    for (auto _ : state) {
        benchmark::DoNotOptimize(artboard.component("muzzle"));
    }
}
BENCHMARK(BM_NamedLookup);

void BM_ComputeAlignment(benchmark::State& state) {
    // The frame is 2560 by 1440 and the content 400 by 300, so the width and height ratios differ
    // (6.4 and 4.8). The content's corner is also away from the origin, which brings its offset
    // into the calculation.
    const wendo::AABB frame = wendo::AABB::fromValues(0, 0, 2560, 1440);
    const wendo::AABB content = wendo::AABB::fromValues(-50, -20, 350, 280);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestro::Renderer::computeAlignment(
            kestro::Fit::cover, kestro::Alignment{0, 0.75}, frame, content));
    }
}
BENCHMARK(BM_ComputeAlignment);

} // namespace
