// wendo-headless: runs the real game on the headless toolkit backend with a virtual clock, for scripted
// runs, screenshots and frame-time statistics.

#include "main.hpp"
#include "engine_wiring.hpp"

#include "api/engine_state.hpp"
#include "toolkit/headless/headless_app.hpp"
#include "toolkit/headless/pointer_script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: wendo-headless [--size WxH] [--ratio R] [--fps F] [--seed N] [--script FILE]\n"
    "                      (--seconds S | --frames N) [--shot SECONDS:FILE.png]... [--stats] [--live]\n";

constexpr const char* help =
    "Runs Wendo without a window: the real game on the headless backend, with a virtual clock that\n"
    "advances exactly one frame per frame.\n"
    "\n"
    "  --size WxH             logical window size (default 1280x720)\n"
    "  --ratio R              device-pixel ratio (default 1)\n"
    "  --fps F                virtual frames per second (default 60)\n"
    "  --seed N               seed for the game's random generators (default: from entropy)\n"
    "  --script FILE          pointer events, one per line: 'SECONDS down X Y', 'SECONDS move X Y' or\n"
    "                         'SECONDS up', in logical pixels; '#' starts a comment\n"
    "  --seconds S            run S seconds of virtual time\n"
    "  --frames N             run N frames\n"
    "  --shot SECONDS:FILE    write the frame at that virtual time as a PNG (repeatable)\n"
    "  --stats                print 'frames=N median_ms=.. p95_ms=.. p99_ms=.. max_ms=..' of the real CPU\n"
    "                         time per frame\n"
    "  --live                 print 'live files=N artboards=N machines=N animations=N components=N\n"
    "                         inputs=N paths=N paints=N' of the engine's live objects at the end, after the\n"
    "                         application has released what it holds\n"
    "  --help                 this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the run fails (a script or screenshot that cannot be written),\n"
    "2 on bad arguments.\n";

struct Shot {
    double seconds = 0;
    std::string path;
};

struct Options {
    toolkit::Size size{1280.0, 720.0};
    double ratio = 1.0;
    int fps = 60;
    std::optional<uint64_t> seed;
    std::string script;
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    std::vector<Shot> shots;
    bool stats = false;
    bool live = false;
};

template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<toolkit::Size> parseSize(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = parseNumber<int>(text.substr(0, x));
    const auto h = parseNumber<int>(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 8192 || *h > 8192) {
        return std::nullopt;
    }
    return toolkit::Size{static_cast<double>(*w), static_cast<double>(*h)};
}

// Frames run: --frames N runs frames 0 .. N-1; --seconds S runs every frame up to and including the
// one at S.
int64_t frameCount(const Options& options) {
    return options.frames ? *options.frames : std::llround(*options.seconds * options.fps) + 1;
}

int64_t shotFrame(const Options& options, const Shot& shot) {
    return std::llround(shot.seconds * options.fps);
}

// Parses argv into `options`; on error prints the reason and returns false.
bool parseArguments(int argc, char** argv, Options& options, bool& showHelp) {
    auto fail = [](const std::string& why) {
        std::cerr << "wendo-headless: " << why << "\n" << usage;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            showHelp = true;
            return true;
        }
        if (arg == "--stats") {
            options.stats = true;
            continue;
        }
        if (arg == "--live") {
            options.live = true;
            continue;
        }
        if (i + 1 >= argc) {
            return fail(std::string(arg) + " needs a value or is unknown");
        }
        const std::string_view value = argv[++i];
        if (arg == "--size") {
            const auto size = parseSize(value);
            if (!size) {
                return fail("--size takes WxH with whole numbers from 1 to 8192, not '" + std::string(value) +
                            "'");
            }
            options.size = *size;
        } else if (arg == "--ratio") {
            const auto ratio = parseNumber<double>(value);
            if (!ratio || *ratio <= 0 || *ratio > 8) {
                return fail("--ratio takes a number above 0 and at most 8, not '" + std::string(value) + "'");
            }
            options.ratio = *ratio;
        } else if (arg == "--fps") {
            const auto fps = parseNumber<int>(value);
            if (!fps || *fps < 1 || *fps > 1000) {
                return fail("--fps takes a whole number from 1 to 1000, not '" + std::string(value) + "'");
            }
            options.fps = *fps;
        } else if (arg == "--seed") {
            const auto seed = parseNumber<uint64_t>(value);
            if (!seed) {
                return fail("--seed takes a whole number, not '" + std::string(value) + "'");
            }
            options.seed = *seed;
        } else if (arg == "--script") {
            options.script = value;
        } else if (arg == "--seconds") {
            const auto seconds = parseNumber<double>(value);
            if (!seconds || *seconds < 0 || *seconds > 86400) {
                return fail("--seconds takes a number from 0 to 86400, not '" + std::string(value) + "'");
            }
            options.seconds = *seconds;
        } else if (arg == "--frames") {
            const auto frames = parseNumber<int64_t>(value);
            if (!frames || *frames < 0 || *frames > 10'000'000) {
                return fail("--frames takes a whole number from 0 to 10000000, not '" + std::string(value) +
                            "'");
            }
            options.frames = *frames;
        } else if (arg == "--shot") {
            const size_t colon = value.find(':');
            const auto seconds =
                colon == std::string_view::npos ? std::nullopt : parseNumber<double>(value.substr(0, colon));
            if (!seconds || *seconds < 0 || colon + 1 >= value.size()) {
                return fail("--shot takes SECONDS:FILE.png, not '" + std::string(value) + "'");
            }
            options.shots.push_back(Shot{*seconds, std::string(value.substr(colon + 1))});
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }
    if (options.seconds.has_value() == options.frames.has_value()) {
        return fail("give exactly one of --seconds and --frames");
    }
    for (const Shot& shot : options.shots) {
        if (shotFrame(options, shot) >= frameCount(options)) {
            return fail("--shot at " + std::to_string(shot.seconds) + " s is after the run's last frame");
        }
    }
    return true;
}

std::optional<std::vector<toolkit::headless::ScriptedPointer>> loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "wendo-headless: cannot read script " << path << "\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<toolkit::headless::ScriptedPointer> events;
    if (std::string error = toolkit::headless::parsePointerScript(text.str(), &events); !error.empty()) {
        std::cerr << "wendo-headless: " << path << ": " << error << "\n";
        return std::nullopt;
    }
    return events;
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0.0;
    }
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void printStats(std::vector<double> cpuMs) {
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("frames=%zu median_ms=%.3f p95_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", cpuMs.size(),
                percentile(cpuMs, 0.5), percentile(cpuMs, 0.95), percentile(cpuMs, 0.99),
                cpuMs.empty() ? 0.0 : cpuMs.back());
}

void printLive() {
    const orvo::api::LiveCounts live = orvo::api::liveCounts();
    std::printf(
        "live files=%zu artboards=%zu machines=%zu animations=%zu components=%zu inputs=%zu paths=%zu "
        "paints=%zu\n",
        live.files, live.artboards, live.machines, live.animations, live.components, live.inputs, live.paths,
        live.paints);
}

int run(const Options& options) {
    std::vector<toolkit::headless::ScriptedPointer> script;
    if (!options.script.empty()) {
        auto events = loadScript(options.script);
        if (!events) {
            return 2;
        }
        script = std::move(*events);
    }
    std::vector<double> cpuMs;
    int status = 0;
    {
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = options.size;
        config.devicePixelRatio = options.ratio;
        config.frameRate = options.fps;
        toolkit::headless::HeadlessApp app(config);
        wendo::wireEngine(app.binding());
        app.addPointers(script);
        for (const Shot& shot : options.shots) {
            app.captureAfterFrame(shotFrame(options, shot), shot.path);
        }
        app.setFrameTimingListener([&](const toolkit::headless::FrameTiming& timing) {
            if (timing.drew) {
                cpuMs.push_back(timing.cpuSeconds * 1000.0);
            }
        });
        app.attach(std::make_shared<wendo::MyApp>());
        app.runFrames(frameCount(options));
        for (const std::string& error : app.captureErrors()) {
            std::cerr << "wendo-headless: screenshot failed: " << error << "\n";
            status = 1;
        }
        // Leaving this scope unmounts the widget tree, which releases the painter and its handles.
    }
    if (options.stats) {
        printStats(std::move(cpuMs));
    }
    if (options.live) {
        printLive();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool showHelp = false;
    if (!parseArguments(argc, argv, options, showHelp)) {
        return 2;
    }
    if (showHelp) {
        std::cout << help;
        return 0;
    }
    return run(options);
}
