#pragma once

#include "toolkit/binding.hpp"
#include "wendo/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace toolkit::sdl {

class SdlAudioDevice;

enum class FramePacing {
    vsync, // presenting waits for the display refresh
    timer, // presenting returns at once; a timer paces frames at the refresh rate
};

struct SdlConfig {
    std::string initialTitle = "Wendo"; // until the application sets its own
    Size initialSize{1280.0, 720.0};    // logical; shrunk to fit the display
    std::filesystem::path assetBase;    // folder holding "assets/"; empty: next to the executable
    bool allowVsync = true;             // false forces timer pacing
    bool audio = true;                  // open the sound device (a machine without one runs silent)
    bool fullscreen = false;            // start in desktop fullscreen
    // Refuse SDL's drivers that show nothing ("offscreen", "dummy"): the constructor throws
    // NoDisplayError instead of running an invisible window.
    bool requireVisibleDriver = false;
};

// No video driver that shows a window: SDL found no display, or only a driver that draws nowhere.
class NoDisplayError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SdlStats {
    int64_t framesPresented = 0;
    int64_t eventsPumped = 0;
    int64_t texturesUploaded = 0;
};

// A resizable high-DPI SDL window running the toolkit. Construction initialises SDL and opens the window
// (throws std::runtime_error with SDL's reason on failure); run() drives the event loop until the window
// is closed or requestQuit() is called; destruction tears down the widget tree, then SDL. F11 and
// Alt+Enter toggle desktop fullscreen. Keys, game controllers (opened as they are plugged in, mapped
// by SDL's own controller database and SDL_GAMECONTROLLERCONFIG) and focus changes go to the
// binding's device listener.
class SdlApp final : private Compositor {
public:
    explicit SdlApp(SdlConfig config = {});
    ~SdlApp() override;
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    Binding& binding() { return _binding; }
    SDL_Window* window() const;

    // Mounts `root` and loops until quit. Returns 0.
    int run(WidgetPtr root);
    // Thread-safe; run() returns after the current iteration.
    void requestQuit();
    // Sets the window's icon from a PNG file; fails with why it could not.
    wendo::Status setWindowIcon(const std::filesystem::path& png);
    // Shows a modal error box over the window (or alone when the platform cannot parent it) and
    // returns when the user closes it. Returns false when no box could be shown.
    bool showError(const std::string& title, const std::string& message) const;

    // Why the game is silent: no audio driver or device (empty when sound plays or was not asked for).
    std::string audioProblem() const;

    FramePacing pacing() const { return _pacing; }
    double refreshRate() const { return _refreshRate; }
    SdlStats stats() const { return _stats; }
    // Called on the UI thread after every present, with the count of frames presented so far.
    void setPresentListener(std::function<void(int64_t)> listener) { _presentListener = std::move(listener); }

private:
    struct Native;
    void textureFrameReady(const textures::Texture& texture) override;
    void composite(const LayerTree& layers, const WindowMetrics& metrics) override;
    void setTitle(const std::string& title) override;
    void quit() override { requestQuit(); }
    void openController(int deviceIndex);
    void closeController(int64_t instance);
    void updateMetrics();
    void detectPacing();
    bool pumpEvents(int timeoutMs);
    void handleEvent(const void* event);
    void toggleFullscreen();

    SdlConfig _config;
    std::unique_ptr<Native> _native;
    Binding _binding;
    FramePacing _pacing = FramePacing::timer;
    double _refreshRate = 60.0;
    std::atomic<bool> _quit{false};
    SdlStats _stats;
    std::function<void(int64_t)> _presentListener;
    // After the binding, so the device stops before the mixer goes.
    std::unique_ptr<SdlAudioDevice> _audio;
};

} // namespace toolkit::sdl
