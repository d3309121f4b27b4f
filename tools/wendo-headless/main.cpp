// wendo-headless: runs the real game on the headless toolkit backend with a virtual clock, for scripted
// runs, screenshots and frame-time statistics.

#include "main.hpp"
#include "allocator_setup.hpp"
#include "engine_wiring.hpp"
#include "game_events.hpp"
#include "game_random.hpp"
#include "wendo_version.hpp"

#include "api/engine_state.hpp"
#include "files/bounded_read.hpp"
#include "game_sound.hpp"
#include "texture_registry.hpp"
#include "toolkit/audio/wav.hpp"
#include "toolkit/headless/headless_app.hpp"
#include "toolkit/headless/pointer_script.hpp"
#include "toolkit/texture_channel.hpp"
#include "wendo/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "wendo/sanitizers.hpp"

#if defined(WENDO_SANITIZER_ALLOCATOR)
// The sanitizer runtime's own count (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Turns the command line into an Options record, plays the game for a set number of virtual frames
// and writes out what was asked for. One option table drives both parsing and help, and checks
// that involve several options follow once everything is parsed. run then builds the app, steps it
// frame by frame, and lets the capture and shot writers act around each step. The event observer,
// the menu failure handler and the capture buffer are handed over as pointers or references into
// run's scope, so they are withdrawn before that scope ends. Event lines and statistics go to
// stdout, reasons for failure to stderr.
constexpr const char* helpIntro =
    "Runs Wendo without a window: the real game on the headless backend, with a virtual clock that\n"
    "advances exactly one frame per frame.\n";

constexpr const char* helpExit =
    "Exit status: 0 on success, 1 when the run fails (a script, screenshot, capture or sound that cannot\n"
    "be written, or the menu's own file assets/intro.orvo missing or damaged: the run stops at once), 2\n"
    "on bad arguments.\n";

// Keeps the time as it was typed. It becomes a frame number only in shotFrame, after parsing,
// because --fps may stand later on the command line than the shot.
struct Shot {
    double seconds = 0;
    std::string path;
};

struct Options {
    toolkit::Size size{1280.0, 720.0};
    double ratio = 1.0;
    int fps = 60;
    // Left empty without --seed, and passed on like that to GameRandom::seedAll.
    std::optional<uint64_t> seed;
    std::string script;
    // Once parseArguments has accepted a run, exactly one of seconds and frames is set; frameCount
    // relies on it.
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    std::vector<Shot> shots;
    std::vector<Shot> captures;
    bool events = false;
    bool stats = false;
    double statsFrom = 0.0;
    bool live = false;
    bool livePerLevel = false;
    std::string audio;
    wendo::SoundSettings sound;
    // Empty unless --assets is given. It holds the folder that contains assets/, not assets/
    // itself.
    std::filesystem::path assets;
    unsigned threads = 0; // 0: one per core the process may use
    bool help = false;
    bool version = false;
};

// Accepts the text only if all of it is one number of type T: "12x", an empty text, a leading
// space or a leading plus are refused, and so is a value too large for T.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars reads "inf" and "nan" as floating-point values. A NaN would slip through the
        // callers' range checks, because it compares false with both limits.
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

// Splits at the first x, so "1280x720x2" fails on its second half, "720x2".
std::optional<toolkit::Size> parseSize(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = parseNumber<int>(text.substr(0, x));
    const auto h = parseNumber<int>(text.substr(x + 1));
    // Bounds the logical size only; what it comes to with the ratio is for checkDevicePixels.
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 8192 || *h > 8192) {
        return std::nullopt;
    }
    return toolkit::Size{static_cast<double>(*w), static_cast<double>(*h)};
}

// Frames run: --frames N runs frames 0 .. N-1; --seconds S runs every frame up to and including the
// one at S.
int64_t frameCount(const Options& options) {
    // At 60 fps, --seconds 2 gives 121 frames, 0 to 120, while --frames 120 ends at frame 119. If
    // neither option were set, the empty optional would be dereferenced.
    return options.frames ? *options.frames : std::llround(*options.seconds * options.fps) + 1;
}

// Nearest frame: 1.01 s at 60 fps is 60.6, so frame 61. frameCount rounds in the same way, which
// puts a shot at S in a --seconds S run on the last frame.
int64_t shotFrame(const Options& options, const Shot& shot) {
    return std::llround(shot.seconds * options.fps);
}

// A number option's value, or why it is refused: "--fps takes a whole number from 1 to 1000, not 'x'".
template <typename T>
wendo::Result<T> numberIn(std::string_view option, std::string_view value, T low, T high, const char* what) {
    const auto number = parseNumber<T>(value);
    // Both limits are allowed. Text that is no number and a number out of range share one message,
    // so `what` has to spell out the range.
    if (!number || *number < low || *number > high) {
        return wendo::fail(std::string(option) + " takes " + what + ", not '" + std::string(value) + "'");
    }
    return *number;
}

// A SECONDS:FILE value of `option` (--shot, --capture), added to `list`.
wendo::Status timedFile(const char* option, const char* file, std::string_view value,
                        std::vector<Shot>& list) {
    // Only the first colon separates, so a file name may hold more of them: "2:a:b.png" means
    // second 2 and the file a:b.png.
    const size_t colon = value.find(':');
    const auto seconds =
        colon == std::string_view::npos ? std::nullopt : parseNumber<double>(value.substr(0, colon));
    // Without a colon `seconds` is empty and the test stops there, before colon + 1 would wrap
    // round to 0. The last part refuses an empty file name, as in "3:".
    if (!seconds || *seconds < 0 || *seconds > 86400 || colon + 1 >= value.size()) {
        return wendo::fail(std::string(option) + " takes SECONDS:" + file +
                           " with SECONDS from 0 to 86400, not '" + std::string(value) + "'");
    }
    list.push_back(Shot{*seconds, std::string(value.substr(colon + 1))});
    return {};
}

// A flag's row: sets `field`.
wendo::Option<Options> flag(const char* name, const char* help, bool Options::*field) {
    // The two nulls stand where other rows give a short name and the name of their value; a flag
    // has neither. The member pointer is captured by value, so the row can outlive this call.
    return {name, nullptr, nullptr, help, [field](Options& o, std::string_view) -> wendo::Status {
                o.*field = true;
                return {};
            }};
}

// Usage, help and parsing all come from this table.
const wendo::OptionTable<Options>& optionTable() {
    using wendo::fail;
    using wendo::Status;
    // Built on the first call and shared from then on. A handler that refuses its value leaves
    // Options as it was. Rules between two options do not belong in a handler, because the options
    // may come in any order.
    static const wendo::OptionTable<Options> table = {
        {"--size", nullptr, "WxH", "logical window size (default 1280x720)",
         [](Options& o, std::string_view value) -> Status {
             const auto size = parseSize(value);
             if (!size) {
                 return fail("--size takes WxH with whole numbers from 1 to 8192, not '" +
                             std::string(value) + "'");
             }
             o.size = *size;
             return {};
         }},
        {"--ratio", nullptr, "R", "device-pixel ratio (default 1)",
         [](Options& o, std::string_view value) -> Status {
             const auto ratio = parseNumber<double>(value);
             if (!ratio || *ratio <= 0 || *ratio > 8) {
                 return fail("--ratio takes a number above 0 and at most 8, not '" + std::string(value) +
                             "'");
             }
             o.ratio = *ratio;
             return {};
         }},
        {"--fps", nullptr, "F", "virtual frames per second (default 60)",
         [](Options& o, std::string_view value) -> Status {
             const auto fps = numberIn<int>("--fps", value, 1, 1000, "a whole number from 1 to 1000");
             if (fps) {
                 o.fps = *fps;
             }
             return fps ? Status() : fps.failure();
         }},
        {"--seed", nullptr, "N",
         "seed every random generator of the game (menu and level) with N, so that the\n"
         "same seed and script replay the same run frame for frame (default: from entropy)",
         [](Options& o, std::string_view value) -> Status {
             // Read as an unsigned 64-bit number, so a minus sign is refused.
             const auto seed = parseNumber<uint64_t>(value);
             if (!seed) {
                 return fail("--seed takes a whole number, not '" + std::string(value) + "'");
             }
             o.seed = *seed;
             return {};
         }},
        {"--script", nullptr, "FILE",
         "input events, one per line; '#' starts a comment. Pointer (logical pixels):\n"
         "'SECONDS down X Y', 'SECONDS move X Y', 'SECONDS up'. Keys: 'SECONDS key\n"
         "down|up NAME', NAME one of left right up down w a s d m p space enter\n"
         "escape shift. Controller: 'SECONDS pad axis NAME VALUE', NAME one of leftx\n"
         "lefty rightx righty lefttrigger righttrigger, VALUE -1..1 (triggers 0..1);\n"
         "'SECONDS pad button NAME down|up', NAME one of a b x y back start\n"
         "leftshoulder rightshoulder leftstick rightstick dpup dpdown dpleft dpright;\n"
         "'SECONDS pad connected|disconnected'; each pad line may end with a\n"
         "controller number (default 0). Window: 'SECONDS focus\n"
         "lost|gained|minimised|restored'",
         [](Options& o, std::string_view value) -> Status {
             // Only the path is kept; run reads and parses the file later.
             o.script = value;
             return {};
         }},
        {"--seconds", nullptr, "S", "run S seconds of virtual time",
         [](Options& o, std::string_view value) -> Status {
             const auto seconds = numberIn<double>("--seconds", value, 0, 86400, "a number from 0 to 86400");
             if (seconds) {
                 o.seconds = *seconds;
             }
             return seconds ? Status() : seconds.failure();
         }},
        {"--frames", nullptr, "N", "run N frames",
         [](Options& o, std::string_view value) -> Status {
             const auto frames =
                 numberIn<int64_t>("--frames", value, 0, 10'000'000, "a whole number from 0 to 10000000");
             if (frames) {
                 o.frames = *frames;
             }
             return frames ? Status() : frames.failure();
         }},
        {"--shot", nullptr, "SECONDS:FILE",
         "write the frame at that virtual time as a PNG (repeatable); a time before\n"
         "the first drawn frame writes that first frame",
         [](Options& o, std::string_view value) { return timedFile("--shot", "FILE.png", value, o.shots); }},
        {"--capture", nullptr, "SECONDS:FILE",
         "write the display list of the frame at that virtual time as a frame capture\n"
         "(repeatable; docs/frame-capture.md): its outlines, paints, clips, text and a\n"
         "digest of its picture, for render_bench to replay",
         [](Options& o, std::string_view value) {
             return timedFile("--capture", "FILE", value, o.captures);
         }},
        flag("--events",
             "print one line per game event on stdout as it happens:\n"
             "'SECONDS KIND key=value ...', SECONDS the virtual time (3 decimals). Kinds:\n"
             "menu, load, level (roads shadows trees rocks clouds pickups zombies\n"
             "load_ms), load-failed (asset reason), start, pickup (type weapon),\n"
             "contact (hits), kill (kills weapon text), head, piece (name), death,\n"
             "end-reached, over, disposed, shot (weapon x y), word (text), impact\n"
             "(weapon x y), chase (x y: a zombie begins to chase), press (the start\n"
             "button), fade (to black), pause (reason: player or focus), resume,\n"
             "quit-prompt, quit (the run then ends). Values with spaces or quotes are quoted\n"
             "with \\\" and \\\\ escaped; text is always quoted",
             &Options::events),
        flag("--stats",
             "print 'frames=N wall_p50_ms=.. wall_p95_ms=.. wall_p99_ms=.. wall_max_ms=..\n"
             "cpu_p50_ms=..' over the drawn frames: wall is the real time from the\n"
             "frame's start until its texture is complete (raster workers included),\n"
             "cpu the CPU time of all the process's threads during the frame",
             &Options::stats),
        {"--stats-from", nullptr, "SECONDS", "count only frames from that virtual time on (implies --stats)",
         [](Options& o, std::string_view value) -> Status {
             const auto from = parseNumber<double>(value);
             // Has no upper limit. A time past the end of the run leaves no frame to count, and
             // printStats then prints zeros.
             if (!from || *from < 0) {
                 return fail("--stats-from takes a number of seconds from 0 on, not '" + std::string(value) +
                             "'");
             }
             o.stats = true;
             o.statsFrom = *from;
             return {};
         }},
        flag("--live",
             "print 'live files=N artboards=N machines=N animations=N components=N\n"
             "inputs=N paths=N paints=N' of the engine's live objects at the end, after the\n"
             "application has released what it holds",
             &Options::live),
        flag("--live-per-level",
             "with --events, add 'live_total=N rss_kib=N heap=N' to every menu line: the\n"
             "engine's live objects of all kinds together, the process's resident memory\n"
             "(KiB) and the bytes it holds on the heap at the moment the menu is back, so\n"
             "that levels played and left can be compared with the first menu",
             &Options::livePerLevel),
        {"--assets", nullptr, "DIR",
         "read the game's files from DIR/assets/ instead of the assets/ folder next\n"
         "to this executable (or in ../share/wendo)",
         [](Options& o, std::string_view value) -> Status {
             // Checked while parsing, so a wrong folder ends with a message about the option
             // before any game is set up.
             if (!std::filesystem::is_directory(std::filesystem::path(value) / "assets")) {
                 return fail("--assets takes a folder holding an assets/ folder; '" + std::string(value) +
                             "' has none");
             }
             o.assets = value;
             return {};
         }},
        {"--audio", nullptr, "FILE.wav",
         "write the whole run's sound as a 48 kHz 16-bit stereo WAV file: the mix is\n"
         "made frame by frame on the virtual clock, so a seeded run with the same\n"
         "script sounds the same every time",
         [](Options& o, std::string_view value) -> Status {
             // A path here is also what switches sound recording on in run.
             o.audio = value;
             return {};
         }},
        {"--mute", nullptr, nullptr, "start with the sound off (as the M key toggles it)",
         [](Options& o, std::string_view) -> Status {
             o.sound.muted = true;
             return {};
         }},
        {"--volume", nullptr, "N", "the sound's volume in percent, 0 to 100 (default 100)",
         [](Options& o, std::string_view value) -> Status {
             const auto volume = numberIn<int>("--volume", value, 0, 100, "a whole number from 0 to 100");
             if (volume) {
                 o.sound.volume = *volume;
             }
             return volume ? Status() : volume.failure();
         }},
        {"--threads", nullptr, "N",
         "draw with N raster threads (1 to 256; default: one per core the process may\n"
         "use, from its CPU affinity and its cgroup's CPU quota)",
         [](Options& o, std::string_view value) -> Status {
             const auto threads = wendo::parseRasterThreads(value);
             // 0 is no value to type: in Options it stands for the option not being given.
             if (!threads) {
                 return fail("--threads takes a whole number from 1 to " +
                             std::to_string(wendo::maxRasterThreads) + ", not '" + std::string(value) + "'");
             }
             o.threads = *threads;
             return {};
         }},
        {"--help", "-h", nullptr, "this text",
         [](Options& o, std::string_view) -> Status {
             o.help = true;
             return {};
         }},
        flag("--version", "print the version", &Options::version),
    };
    return table;
}

// Takes the stream because the same line goes to stderr after an error and to stdout as part of
// the help.
void printUsage(std::ostream& out) {
    out << "usage: wendo-headless [OPTIONS] (--seconds S | --frames N)\n";
}

void printHelp(std::ostream& out) {
    out << helpIntro << "\n";
    printUsage(out);
    out << "\n";
    wendo::printOptions(out, optionTable(), 25);
    out << "\n" << helpExit;
}

// The game draws into one texture of the size times the ratio (rounded): a side of no pixel, or one
// the host refuses, would draw nothing at all.
wendo::Status checkDevicePixels(const Options& options) {
    // Rounded as the texture's sides are: 1280x720 at ratio 1.5 gives 1920x1080, and a side of 1
    // at ratio 0.25 gives 0, which is refused.
    const double w = std::round(options.size.width * options.ratio);
    const double h = std::round(options.size.height * options.ratio);
    const auto most = static_cast<double>(textures::TextureRegistry::maxDimension);
    // The product is taken in double. The options allow sides up to 8192 x 8 = 65536, and 65536
    // squared does not fit a 32-bit integer.
    if (w < 1 || h < 1 || w > most || h > most || w * h > static_cast<double>(toolkit::maxTexturePixels)) {
        char sides[64];
        std::snprintf(sides, sizeof sides, "%.0fx%.0f", w, h);
        return wendo::fail("--size with --ratio gives " + std::string(sides) +
                           " device pixels; each side must be from 1 to " +
                           std::to_string(textures::TextureRegistry::maxDimension) +
                           " and the whole at most " + std::to_string(toolkit::maxTexturePixels) + " pixels");
    }
    return {};
}

// Parses argv into `options`; on error prints the reason and returns false.
bool parseArguments(int argc, char** argv, Options& options) {
    // Returns false so that each check can report and leave in one statement.
    auto fail = [](const std::string& why) {
        std::cerr << "wendo-headless: " << why << "\n";
        printUsage(std::cerr);
        return false;
    };
    // The last argument handles operands. The program takes none, so any of them is an error.
    const wendo::Status parsed = wendo::parseOptions<Options>(
        argc, argv, optionTable(), options, [](Options&, std::string_view operand) {
            return wendo::fail("unexpected argument " + std::string(operand));
        });
    if (!parsed) {
        return fail(parsed.error());
    }
    // Skips the checks below, so --help works without --seconds or --frames. main therefore has to
    // deal with both flags before it calls run.
    if (options.help || options.version) {
        return true;
    }
    if (options.livePerLevel && !options.events) {
        return fail("--live-per-level adds to the --events lines; give --events too");
    }
    if (const wendo::Status pixels = checkDevicePixels(options); !pixels) {
        return fail(pixels.error());
    }
    // True when both are given and when neither is. This has to precede the loops below, because
    // frameCount reads whichever one is set.
    if (options.seconds.has_value() == options.frames.has_value()) {
        return fail("give exactly one of --seconds and --frames");
    }
    for (const Shot& shot : options.shots) {
        // With --frames 60 at 60 fps the last frame is 59, so a shot at 1 s, frame 60, is refused;
        // --seconds 1 runs 61 frames and accepts it.
        if (shotFrame(options, shot) >= frameCount(options)) {
            return fail("--shot at " + std::to_string(shot.seconds) + " s is after the run's last frame");
        }
    }
    for (const Shot& capture : options.captures) {
        if (shotFrame(options, capture) >= frameCount(options)) {
            return fail("--capture at " + std::to_string(capture.seconds) +
                        " s is after the run's last frame");
        }
    }
    return true;
}

// Prints the reason itself and returns nothing on failure, so the caller only has to choose the
// exit status.
std::optional<toolkit::headless::InputScript> loadScript(const std::string& path) {
    // A script of a few hours' play is a few hundred kilobytes.
    constexpr uint64_t kMaxScriptBytes = 16u << 20;
    // Refuses a file above the limit rather than loading whatever the path leads to into memory.
    const wendo::Result<std::vector<uint8_t>> read = wendo::files::readBounded(path, kMaxScriptBytes);
    if (!read) {
        std::cerr << "wendo-headless: cannot read script " << path << ": " << read.error() << "\n";
        return std::nullopt;
    }
    auto events = toolkit::headless::parseInputScript(
        std::string_view(reinterpret_cast<const char*>(read->data()), read->size()));
    if (!events) {
        std::cerr << "wendo-headless: " << path << ": " << events.error() << "\n";
        return std::nullopt;
    }
    return std::move(events).value();
}

// Nearest rank on values sorted in ascending order, with no interpolation, so the result is a
// value that was measured. With 10 values, 0.5 takes the 5th and 0.95 the 10th, since 9.5 rounds
// up.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0.0;
    }
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    // The clamp keeps a rank of 0, as p = 0 would give, from wrapping below the first index, and
    // keeps the rank from passing the last value.
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

struct FrameCost {
    double wallMs = 0;
    double cpuMs = 0;
};

// Wall and CPU times are sorted apart from each other, so the two medians on the line may come
// from different frames.
void printStats(const std::vector<FrameCost>& frames) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const FrameCost& frame : frames) {
        wall.push_back(frame.wallMs);
        cpu.push_back(frame.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    // After sorting, the last wall time is the largest. An empty run prints zeros.
    std::printf(
        "frames=%zu wall_p50_ms=%.3f wall_p95_ms=%.3f wall_p99_ms=%.3f wall_max_ms=%.3f cpu_p50_ms=%.3f\n",
        frames.size(), percentile(wall, 0.5), percentile(wall, 0.95), percentile(wall, 0.99),
        wall.empty() ? 0.0 : wall.back(), percentile(cpu, 0.5));
}

void printLive() {
    const orvo::api::LiveCounts live = orvo::api::liveCounts();
    std::printf(
        "live files=%zu artboards=%zu machines=%zu animations=%zu components=%zu inputs=%zu paths=%zu "
        "paints=%zu\n",
        live.files, live.artboards, live.machines, live.animations, live.components, live.inputs, live.paths,
        live.paints);
}

// One figure for the menu lines: a rise from one menu to the next shows that something stayed
// alive, and printLive gives the counts by kind.
size_t liveTotal() {
    const orvo::api::LiveCounts live = orvo::api::liveCounts();
    return live.files + live.artboards + live.machines + live.animations + live.components + live.inputs +
           live.paths + live.paints;
}

// The resident set in KiB, from /proc/self/statm (0 where there is none).
long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    // The first two fields of statm are the total and the resident size, in pages. The first is
    // read only to get to the second.
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    // Pages to KiB: with 4096-byte pages each counts 4, so 250 pages are 1000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The bytes the program holds on the heap: what the sanitizer's allocator or glibc's counts as handed
// out and not freed (0 where neither is there). Unlike the resident memory, it moves by the bytes a
// leak keeps, not by the pages the allocator happens to keep.
size_t heapInUseBytes() {
#if defined(WENDO_SANITIZER_ALLOCATOR)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    // mallinfo2 reports in size_t, where the int fields of the older mallinfo overflow on a large
    // heap.
    const struct mallinfo2 info = mallinfo2();
    // glibc serves large blocks by mmap and counts them apart in hblkhd, so uordblks alone would
    // miss them.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

// Covers all threads of the process, raster workers included, so the difference over a frame can
// exceed the wall time.
double processCpuSeconds() {
    // Zeroed first, so a failing clock call yields 0 instead of an undefined value.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A value of an event line: bare when it is a plain word, otherwise in double quotes with '"' and '\'
// escaped.
std::string eventValue(std::string_view text, bool alwaysQuote = false) {
    // An empty value is quoted too, so a key is always followed by something. The equals sign
    // forces quotes because it separates keys from values. A plain pistol stays bare, while big
    // gun becomes "big gun".
    const bool plain =
        !alwaysQuote && !text.empty() && text.find_first_of(" \t\"\\=") == std::string_view::npos;
    if (plain) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (char c : text) {
        // The backslash is escaped as well as the quote; otherwise a reader could not tell a
        // backslash in the text from one that escapes.
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// %g keeps six significant digits and drops trailing zeros: 2.0 prints as 2, 0.5 as 0.5, and
// 1234567 as 1.23457e+06.
std::string formatNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Starts with a space so that it can be appended straight to a line. Positions are rounded to
// whole units.
std::string place(const wendo::GameEvent& e) {
    return " x=" + formatNumber(std::round(e.x)) + " y=" + formatNumber(std::round(e.y));
}

// An event's name on its line.
const char* eventName(wendo::GameEventKind kind) {
    using Kind = wendo::GameEventKind;
    // There is no default case, so a compiler that warns about switches can point out an
    // enumerator without a name. These words are the output format that the --events help
    // describes, so a change here needs one there.
    switch (kind) {
    case Kind::menu:
        return "menu";
    case Kind::load:
        return "load";
    case Kind::level:
        return "level";
    case Kind::loadFailed:
        return "load-failed";
    case Kind::start:
        return "start";
    case Kind::pickup:
        return "pickup";
    case Kind::contact:
        return "contact";
    case Kind::kill:
        return "kill";
    case Kind::head:
        return "head";
    case Kind::piece:
        return "piece";
    case Kind::death:
        return "death";
    case Kind::endReached:
        return "end-reached";
    case Kind::over:
        return "over";
    case Kind::disposed:
        return "disposed";
    case Kind::shot:
        return "shot";
    case Kind::word:
        return "word";
    case Kind::impact:
        return "impact";
    case Kind::chase:
        return "chase";
    case Kind::press:
        return "press";
    case Kind::fade:
        return "fade";
    case Kind::pause:
        return "pause";
    case Kind::resume:
        return "resume";
    case Kind::quitPrompt:
        return "quit-prompt";
    case Kind::quit:
        return "quit";
    }
    // Reached only by a value that none of the cases names.
    return "unknown";
}

// Writes game events as lines on stdout, stamped with the virtual time of the frame they happen in.
class EventPrinter final : public wendo::GameObserver {
public:
    // Keeps a reference to the app for its clock, so the app must outlive the printer; run
    // declares the app first for that.
    EventPrinter(const toolkit::headless::HeadlessApp& app, bool livePerLevel)
        : _app(app), _livePerLevel(livePerLevel) {}

    void onGameEvent(const wendo::GameEvent& e) override {
        using Kind = wendo::GameEventKind;
        // The event's name, then the fields of the kinds that carry some.
        std::string line = eventName(e.kind);
        // Unlike eventName this has a default: a kind without fields needs no case, but one that
        // gains fields has to be added here to show them.
        switch (e.kind) {
        case Kind::menu:
            if (_livePerLevel) {
                // The three figures are taken while the line is being built, at the moment the
                // menu event arrives.
                line += " live_total=" + std::to_string(liveTotal()) +
                        " rss_kib=" + std::to_string(residentKib()) +
                        " heap=" + std::to_string(heapInUseBytes());
            }
            break;
        case Kind::level: {
            const wendo::LevelCounts& c = e.counts;
            char buffer[256];
            std::snprintf(
                buffer, sizeof buffer,
                " roads=%d shadows=%d trees=%d rocks=%d clouds=%d pickups=%d zombies=%d load_ms=%.1f",
                c.roads, c.shadows, c.trees, c.rocks, c.clouds, c.pickups, c.zombies, e.loadMs);
            line += buffer;
            break;
        }
        case Kind::loadFailed:
            line += " asset=" + eventValue(e.asset) + " reason=" + eventValue(e.reason);
            break;
        case Kind::pickup:
            line += " type=" + std::to_string(e.pickupType) + " weapon=" + eventValue(e.weapon);
            break;
        case Kind::contact:
            line += " hits=" + formatNumber(e.hits);
            break;
        case Kind::kill:
            // The text is quoted even when it is a single word, so a reader can parse this field
            // in one way.
            line += " kills=" + std::to_string(e.kills) + " weapon=" + eventValue(e.weapon) +
                    " text=" + eventValue(e.text, true);
            break;
        case Kind::piece:
            line += " name=" + eventValue(e.name);
            break;
        case Kind::shot:
        case Kind::impact:
            line += " weapon=" + eventValue(e.weapon) + place(e);
            break;
        case Kind::word:
            line += " text=" + eventValue(e.text, true);
            break;
        case Kind::chase:
            line += place(e);
            break;
        case Kind::pause:
            line += " reason=" + eventValue(e.reason);
            break;
        default:
            break; // a name alone
        }
        std::printf("%.3f %s\n", _app.virtualSeconds(), line.c_str());
        // Stdout is block-buffered when it goes to a pipe or file. The flush lets a reader follow
        // the run live and keeps the lines already printed if the process dies.
        std::fflush(stdout);
    }

private:
    const toolkit::headless::HeadlessApp& _app;
    bool _livePerLevel = false;
};

// Shots wait for the first frame that shows a texture: a shot at a time before it writes that frame.
class ShotWriter {
public:
    // Times become frame numbers here, once, so the check after each frame compares integers.
    explicit ShotWriter(const Options& options) {
        for (const Shot& shot : options.shots) {
            _pending.push_back({shotFrame(options, shot), shot.path});
        }
    }

    // Called after the frame has run, since it writes the texture the app shows at that point.
    void afterFrame(toolkit::headless::HeadlessApp& app, int64_t frame) {
        // Texture ids start at 1; a layer whose texture has not been made yet shows none.
        const auto& layers = app.binding().lastLayers().textures;
        const bool shown = !layers.empty() && layers.front().textureId > 0;
        // erase returns the next element, so the loop advances by itself only when it keeps a
        // shot.
        for (auto it = _pending.begin(); it != _pending.end();) {
            // A shot for frame 0 whose first texture appears in frame 3 is written in frame 3.
            // Several shots due by then get the same picture, each in its own file.
            if (it->frame > frame || !shown) {
                ++it;
                continue;
            }
            // A failed write is noted and the shot dropped all the same; it is not tried again on
            // the next frame.
            if (const wendo::Status written = app.writeShownTexture(it->path); !written) {
                _errors.push_back("frame " + std::to_string(frame) + ": " + written.error());
            }
            it = _pending.erase(it);
        }
    }

    // Shots never written (no frame showed a texture) count as failures.
    std::vector<std::string> finish() {
        for (const Pending& shot : _pending) {
            _errors.push_back(shot.path + ": no frame was drawn");
        }
        _pending.clear();
        return _errors;
    }

private:
    struct Pending {
        int64_t frame;
        std::string path;
    };
    std::vector<Pending> _pending;
    std::vector<std::string> _errors;
};

// Captures, like shots, take the first frame drawn at or after their time: the engine is asked to
// capture before that frame runs, and the bytes are written once a frame has finished a picture.
class CaptureWriter {
public:
    explicit CaptureWriter(const Options& options) {
        for (const Shot& capture : options.captures) {
            _pending.push_back({shotFrame(options, capture), capture.path});
        }
        // Captures are taken one after another through _next, so they must be in order of time.
        // The stable sort keeps the command line's order for equal frames.
        std::stable_sort(_pending.begin(), _pending.end(),
                         [](const Pending& a, const Pending& b) { return a.frame < b.frame; });
    }
    // The engine may still hold the address of _bytes if the run is left early; this takes it back
    // before the buffer goes.
    ~CaptureWriter() { orvo::api::captureNextFrame(nullptr); }
    // A copy would have its own _bytes while the engine went on filling the first one.
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Makes one request at a time and leaves it standing over frames that draw nothing. Of two
    // captures due at frame 10, the second is armed before frame 11 at the earliest.
    void beforeFrame(int64_t frame) {
        if (!_armed && _next < _pending.size() && _pending[_next].frame <= frame) {
            // Must be empty before arming, because afterFrame takes any content as the sign that
            // the capture has arrived.
            _bytes.clear();
            orvo::api::captureNextFrame(&_bytes);
            _armed = true;
        }
    }

    void afterFrame() {
        if (!_armed || _bytes.empty()) {
            return;
        }
        // Disarming and moving _next on together lets the next beforeFrame arm the following
        // capture. This happens even if the write below fails, so a bad path costs one capture and
        // not the rest.
        _armed = false;
        const std::string& path = _pending[_next++].path;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(_bytes.data()), static_cast<std::streamsize>(_bytes.size()));
        // Covers a file that could not be opened as well as a failed write, since both leave the
        // stream in a failed state, and flushing brings out errors still held in the buffer.
        if (!out.flush()) {
            _errors.push_back(path + ": cannot be written");
        }
    }

    std::vector<std::string> finish() {
        // Withdraws a request still standing. Its capture has not moved _next on, so the loop
        // below reports it with the others.
        orvo::api::captureNextFrame(nullptr);
        for (; _next < _pending.size(); ++_next) {
            _errors.push_back(_pending[_next].path + ": no frame was drawn");
        }
        return _errors;
    }

private:
    struct Pending {
        int64_t frame;
        std::string path;
    };
    std::vector<Pending> _pending;
    // The first capture not yet taken; while _armed is set, the one the engine has been asked for.
    size_t _next = 0;
    bool _armed = false;
    // The engine writes here between arming and the end of the capture, so the buffer must stay in
    // place for that long.
    std::vector<uint8_t> _bytes;
    std::vector<std::string> _errors;
};

// Returns 2 for an unusable script, before any game exists, 1 if something failed during or after
// the run, and otherwise 0. A failed output does not stop the others from being written.
int run(const Options& options) {
    toolkit::headless::InputScript script;
    if (!options.script.empty()) {
        auto events = loadScript(options.script);
        if (!events) {
            return 2;
        }
        script = std::move(*events);
    }
    // Comes before the app and the game are built, so that numbers drawn while they are set up
    // follow the seed too.
    wendo::GameRandom::seedAll(options.seed);
    wendo::setRasterThreads(options.threads);
    // Lives outside the scope below because the statistics are printed after the app is gone.
    std::vector<FrameCost> costs;
    int status = 0;
    {
        toolkit::headless::HeadlessConfig config;
        config.logicalSize = options.size;
        config.devicePixelRatio = options.ratio;
        config.frameRate = options.fps;
        config.assetBase = options.assets;
        config.recordAudio = !options.audio.empty();
        wendo::setSoundSettings(options.sound);
        toolkit::headless::HeadlessApp app(config);
        EventPrinter printer(app, options.livePerLevel);
        // The menu's own file is broken: the line is already on stderr; the run ends after this frame.
        bool menuFailed = false;
        // The handler refers to a local of this scope, so it has to be removed before the scope
        // closes.
        wendo::setMenuFailureHandler([&menuFailed](const std::string&) { menuFailed = true; });
        // The former observer is kept and put back at the end. Without --events there is none
        // during the run, even though the printer exists.
        wendo::GameObserver* previous = wendo::setGameObserver(options.events ? &printer : nullptr);
        wendo::wireEngine(app.binding());
        // The whole script is queued before the game is attached, so events at time 0 are in place
        // for the first frame.
        app.addPointers(script.pointers);
        app.addDeviceEvents(script.devices);
        ShotWriter shots(options);
        CaptureWriter captures(options);
        toolkit::headless::FrameTiming last;
        // Called back with a frame's timing; the loop reads `last` after runFrames to learn
        // whether the frame drew and how long it took.
        app.setFrameTimingListener([&](const toolkit::headless::FrameTiming& timing) { last = timing; });
        app.attach(std::make_shared<wendo::MyApp>());
        const int64_t frames = frameCount(options);
        // The player quitting from the menu ends the run as it ends the windowed game.
        for (int64_t frame = 0; frame < frames && !menuFailed && !app.quitRequested(); ++frame) {
            captures.beforeFrame(frame);
            // The clock readings enclose runFrames alone, so arming captures and writing files do
            // not count as the frame's cost.
            const double cpuStart = processCpuSeconds();
            app.runFrames(1);
            const double cpuMs = (processCpuSeconds() - cpuStart) * 1000.0;
            captures.afterFrame();
            // Kept only when asked for: a soak run must not grow by a record per frame.
            if (options.stats && last.drew && last.virtualSeconds >= options.statsFrom - 1e-9) {
                costs.push_back(FrameCost{last.wallSeconds * 1000.0, cpuMs});
            }
            // Outside the measured stretch, as encoding a PNG can take longer than the frame
            // itself.
            shots.afterFrame(app, frame);
        }
        for (const std::string& error : shots.finish()) {
            std::cerr << "wendo-headless: screenshot failed: " << error << "\n";
            status = 1;
        }
        for (const std::string& error : captures.finish()) {
            std::cerr << "wendo-headless: capture failed: " << error << "\n";
            status = 1;
        }
        if (!options.audio.empty()) {
            // The 2 is the number of channels, left and right, in the mix.
            if (const wendo::Status written = toolkit::audio::writeWav(options.audio, app.audioMix(), 2);
                !written) {
                std::cerr << "wendo-headless: cannot write the sound: " << written.error() << "\n";
                status = 1;
            }
        }
        // Leaving this scope unmounts the widget tree, which releases the painter, its handles and any
        // level it still runs.
        app.binding().detachRootWidget();
        // From here on nothing may call into printer or menuFailed, which end with this scope.
        wendo::setGameObserver(previous);
        wendo::setMenuFailureHandler(nullptr);
        if (menuFailed) {
            status = 1;
        }
    }
    if (options.stats) {
        printStats(costs);
    }
    // Printed once the app has been destroyed, so an object counted here outlived the game that
    // made it.
    if (options.live) {
        printLive();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    wendo::setUpAllocator(argv);
    Options options;
    // The reason and the usage line are already on stderr.
    if (!parseArguments(argc, argv, options)) {
        return 2;
    }
    // Tested first, so --help wins when --version is given as well.
    if (options.help) {
        printHelp(std::cout);
        return 0;
    }
    if (options.version) {
        // WENDO_VERSION is a string literal, joined to its neighbours at compile time.
        std::cout << "wendo-headless " WENDO_VERSION "\n";
        return 0;
    }
    return run(options);
}
