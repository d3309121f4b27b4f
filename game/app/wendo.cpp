// wendo: the game in a desktop window.

#include "allocator_setup.hpp"
#include "engine_wiring.hpp"
#include "main.hpp"
#include "wendo_version.hpp"

#include "toolkit/sdl/sdl_app.hpp"
#include "wendo/options.hpp"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* helpIntro = "Starts Wendo in a window. Without a display, use wendo-headless.\n";

constexpr const char* helpKeys =
    "Playing: press anywhere and pull; a short pull aims, past 40 pixels the hero fires, past 90 he\n"
    "walks down the road and fires, and the sideways part steers.\n"
    "  Arrows or WASD        aim in that direction\n"
    "  + Space               fire\n"
    "  + Shift               walk and fire\n"
    "  Controller            left stick (a full push walks and fires), A, RT or RB fire, X or LT\n"
    "                        walk and fire, d-pad aims\n"
    "  Esc, P, Start         pause: Resume or Quit to menu (arrows or d-pad, then Enter or A)\n"
    "  Enter, Space, A       start, on the title screen\n"
    "  Esc, Back             on the title screen: asks whether to quit (Esc, Enter or A again quits)\n"
    "  F11, Alt+Enter        full screen on and off\n"
    "  M                     sound off and on\n"
    "The game pauses by itself when its window loses the focus or is minimised.\n";

// What the command line asked for: the table's functions each write their own field while main
// parses, and a field whose option is absent keeps its default. Main reads the fields only after
// parsing has succeeded.
struct Options {
    toolkit::sdl::SdlConfig window;
    wendo::SoundSettings sound;
    unsigned threads = 0; // 0: one per core the process may use
    bool help = false;
    bool version = false;
};

constexpr const char* noDisplay = "wendo: no display found; run wendo-headless for a run without a window";

// "WxH" with whole numbers from 1 to 16384.
std::optional<toolkit::Size> parseWindowSize(std::string_view text) {
    // The split is at the first 'x', so in "800x600x2" the height text is "600x2"; its number ends
    // at the second 'x', before the end of the text, and the whole value is refused.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    int w = 0;
    int h = 0;
    // from_chars stops at the first character that doesn't fit and still reports success, so the
    // end pointers are compared too: "1280 x720" fails because the width ends at the space. An
    // empty side, as in "x720", and a number too large for int come back as errors. A minus sign
    // is accepted here, which leaves negative sizes to the range test.
    const auto [wEnd, wError] = std::from_chars(text.data(), text.data() + x, w);
    const auto [hEnd, hError] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    if (wError != std::errc() || hError != std::errc() || wEnd != text.data() + x ||
        hEnd != text.data() + text.size() || w < 1 || h < 1 || w > 16384 || h > 16384) {
        return std::nullopt;
    }
    return toolkit::Size{double(w), double(h)};
}

// A whole number from 0 to 100, with nothing before or after it. "50%" is refused because parsing
// ends at the '%', and "-5" parses but fails the range test.
std::optional<int> parsePercent(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 100) {
        return std::nullopt;
    }
    return value;
}

// Built on the first call and shared from then on. Main hands the same table to the parser and to
// the help text, so an option added here appears in both. A function that returns a failure leaves
// its field untouched, as the value is checked before it is stored.
const wendo::OptionTable<Options>& optionTable() {
    static const wendo::OptionTable<Options> table = {
        {"--fullscreen", nullptr, nullptr, "start in full screen",
         [](Options& o, std::string_view) -> wendo::Status {
             o.window.fullscreen = true;
             return {};
         }},
        {"--window", nullptr, "WxH",
         "the window's size in logical pixels (default 1280x720, shrunk to fit\nthe screen)",
         [](Options& o, std::string_view value) -> wendo::Status {
             const std::optional<toolkit::Size> size = parseWindowSize(value);
             if (!size) {
                 return wendo::fail("--window takes WxH with whole numbers from 1 to 16384, not '" +
                                    std::string(value) + "'");
             }
             o.window.initialSize = *size;
             return {};
         }},
        {"--mute", nullptr, nullptr, "start with the sound off",
         [](Options& o, std::string_view) -> wendo::Status {
             o.sound.muted = true;
             return {};
         }},
        {"--volume", nullptr, "N", "the sound's volume in percent, 0 to 100 (default 100)",
         [](Options& o, std::string_view value) -> wendo::Status {
             const std::optional<int> volume = parsePercent(value);
             if (!volume) {
                 return wendo::fail("--volume takes a whole number from 0 to 100, not '" +
                                    std::string(value) + "'");
             }
             o.sound.volume = *volume;
             return {};
         }},
        {"--threads", nullptr, "N",
         "draw with N raster threads (1 to 256; default: one per core the process may\nuse, from its CPU "
         "affinity and its cgroup's CPU quota)",
         [](Options& o, std::string_view value) -> wendo::Status {
             // 0 is refused here, so a 0 in the field can only mean that the option was not given.
             const auto threads = wendo::parseRasterThreads(value);
             if (!threads) {
                 return wendo::fail("--threads takes a whole number from 1 to " +
                                    std::to_string(wendo::maxRasterThreads) + ", not '" + std::string(value) +
                                    "'");
             }
             o.threads = *threads;
             return {};
         }},
        {"--version", nullptr, nullptr, "print the version",
         [](Options& o, std::string_view) -> wendo::Status {
             o.version = true;
             return {};
         }},
        {"--help", "-h", nullptr, "this text",
         [](Options& o, std::string_view) -> wendo::Status {
             o.help = true;
             return {};
         }},
    };
    return table;
}

// The caller picks the stream: standard error after a bad command line, standard output when help
// was asked for.
void printUsage(std::ostream& out) {
    out << "usage: wendo [OPTIONS]\n";
}

// One of the two variables is enough, and an empty one counts as not set.
bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

int main(int argc, char** argv) {
    // Stays first because it may run the executable again, which starts main over from the top.
    // The second pass finds the variable it set and goes straight on.
    wendo::setUpAllocator(argv);
    Options options;
    options.window.requireVisibleDriver = true;
    const wendo::Status parsed = wendo::parseOptions<Options>(
        argc, argv, optionTable(), options, [](Options&, std::string_view operand) {
            return wendo::fail("unexpected argument " + std::string(operand));
        });
    // A bad command line exits with 2, which sets it apart from the 1 of a game that could not
    // start.
    if (!parsed) {
        std::cerr << "wendo: " << parsed.error() << " (try --help)\n";
        printUsage(std::cerr);
        return 2;
    }
    // Help and version are answered before the display is looked for, so both work on a machine
    // without one. With both options given, help wins.
    if (options.help) {
        printUsage(std::cout);
        std::cout << helpIntro << "\n";
        wendo::printOptions(std::cout, optionTable(), 18);
        std::cout << "\n" << helpKeys;
        return 0;
    }
    if (options.version) {
        std::cout << "wendo " WENDO_VERSION "\n";
        return 0;
    }
    // Both settings are handed over before the window exists, and the thread count has to be in
    // place before the first frame. A count of 0 passes through as one thread per core.
    wendo::setSoundSettings(options.sound);
    wendo::setRasterThreads(options.threads);
    if (!hasDisplay()) {
        std::cerr << noDisplay << " (DISPLAY and WAYLAND_DISPLAY are unset)\n";
        return 1;
    }
    try {
        toolkit::sdl::SdlApp app(options.window);
        // Missing sound is only reported; the game goes on without it.
        if (const std::string problem = app.audioProblem(); !problem.empty()) {
            std::cerr << "wendo: " << problem << "; playing without sound\n";
        }
        // Has to precede run, which attaches the application to this binding.
        wendo::wireEngine(app.binding());
        // The icon is art of our own, rendered at build time next to the assets; a game without it
        // still runs.
        if (const wendo::Status icon =
                app.setWindowIcon(app.binding().assets().base() / "assets" / "icon.png");
            !icon) {
            std::cerr << "wendo: no window icon: " << icon.error() << "\n";
        }
        std::string menuFailure;
        // The handler only notes the message and asks the loop to end; the error is shown after
        // run has returned. It holds references to menuFailure and app, both local to this block,
        // so it is taken out again right after the loop.
        wendo::setMenuFailureHandler([&](const std::string& message) {
            menuFailure = message;
            app.requestQuit();
        });
        app.run(std::make_shared<wendo::MyApp>());
        wendo::setMenuFailureHandler(nullptr);
        // An empty text means the player quit normally, so only a reported failure leads to the
        // message and exit code 1.
        if (!menuFailure.empty()) {
            const std::string where = (app.binding().assets().base() / "assets").string();
            app.showError("Wendo cannot start",
                          "Wendo's files are damaged or missing, so the game cannot start.\n\n" +
                              menuFailure + "\n\nWendo looked for its files in " + where +
                              ". Reinstalling the game restores them.");
            return 1;
        }
        return 0;
    } catch (const toolkit::sdl::NoDisplayError& error) {
        // Handlers are tried in order, so this one stands before the general one to keep its own
        // advice for a missing display.
        std::cerr << noDisplay << " (" << error.what() << ")\n";
        return 1;
    } catch (const std::exception& error) {
        // Catches whatever else leaves the block as a standard exception, from opening the window
        // to running the game.
        std::cerr << "wendo: cannot open a window: " << error.what()
                  << "; run wendo-headless for a run without a window\n";
        return 1;
    }
}
