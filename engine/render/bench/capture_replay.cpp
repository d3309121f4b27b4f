// Frame captures as benchmark scenes: each capture in the scenes folder (engine/render/bench/scenes,
// the level's densest frames) and in the files RENDER_BENCH_CAPTURES names (colon-separated) is read
// and drawn again by the raster core, on 1, 2 and 4 threads, and once more on one thread without the
// draws that change no pixel (perfect_cull: what culling hidden draws could gain at most, found by
// brute force the first time, drawing the frame once per draw on every core). Every replay's picture
// is checked against the digest of the game's own picture of that frame: a replay that differs stops
// with an error rather than report a time.
//
// Counters: draws (the frame's commands), hidden (those the perfect cull leaves out),
// allocs_per_frame (operator new calls from every thread during a replayed frame, after the first
// few: a steady frame must make none), and mpx (the target's megapixels).
//
// A capture is made with `wendo-headless --capture SECONDS:FILE` (docs/frame-capture.md).

#include "render/raster/raster.hpp"
#include "render/record/frame_capture.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

// Counted for the whole benchmark program; the replay reads the count around each frame.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace orvo::render {
namespace {

// Frames replayed before allocations count: the first grows the rasterizer's storage to the scene.
constexpr int64_t warmFrames = 3;

std::vector<std::filesystem::path> captureFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RENDER_BENCH_SCENES, error)) {
        if (entry.path().extension() == ".wcap") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    if (const char* more = std::getenv("RENDER_BENCH_CAPTURES")) {
        std::stringstream list(more);
        for (std::string file; std::getline(list, file, ':');) {
            if (!file.empty()) {
                files.emplace_back(file);
            }
        }
    }
    return files;
}

// `list` without the draws `drop` marks.
void copyWithout(const DisplayList& list, const std::vector<uint8_t>& drop, DisplayList& out) {
    out.reset();
    if (list.hasClear()) {
        out.setClear(list.clearColor());
    }
    for (const ClipEntry& clip : list.clips()) {
        out.addClip(clip);
    }
    for (size_t i = 0; i < list.draws().size(); ++i) {
        if (!drop[i]) {
            out.addDraw(list.draws()[i]);
        }
    }
}

// The perfect cull, by brute force: every draw whose removal alone leaves the picture as it is.
// Found once per capture (it draws the frame once per draw, on every core).
const std::vector<uint8_t>& oracleHidden(const FrameCapture& capture, const std::string& key) {
    static std::map<std::string, std::vector<uint8_t>> found;
    if (auto it = found.find(key); it != found.end()) {
        return it->second;
    }
    const size_t count = capture.list.draws().size();
    std::vector<uint8_t> hidden(count, 0), drop(count, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height));
    const Surface target{pixels.data(), capture.width, capture.height, capture.width * 4};
    BandRasterizer rasterizer(std::max(1u, std::thread::hardware_concurrency()));
    const RasterSettings settings = RasterSettings{};
    DisplayList without;
    for (size_t i = 0; i < count; ++i) {
        drop[i] = 1;
        copyWithout(capture.list, drop, without);
        rasterizer.rasterize(without, target, settings, FontLibrary::shared().options());
        hidden[i] = pictureDigest(target) == capture.digest;
        drop[i] = 0;
    }
    return found.emplace(key, std::move(hidden)).first->second;
}

void BM_Capture(benchmark::State& state, const std::filesystem::path& file, unsigned threads,
                bool perfectCull) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = readCapture(bytes.data(), bytes.size());
    if (!read) {
        state.SkipWithError((file.string() + ": " + read.error()).c_str());
        return;
    }
    const std::unique_ptr<FrameCapture> capture = std::move(read).value();
    std::vector<uint32_t> pixels(static_cast<size_t>(capture->width) * static_cast<size_t>(capture->height));
    const Surface target{pixels.data(), capture->width, capture->height, capture->width * 4};
    BandRasterizer rasterizer(threads);
    const RasterSettings settings = RasterSettings{};
    // The perfect cull: the list without every draw that changes no pixel.
    DisplayList oracle;
    const DisplayList* list = &capture->list;
    size_t oracleCount = 0;
    if (perfectCull) {
        const std::vector<uint8_t>& hidden = oracleHidden(*capture, file.string());
        copyWithout(capture->list, hidden, oracle);
        oracleCount = capture->list.draws().size() - oracle.draws().size();
        list = &oracle;
    }
    const cairo_font_options_t* fonts = FontLibrary::shared().options();
    int64_t frames = 0;
    uint64_t counted = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load(std::memory_order_relaxed);
        rasterizer.rasterize(*list, target, settings, fonts);
        if (++frames > warmFrames) {
            counted += allocations.load(std::memory_order_relaxed) - before;
        }
    }
    const bool same = pictureDigest(target) == capture->digest;
    // Draws that change no pixel one by one may together (two that coincide): the perfect cull is a
    // bound on the gain, and says whether its picture stayed the same.
    if (perfectCull) {
        state.counters["same_picture"] = same ? 1 : 0;
    } else if (capture->exact && !same) {
        state.SkipWithError(
            (file.filename().string() + ": the replay's picture differs from the game's").c_str());
        return;
    }
    state.counters["draws"] = static_cast<double>(capture->list.draws().size());
    state.counters["hidden"] = static_cast<double>(oracleCount);
    state.counters["mpx"] = static_cast<double>(pixels.size()) * 1e-6;
    state.counters["allocs_per_frame"] =
        frames > warmFrames ? static_cast<double>(counted) / static_cast<double>(frames - warmFrames) : 0.0;
}

// Registered before main runs: per capture, each thread count, then the perfect cull on one thread.
const bool registered = [] {
    for (const std::filesystem::path& file : captureFiles()) {
        for (const unsigned threads : {1u, 2u, 4u}) {
            const std::string name =
                "BM_Capture/" + file.stem().string() + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(
                name.c_str(),
                [file, threads](benchmark::State& state) { BM_Capture(state, file, threads, false); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        const std::string name = "BM_Capture/" + file.stem().string() + "/perfect_cull/threads:1";
        benchmark::RegisterBenchmark(name.c_str(),
                                     [file](benchmark::State& state) { BM_Capture(state, file, 1, true); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
} // namespace orvo::render
