// wendo: the game in a desktop window.

#include "allocator_setup.hpp"
#include "engine_wiring.hpp"
#include "main.hpp"

#include "toolkit/sdl/sdl_app.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::optional<int> parsePercent(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 100) {
        return std::nullopt;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    wendo::setUpAllocator(argv);
    wendo::SoundSettings sound;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "usage: wendo [--mute] [--volume 0..100]\n"
                         "Starts Wendo in a window. Press (or touch) to play; F11 or Alt+Enter toggles\n"
                         "fullscreen; M switches the sound off and on. Without a display, use\n"
                         "wendo-headless.\n"
                         "\n"
                         "  --mute        start with the sound off\n"
                         "  --volume N    the sound's volume in percent, 0 to 100 (default 100)\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--mute") == 0) {
            sound.muted = true;
            continue;
        }
        if (std::strcmp(argv[i], "--volume") == 0) {
            const std::optional<int> volume = i + 1 < argc ? parsePercent(argv[i + 1]) : std::nullopt;
            if (!volume) {
                std::cerr << "wendo: --volume takes a whole number from 0 to 100 (try --help)\n";
                return 2;
            }
            sound.volume = *volume;
            ++i;
            continue;
        }
        std::cerr << "wendo: unknown argument " << argv[i] << " (try --help)\n";
        return 2;
    }
    wendo::setSoundSettings(sound);
    if (!hasDisplay()) {
        std::cerr << "wendo: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "run wendo-headless for a run without a window\n";
        return 1;
    }
    try {
        toolkit::sdl::SdlApp app;
        if (const std::string problem = app.audioProblem(); !problem.empty()) {
            std::cerr << "wendo: " << problem << "; playing without sound\n";
        }
        wendo::wireEngine(app.binding());
        std::string menuFailure;
        wendo::setMenuFailureHandler([&](const std::string& message) {
            menuFailure = message;
            app.requestQuit();
        });
        app.run(std::make_shared<wendo::MyApp>());
        wendo::setMenuFailureHandler(nullptr);
        if (!menuFailure.empty()) {
            const std::string where = (app.binding().assets().base() / "assets").string();
            app.showError("Wendo cannot start",
                          "Wendo's files are damaged or missing, so the game cannot start.\n\n" +
                              menuFailure + "\n\nWendo looked for its files in " + where +
                              ". Reinstalling the game restores them.");
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "wendo: cannot open a window: " << error.what()
                  << "; run wendo-headless for a run without a window\n";
        return 1;
    }
}
