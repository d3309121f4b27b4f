// The level frame benchmark: the real game on the headless backend with a fixed seed and a script
// that starts a level and walks the hero into the first crowd, firing; the frames of the fight are
// measured at 1280x720 and 1920x1080.
//
// For each size, two runs of the same replay: the first measured plain (wall and CPU time per
// frame, operator new calls per frame from every thread, the level's load time), the second with
// the frame stages on (median milliseconds per stage; the marks cost a little, so its wall time is
// printed for comparison). The fight's crowd grows through the window (about 170 draws a frame at
// 5.5 s, 1800 at 9.5 s), so its percentiles mix light and heavy frames; the window's last second,
// the densest view, is reported on its own too.
//
// Usage: level_frame_bench [--size WxH]... [--ratio R] [--threads N] [--from S] [--to S] [--frames];
// other arguments (make bench passes Google Benchmark's) are ignored.

#include "allocator_setup.hpp"
#include "engine_wiring.hpp"
#include "frame_stages.hpp"
#include "game_events.hpp"
#include "game_random.hpp"
#include "main.hpp"

#include "toolkit/headless/headless_app.hpp"
#include "toolkit/headless/pointer_script.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counts calls of the replaced operator new below, from whichever thread makes them. It is not
// reset, so replay() takes the difference across a frame. Relaxed order is enough because the
// count guards no other memory.
std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which here would be taken for exhausted memory and throw, so a
    // request for nothing becomes one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc is specified for sizes that are a multiple of the alignment, so the size is
    // rounded up: 100 bytes at alignment 64 give (100 + 63) / 64 * 64 = 128. A zero size counts as
    // 1 and takes one whole unit.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

// Replacing the global operators makes containers with the default allocator count as well as
// plain new expressions. Direct malloc calls are not counted.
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
// Every delete form ends in free, which fits memory from malloc and from aligned_alloc alike, so
// size and alignment can be ignored. A new form that drew on another source would break this
// pairing.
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

namespace {

// Press start on the title screen; once the level runs, hold the joystick pointing down the road:
// the hero takes the machine gun and walks into the crowd, firing, until the crowd kills him
// (at about 9.6 s with seed 1).
constexpr const char* script = "2.0 down 640 600\n"
                               "2.1 up\n"
                               "5.0 down 640 300\n"
                               "5.1 move 640 700\n";
// replay() seeds with this on each call, so the plain and the staged run start from the same
// random state. With another seed the hero's death may move into the default window, which ends at
// 9.5 s.
constexpr uint64_t seed = 1;

// One measured frame. The wall time is the app's own timing, while CPU time and allocations are
// differences that replay() takes around the frame, so they also include what other threads did
// meanwhile.
struct Frame {
    double seconds = 0; // virtual time
    double wallMs = 0;
    double cpuMs = 0;
    uint64_t allocations = 0;
    // Indexed by the stage's enumerator and converted from the stage clock's nanoseconds; report()
    // reads it from the staged run only.
    std::array<double, static_cast<size_t>(frame_stages::Stage::count)> stageMs{};
};

struct Run {
    std::vector<Frame> frames;
    // Stays -1 when no level event arrived during the replay.
    double loadMs = -1;
};

// Picks the load time out of the level event. Should several arrive in one replay, the last one
// counts.
class LoadWatcher final : public wendo::GameObserver {
public:
    void onGameEvent(const wendo::GameEvent& e) override {
        if (e.kind == wendo::GameEventKind::level) {
            loadMs = e.loadMs;
        }
    }
    double loadMs = -1;
};

// CPU time summed over all threads of the process, so four threads busy for 5 ms each add about 20
// ms, and a frame's CPU time can exceed its wall time.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Logical pixels of the script are for 1280x720; other sizes get it scaled.
std::vector<toolkit::headless::ScriptedPointer> scaledScript(toolkit::Size size) {
    auto parsed = toolkit::headless::parsePointerScript(script);
    if (!parsed) {
        std::fprintf(stderr, "level_frame_bench: bad script: %s\n", parsed.error().c_str());
        std::exit(1);
    }
    std::vector<toolkit::headless::ScriptedPointer> events = std::move(parsed).value();
    for (auto& e : events) {
        // At 1920x1080 both factors are 1.5, so the press at 640 600 lands at 960 900. The
        // joystick's drag keeps its x, so it still points straight down when the two factors
        // differ.
        e.position.dx *= size.width / 1280.0;
        e.position.dy *= size.height / 720.0;
    }
    return events;
}

// Plays the script from time 0 up to `to` on an app of its own and returns the drawn frames from
// `from` on. The observer, the stage clock and the random generators are shared by the whole
// process, so calls must follow one another and not overlap.
Run replay(toolkit::Size size, double ratio, double from, double to, bool stages) {
    wendo::GameRandom::seedAll(seed);
    Run run;
    LoadWatcher watcher;
    // Set before the app exists, so that the level event cannot come too early. The inner block
    // destroys the app before the previous observer is put back, so the watcher is still there for
    // anything sent during teardown.
    wendo::GameObserver* previous = wendo::setGameObserver(&watcher);
    {
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = size;
        config.devicePixelRatio = ratio;
        config.assetBase = WENDO_ASSET_BASE;
        toolkit::headless::HeadlessApp app(config);
        wendo::wireEngine(app.binding());
        app.addPointers(scaledScript(size));
        // Overwritten by the listener; the loop relies on it describing the frame just run once
        // runFrames(1) returns.
        toolkit::headless::FrameTiming last;
        app.setFrameTimingListener([&](const toolkit::headless::FrameTiming& timing) { last = timing; });
        app.attach(std::make_shared<wendo::MyApp>());
        // Frames before the window are run too, since the fight grows out of them. Rounding keeps
        // a product that lands just under a whole number from losing a frame; at 60 frames a
        // second, 9.5 s would be 570.
        const auto frames = static_cast<int64_t>(std::llround(to * config.frameRate));
        frame_stages::clock.on = stages;
        for (int64_t frame = 0; frame < frames; ++frame) {
            const double cpuStart = processCpuSeconds();
            const uint64_t allocationsBefore = allocations.load();
            frame_stages::clock.reset();
            app.runFrames(1);
            frame_stages::clock.enter(frame_stages::Stage::other);
            Frame f;
            f.seconds = last.virtualSeconds;
            f.allocations = allocations.load() - allocationsBefore;
            f.cpuMs = (processCpuSeconds() - cpuStart) * 1000.0;
            f.wallMs = last.wallSeconds * 1000.0;
            for (size_t s = 0; s < f.stageMs.size(); ++s) {
                f.stageMs[s] = static_cast<double>(frame_stages::clock.nanos[s]) * 1e-6;
            }
            // Frames that drew nothing are left out, so they don't pull the percentiles down. The
            // small tolerance admits a frame whose time falls short of `from` by rounding alone,
            // such as 5.4999999999 for 5.5.
            if (last.drew && last.virtualSeconds >= from - 1e-9) {
                // Growing this vector goes through the counted operator new, but it happens after
                // this frame's reading and before the next frame's, so no frame is charged for it.
                run.frames.push_back(f);
            }
        }
        frame_stages::clock.on = false;
        app.binding().detachRootWidget();
    }
    wendo::setGameObserver(previous);
    run.loadMs = watcher.loadMs;
    return run;
}

// Nearest-rank percentile: the result is a value that was measured, not an interpolation. With 240
// frames, p = 0.99 gives rank ceil(237.6) = 238, the third largest value, and p = 1.0 gives the
// maximum. No frames give 0. The values are sorted in a copy, so `frames` keeps its order in time.
template <typename Get>
double percentile(const std::vector<Frame>& frames, double p, Get get) {
    if (frames.empty()) {
        return 0.0;
    }
    std::vector<double> values;
    values.reserve(frames.size());
    for (const Frame& f : frames) {
        values.push_back(static_cast<double>(get(f)));
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    // Ranks start at 1 and indexes at 0. Without the lower clamp a rank of 0, from p = 0, would
    // wrap around when 1 is subtracted.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

const auto wallOf = [](const Frame& f) { return f.wallMs; };
const auto cpuOf = [](const Frame& f) { return f.cpuMs; };
const auto allocationsOf = [](const Frame& f) { return f.allocations; };

// Ends without a newline because report() adds its own fields to the line. With no frames the
// times and the ratio print as 0, and nothing is divided by zero.
void printTimes(const std::vector<Frame>& frames) {
    const double p50 = percentile(frames, 0.5, wallOf);
    const double p99 = percentile(frames, 0.99, wallOf);
    std::printf(
        "frames=%zu wall_p50_ms=%.2f wall_p95_ms=%.2f wall_p99_ms=%.2f wall_max_ms=%.2f cpu_p50_ms=%.2f "
        "p99/p50=%.2f",
        frames.size(), p50, percentile(frames, 0.95, wallOf), p99, percentile(frames, 1.0, wallOf),
        percentile(frames, 0.5, cpuOf), p50 > 0 ? p99 / p50 : 0.0);
}

long framesWithAllocations(const std::vector<Frame>& frames) {
    return static_cast<long>(
        std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.allocations > 0; }));
}

// Times, allocations and load time come from the plain run; the staged run gives only the stage
// medians and the wall median printed beside them.
void report(toolkit::Size size, double ratio, const Run& plain, const Run& staged, double to, bool perFrame) {
    std::printf("level %gx%g ratio=%g ", size.width, size.height, ratio);
    printTimes(plain.frames);
    std::printf(" load_ms=%.1f\n", plain.loadMs);
    std::printf(
        "  allocations per frame (operator new, all threads): p50=%.0f max=%.0f frames_with_any=%ld\n",
        percentile(plain.frames, 0.5, allocationsOf), percentile(plain.frames, 1.0, allocationsOf),
        framesWithAllocations(plain.frames));
    std::vector<Frame> densest;
    // Counts back from `to`, so the default 9.5 keeps frames from 8.5 s on. When the window is
    // shorter than a second, this is the whole window.
    std::copy_if(plain.frames.begin(), plain.frames.end(), std::back_inserter(densest),
                 [to](const Frame& f) { return f.seconds >= to - 1.0 - 1e-9; });
    std::printf("  last second (densest): ");
    printTimes(densest);
    std::printf(" frames_with_allocations=%ld\n", framesWithAllocations(densest));
    std::printf("  stages, median ms (second run, wall_p50_ms=%.2f):",
                percentile(staged.frames, 0.5, wallOf));
    // Each median is taken on its own and may come from a different frame, so the stages need not
    // add up to the wall median.
    for (size_t s = 0; s < frame_stages::stageNames.size(); ++s) {
        std::printf(" %s=%.2f", frame_stages::stageNames[s],
                    percentile(staged.frames, 0.5, [s](const Frame& f) { return f.stageMs[s]; }));
    }
    std::printf("\n");
    if (perFrame) {
        for (const Frame& f : plain.frames) {
            std::printf("  frame seconds=%.3f wall_ms=%.2f cpu_ms=%.2f allocations=%llu\n", f.seconds,
                        f.wallMs, f.cpuMs, static_cast<unsigned long long>(f.allocations));
        }
    }
    // Shows a size's figures before the next replays start, even when stdout is a buffered pipe or
    // file.
    std::fflush(stdout);
}

// Takes sides from 1 to 8192 and leaves `size` untouched when it returns false.
bool parseSize(std::string_view text, toolkit::Size& size) {
    int w = 0, h = 0;
    // sscanf needs a terminating zero, which a string_view does not promise, hence the copy into a
    // string.
    if (std::sscanf(std::string(text).c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 8192 ||
        h > 8192) {
        return false;
    }
    size = toolkit::Size{static_cast<double>(w), static_cast<double>(h)};
    return true;
}

} // namespace

// Reads all arguments before the first replay, so a bad value ends the program with code 2 before
// any time is spent measuring.
int main(int argc, char** argv) {
    wendo::setUpAllocator(argv);
    std::vector<toolkit::Size> sizes;
    double from = 5.5, to = 9.5, ratio = 1.0;
    bool perFrame = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: level_frame_bench [--size WxH]... [--ratio R] [--threads N] [--from S] [--to S]\n"
                "                         [--frames]\n"
                "Replays the level's first fight (seed %llu) and prints frame times, allocations\n"
                "per frame and the frame's stages; default sizes 1280x720 and 1920x1080, frames\n"
                "from 5.5 s to 9.5 s of virtual time. The window's last second is reported on its\n"
                "own too: the crowd grows through the window, and is densest there. --frames\n"
                "also prints each frame of the first run (virtual time, wall and CPU ms,\n"
                "allocations), to find the frames behind a percentile. --ratio sets the device\n"
                "pixel ratio (2: a 4K screen at 1920x1080), --threads the raster threads\n"
                "(default: one per core the process may use).\n",
                static_cast<unsigned long long>(seed));
            return 0;
        }
        // Options with a value are matched only when another argument follows, so a trailing
        // --size is passed over like an unknown argument.
        if (arg == "--frames") {
            perFrame = true;
        } else if (i + 1 < argc && arg == "--size") {
            toolkit::Size size;
            // The increment consumes the value, so the loop does not take it for an option, and
            // argv[i] then names it for the message.
            if (!parseSize(argv[++i], size)) {
                std::fprintf(stderr, "level_frame_bench: --size takes WxH, not '%s'\n", argv[i]);
                return 2;
            }
            // Repeated --size options add up, and a single one is enough to replace the default
            // pair.
            sizes.push_back(size);
        } else if (i + 1 < argc && arg == "--threads") {
            const auto threads = wendo::parseRasterThreads(argv[++i]);
            if (!threads) {
                std::fprintf(stderr, "level_frame_bench: --threads takes 1 to %u, not '%s'\n",
                             wendo::maxRasterThreads, argv[i]);
                return 2;
            }
            wendo::setRasterThreads(*threads);
        } else if (i + 1 < argc && arg == "--ratio") {
            char* end = nullptr;
            ratio = std::strtod(argv[++i], &end);
            // `end` still at the start means no number was read, and anything but the terminator
            // there means text followed it. The negated comparison also refuses NaN, which strtod
            // accepts and `ratio > 8` would let through.
            if (end == argv[i] || *end != '\0' || !(ratio > 0) || ratio > 8) {
                std::fprintf(stderr, "level_frame_bench: --ratio takes a number above 0 and at most 8\n");
                return 2;
            }
        } else if (i + 1 < argc && (arg == "--from" || arg == "--to")) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            // The same checks as for --ratio, except that 0 is allowed: --from 0 keeps drawn
            // frames from the very start.
            if (end == argv[i] || *end != '\0' || !(value >= 0) || value > 3600) {
                std::fprintf(stderr, "level_frame_bench: %s takes seconds, not '%s'\n", arg.data(), argv[i]);
                return 2;
            }
            (arg == "--from" ? from : to) = value;
        }
    }
    if (sizes.empty()) {
        sizes = {toolkit::Size{1280.0, 720.0}, toolkit::Size{1920.0, 1080.0}};
    }
    for (const toolkit::Size& size : sizes) {
        const Run plain = replay(size, ratio, from, to, false);
        const Run staged = replay(size, ratio, from, to, true);
        report(size, ratio, plain, staged, to, perFrame);
    }
    return 0;
}
