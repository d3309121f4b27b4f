/*
 * Runs the toolkit in one SDL window: a loop waits for events or posted tasks, hands input to the
 * binding and asks it for a frame when one is requested. Drawing comes back through the compositor
 * interface: texture pixels are copied into SDL textures as they become ready, and a later
 * composite draws the layers from those copies and presents. Construction measures the window
 * before it judges vsync, because the verdict needs the refresh rate. That verdict decides whether
 * presenting or a timer paces the loop. A wake event, queued at most once at a time, ends the
 * loop's sleep.
 */
#include "toolkit/sdl/sdl_app.hpp"

#include "texture_registry.hpp"
#include "toolkit/clock.hpp"
#include "toolkit/sdl/frame_pacer.hpp"
#include "toolkit/sdl/sdl_audio.hpp"
#include "toolkit/sdl/sdl_input.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <png.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace toolkit::sdl {

namespace {

// Monotonic, so a change of the wall clock cannot distort the present intervals or the timer's
// deadlines. Frame timestamps come from toolkit::clock() instead; the two must not be mixed.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Call this straight after the failing SDL call: SDL_GetError() holds the latest error, and
// another SDL call in between could replace it.
[[noreturn]] void sdlFailure(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Releases each SDL object with SDL's own function; unique_ptr calls it only for non-null pointers.
struct SdlRelease {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlRelease>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlRelease>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlRelease>;
using SdlSurface = std::unique_ptr<SDL_Surface, SdlRelease>;
using SdlController = std::unique_ptr<SDL_GameController, SdlRelease>;

// SDL's drivers that open no visible window.
bool drawsNowhere(const char* driver) {
    // SDL returns null for the driver when video is not initialised, and strcmp must not see that
    // null.
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// SDL itself, shut down once everything made with it is gone.
struct SdlLibrary {
    SdlLibrary() = default;
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
    ~SdlLibrary() {
        if (initialised) {
            SDL_Quit();
        }
    }
    // Set once SDL_Init has succeeded, so a constructor that fails at that step does not call
    // SDL_Quit.
    bool initialised = false;
};

#include "wendo/sanitizers.hpp"

// SDL and Mesa load system libraries at run time (the DRI driver, D-Bus) and unload them at shutdown,
// leaving their process-lifetime allocations behind with stacks that no longer resolve, so the leak
// checker at exit reports them as leaks of an unknown module. Pinned before shutdown, every library
// stays loaded to the end: those stacks keep their names, the suppressions for system libraries
// (toolkit/lsan.supp) apply, and nothing of ours is hidden. Only builds with a leak checker need it.
void pinLoadedLibrariesForTheLeakCheck() {
#if defined(WENDO_LEAK_CHECKED)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and needs no pin. RTLD_NOLOAD loads
            // nothing new, it just adds RTLD_NODELETE to a library already present, which is why
            // the returned handle can be dropped.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
#endif
}

} // namespace

// Everything SDL, declared in order of creation so that members release it in reverse, also when
// construction fails half-way.
struct SdlApp::Native {
    struct Upload {
        // Reset and refilled when the picture's size changes; width and height record the size the
        // texture was created with.
        SdlTexture texture;
        int width = 0;
        int height = 0;
    };

    SdlLibrary library;
    SdlWindow window;
    SdlRenderer renderer;
    Uint32 wakeEvent = 0;
    // True while a wake event is queued and not yet handled. wake() sets it and handleEvent()
    // clears it.
    std::atomic<bool> wakePending{false};
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    bool blendChecked = false;
    // Keyed by registry texture id. Must stay below the renderer: SDL_DestroyRenderer frees the
    // renderer's textures too, so releasing these afterwards would free them twice.
    std::map<int64_t, Upload> uploads;
    // Textures whose layer asked for a freeze in the latest composite; new pixels for them are
    // dropped until a composite without that request.
    std::set<int64_t> frozen;
    // Open controllers by instance id; closed before the window and SDL go.
    std::map<int64_t, SdlController> controllers;

    void wake() {
        // exchange() returns the old value, so just the first caller pushes: three wakes before
        // the loop gets to run put one event in the queue, not three.
        if (!wakePending.exchange(true)) {
            SDL_Event e{};
            e.type = wakeEvent;
            SDL_PushEvent(&e);
        }
    }

    // Premultiplied "over" where the renderer supports custom blending; otherwise plain copy, which is
    // exact for the opaque frames the game draws.
    void chooseBlend(SDL_Texture* texture) {
        // The blend mode belongs to each texture, so every new one must be given it, but the
        // support test below runs once and its answer is reused.
        if (blendChecked) {
            SDL_SetTextureBlendMode(texture, blend);
            return;
        }
        blendChecked = true;
        // The result is source + destination * (1 - source alpha), with the source colour already
        // multiplied by its alpha. A half-transparent white pixel (128, alpha 128) over 100 gives
        // 128 + 100 * 127 / 255, about 178.
        const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        // Setting the mode doubles as the test: SDL returns non-zero when the renderer does not
        // support it.
        blend = SDL_SetTextureBlendMode(texture, premultiplied) == 0 ? premultiplied : SDL_BLENDMODE_NONE;
        SDL_SetTextureBlendMode(texture, blend);
    }
};

// The order matters: the driver is known after SDL_Init, the renderer needs the window, and the
// compositor is registered last because its callbacks use the renderer. A throw on the way
// releases whatever _native already holds.
SdlApp::SdlApp(SdlConfig config)
    : _config(std::move(config)), _native(std::make_unique<Native>()), _binding(_config.assetBase) {
    Native& n = *_native;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        sdlFailure("cannot initialise SDL video");
    }
    n.library.initialised = true;
    if (_config.requireVisibleDriver && drawsNowhere(SDL_GetCurrentVideoDriver())) {
        throw NoDisplayError(std::string("SDL's video driver \"") +
                             (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") +
                             "\" shows no window");
    }
    // Controllers are welcome but not needed: without the subsystem the keyboard and mouse still play.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Reserved before the wake handler is installed, since wake() pushes this type. SDL returns
    // the largest Uint32 when no event number is left.
    n.wakeEvent = SDL_RegisterEvents(1);
    if (n.wakeEvent == static_cast<Uint32>(-1)) {
        sdlFailure("cannot register the wake event");
    }

    // One factor for both sides keeps the window's shape, and 0.9 leaves a margin. For 1280 x 720
    // on a usable 1024 x 700 it is 0.9 * min(0.8, 0.97) = 0.72, giving 922 x 518. A size that
    // fits, or a display that cannot be measured, keeps 1.
    double scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        if (_config.initialSize.width > usable.w || _config.initialSize.height > usable.h) {
            scale =
                0.9 * std::min(usable.w / _config.initialSize.width, usable.h / _config.initialSize.height);
        }
    }
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = std::max(1, static_cast<int>(std::lround(_config.initialSize.width * scale)));
    int height = std::max(1, static_cast<int>(std::lround(_config.initialSize.height * scale)));
    SDL_Rect screen;
    if (_config.fullscreen && SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        // The whole screen from the start, also where no window manager applies the fullscreen state.
        x = screen.x;
        y = screen.y;
        width = screen.w;
        height = screen.h;
    }
    n.window.reset(SDL_CreateWindow(_config.initialTitle.c_str(), x, y, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN |
                                        (_config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0)));
    if (n.window == nullptr) {
        sdlFailure("cannot open a window");
    }
    const Uint32 vsync = _config.allowVsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    n.renderer.reset(SDL_CreateRenderer(n.window.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
    if (n.renderer == nullptr) {
        // The software fallback does not ask for vsync; detectPacing() then settles the pacing
        // from the flags the renderer reports.
        n.renderer.reset(SDL_CreateRenderer(n.window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (n.renderer == nullptr) {
        sdlFailure("cannot create a renderer");
    }

    updateMetrics();
    detectPacing();
    // The raw pointer stays valid because _native is declared before _binding and so outlives it.
    _binding.tasks().setWakeHandler([native = _native.get()] { native->wake(); });
    _binding.setCompositor(this);
    if (_config.audio) {
        _audio = std::make_unique<SdlAudioDevice>(_binding.mixer());
    }
}

SdlApp::~SdlApp() {
    // Must come before the members are destroyed, because releasing Native calls SDL_Quit, which
    // unloads libraries.
    pinLoadedLibrariesForTheLeakCheck();
    // The tree is detached while the compositor and wake handler are still in place, and both are
    // cut off afterwards. This also covers an app whose run() was never called or was left by an
    // exception.
    _binding.detachRootWidget();
    _binding.setCompositor(nullptr);
    _binding.tasks().setWakeHandler(nullptr);
}

std::string SdlApp::audioProblem() const {
    return _audio ? _audio->problem() : std::string();
}

SDL_Window* SdlApp::window() const {
    return _native->window.get();
}

bool SdlApp::showError(const std::string& title, const std::string& message) const {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), window()) == 0) {
        return true;
    }
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0;
}

void SdlApp::requestQuit() {
    // The flag must be set before the wake: in the other order the loop could consume the event,
    // still see false and go back to sleep with no frame requested.
    _quit = true;
    _native->wake();
}

void SdlApp::updateMetrics() {
    Native& n = *_native;
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(n.window.get(), &w, &h);
    // A 1280-wide window with 2560 output pixels gives a ratio of 2. If the output size cannot be
    // read, the window size stands in for it and the ratio becomes 1.
    if (SDL_GetRendererOutputSize(n.renderer.get(), &pw, &ph) != 0) {
        pw = w;
        ph = h;
    }
    // The true ratio of drawable pixels to window coordinates: 1 where the system does not scale.
    const double ratio = w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
    _binding.setMetrics(WindowMetrics{Size{double(std::max(w, 0)), double(std::max(h, 0))}, ratio});

    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(n.window.get());
    // SDL reports 0 for an unknown rate. The fallback keeps the rate positive, which run() relies
    // on when it divides by it.
    _refreshRate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : 60.0;
}

void SdlApp::detectPacing() {
    Native& n = *_native;
    SDL_RendererInfo info;
    if (!_config.allowVsync || SDL_GetRendererInfo(n.renderer.get(), &info) != 0 ||
        (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) {
        _pacing = FramePacing::timer;
        return;
    }
    // The flag only says vsync was asked for; whether presenting really waits shows in the timing.
    std::vector<double> intervals;
    double last = 0.0;
    // Nine presents give eight intervals, as the first has no predecessor. At 60 Hz the period is
    // 16.7 ms, so the median has to reach about 8.3 ms to count as vsync. These black frames are
    // not counted in the statistics.
    for (int i = 0; i < 9; ++i) {
        SDL_SetRenderDrawColor(n.renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(n.renderer.get());
        SDL_RenderPresent(n.renderer.get());
        const double now = nowSeconds();
        if (i > 0) {
            intervals.push_back(now - last);
        }
        last = now;
    }
    _pacing = vsyncPaces(std::move(intervals), _refreshRate) ? FramePacing::vsync : FramePacing::timer;
}

void SdlApp::toggleFullscreen() {
    SDL_Window* window = _native->window.get();
    // SDL's desktop-fullscreen flag contains the plain fullscreen bit, so this test is true for
    // either kind of fullscreen.
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateMetrics();
}

// Takes a void pointer so that the header can do without SDL's event type.
void SdlApp::handleEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    ++_stats.eventsPumped;
    // The number is assigned at run time, so it cannot be a case label. The flag is cleared before
    // run() executes the tasks; a task posted while they run therefore pushes a fresh event and
    // the next wait returns at once.
    if (e.type == _native->wakeEvent) {
        _native->wakePending = false;
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        _quit = true;
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // A move can put the window on another display, with a different scale or refresh rate.
        case SDL_WINDOWEVENT_MOVED:
            updateMetrics();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The loop draws on request alone, so uncovered window content has to ask for a frame.
            _binding.scheduleFrame();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            _quit = true;
            break;
        default:
            break;
        }
        // Focus loss and minimising also make the binding's window inactive (which mutes the sound).
        if (const std::optional<FocusEvent> focus = translateWindowEvent(e.window)) {
            _binding.handleFocus(*focus);
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The toggle keys are consumed here and do not reach the binding.
        if (isFullscreenToggle(e.key)) {
            toggleFullscreen();
        } else if (const std::optional<KeyEvent> key = translateKeyEvent(e.key)) {
            _binding.handleKey(*key);
        }
        return;
    case SDL_CONTROLLERDEVICEADDED:
        openController(e.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        closeController(e.cdevice.which);
        return;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const std::optional<GamepadEvent> pad = translateGamepadEvent(e)) {
            _binding.handleGamepad(*pad);
        }
        return;
    default:
        break;
    }
    // Events that no case above took are tried as pointer input. SDL gives finger positions as
    // fractions of the window, so the translation is handed the current size.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(_native->window.get(), &w, &h);
    if (const std::optional<PointerData> data = translatePointerEvent(e, WindowGeometry{w, h})) {
        _binding.handlePointer(*data);
    }
}

bool SdlApp::pumpEvents(int timeoutMs) {
    SDL_Event e;
    bool any = false;
    // -1 waits without limit, 0 does not wait, and a positive value is in milliseconds. The rest
    // of the queue is then drained without blocking, so a burst of mouse moves is handled before
    // the next frame rather than one move per frame.
    if (timeoutMs != 0 && SDL_WaitEventTimeout(&e, timeoutMs) != 0) {
        handleEvent(&e);
        any = true;
    }
    while (SDL_PollEvent(&e) != 0) {
        handleEvent(&e);
        any = true;
    }
    return any;
}

int SdlApp::run(WidgetPtr root) {
    _binding.attachRootWidget(std::move(root));
    FrameTimer timer(_refreshRate);
    while (!_quit) {
        int timeoutMs = -1; // nothing to draw: sleep until an event or a posted task
        if (_binding.frameRequested()) {
            timeoutMs = _pacing == FramePacing::vsync
                            ? 0
                            : static_cast<int>(std::ceil(timer.untilDue(nowSeconds()) * 1000.0));
        }
        pumpEvents(timeoutMs);
        _binding.tasks().runPending();
        // Checked again because events and tasks may have requested a frame or a quit since the
        // wait was chosen.
        if (_quit || !_binding.frameRequested()) {
            continue;
        }
        if (_pacing == FramePacing::timer) {
            const double now = nowSeconds();
            // An event can end the wait early. Without this second check, steady mouse movement
            // would push frames out faster than the refresh rate.
            if (timer.untilDue(now) > 0.0) {
                continue;
            }
            // updateMetrics() may have changed the rate, for example from 60 to 144 Hz, shortening
            // the period from 16.7 to 6.9 ms. The tolerance absorbs floating-point rounding, so an
            // unchanged rate keeps its timer and its grid.
            if (std::abs(timer.period() - 1.0 / _refreshRate) > 1e-9) {
                timer = FrameTimer(_refreshRate);
            }
            timer.frameStarted(now);
        }
        const int64_t ticks = toolkit::clock().now();
        const int64_t frequency = toolkit::clock().frequency();
        // Whole seconds and the remainder are converted separately, because ticks * 1'000'000
        // would overflow 64 bits after about 2.6 hours of nanosecond ticks. With 2500 ticks at
        // 1000 per second this gives 2'000'000 + 500'000 microseconds.
        _binding.drawFrame(std::chrono::microseconds(ticks / frequency * 1'000'000 +
                                                     (ticks % frequency) * 1'000'000 / frequency));
    }
    _binding.detachRootWidget();
    return 0;
}

// SDL reports a controller plugged in (also those present at start) by device index; later events
// name it by instance id.
void SdlApp::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) {
        return;
    }
    SdlController controller(SDL_GameControllerOpen(deviceIndex));
    if (controller == nullptr) {
        return;
    }
    // The instance id is the key because it stays with the controller while it is connected,
    // whereas device indices shift as others come and go.
    const int64_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
    if (_native->controllers.count(instance) != 0) {
        return; // already open; the new handle closes again
    }
    _native->controllers.emplace(instance, std::move(controller));
    GamepadEvent event;
    event.kind = GamepadEvent::Kind::connected;
    event.device = instance;
    _binding.handleGamepad(event);
}

void SdlApp::closeController(int64_t instance) {
    // Erasing closes the controller. An id that was not open removes nothing and returns here, so
    // no disconnected event goes out without an earlier connected one.
    if (_native->controllers.erase(instance) == 0) {
        return;
    }
    GamepadEvent event;
    event.kind = GamepadEvent::Kind::disconnected;
    event.device = instance;
    _binding.handleGamepad(event);
}

wendo::Status SdlApp::setWindowIcon(const std::filesystem::path& png) {
    png_image image{};
    // libpng's simplified reader needs a zeroed structure with the version set before its first
    // call. It releases its own state after a failed read as well as a finished one, so no exit
    // needs a cleanup call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0) {
        return wendo::fail(png.string() + ": " + image.message);
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it: at four bytes per pixel a 64 x 64
    // icon needs 16384 bytes.
    image.format = PNG_FORMAT_BGRA; // ARGB8888 in memory on a little-endian machine
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return wendo::fail(png.string() + ": " + image.message);
    }
    // The surface borrows the pixel buffer instead of copying it, so the vector has to outlive it.
    // BGRA32 names the byte order in memory and so matches the format libpng wrote.
    SdlSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_BGRA32));
    if (surface == nullptr) {
        return wendo::fail(png.string() + ": " + SDL_GetError());
    }
    // SDL copies the pixels; the surface may go at once.
    SDL_SetWindowIcon(_native->window.get(), surface.get());
    return {};
}

void SdlApp::setTitle(const std::string& title) {
    SDL_SetWindowTitle(_native->window.get(), title.c_str());
}

void SdlApp::textureFrameReady(const textures::Texture& texture) {
    Native& n = *_native;
    if (n.frozen.count(texture.id) != 0) {
        return;
    }
    Native::Upload& upload = n.uploads[texture.id];
    // An SDL texture cannot be resized, so a new size means a new texture, which also needs its
    // blend mode set again.
    if (upload.texture == nullptr || upload.width != texture.width || upload.height != texture.height) {
        upload.texture.reset(SDL_CreateTexture(n.renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, texture.width, texture.height));
        upload.width = texture.width;
        upload.height = texture.height;
        if (upload.texture == nullptr) {
            // Dropping the entry keeps null textures out of composite() and lets the next ready
            // frame try again.
            n.uploads.erase(texture.id);
            return;
        }
        n.chooseBlend(upload.texture.get());
    }
    if (SDL_UpdateTexture(upload.texture.get(), nullptr, texture.pixels.data(), texture.stride) == 0) {
        ++_stats.texturesUploaded;
    }
}

void SdlApp::composite(const LayerTree& layers, const WindowMetrics& metrics) {
    Native& n = *_native;
    // Forget uploads of textures the host has removed.
    for (auto it = n.uploads.begin(); it != n.uploads.end();) {
        if (textures::registry().find(it->first) == nullptr) {
            it = n.uploads.erase(it);
        } else {
            ++it;
        }
    }
    // Rebuilt from this frame's layers, so a freeze lasts just as long as a layer keeps asking for
    // it.
    n.frozen.clear();
    const uint32_t c = layers.clearColor;
    // The colour is packed as ARGB: 0xFF204060 gives red 32, green 64 and blue 96. Its alpha is
    // ignored and the background is opaque.
    SDL_SetRenderDrawColor(n.renderer.get(), (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
    SDL_RenderClear(n.renderer.get());
    const auto ratio = static_cast<float>(metrics.devicePixelRatio);
    for (const TextureLayer& layer : layers.textures) {
        if (layer.freeze) {
            n.frozen.insert(layer.textureId);
        }
        auto it = n.uploads.find(layer.textureId);
        if (it == n.uploads.end()) {
            continue; // never flushed: nothing to show yet
        }
        // Set at each draw because the quality belongs to the layer, and two layers may show the
        // same texture with different filters.
        SDL_SetTextureScaleMode(it->second.texture.get(), layer.filterQuality == FilterQuality::none
                                                              ? SDL_ScaleModeNearest
                                                              : SDL_ScaleModeLinear);
        // Layer rectangles are logical while the renderer works in device pixels: at a ratio of
        // 1.5, a left edge of 100 lands on pixel 150. Later layers are drawn over earlier ones.
        const SDL_FRect dst{
            static_cast<float>(layer.rect.left) * ratio, static_cast<float>(layer.rect.top) * ratio,
            static_cast<float>(layer.rect.width) * ratio, static_cast<float>(layer.rect.height) * ratio};
        SDL_RenderCopyF(n.renderer.get(), it->second.texture.get(), nullptr, &dst);
    }
    // Under vsync pacing this call is where the loop waits for the display, which is why run()
    // then polls events with a timeout of 0.
    SDL_RenderPresent(n.renderer.get());
    ++_stats.framesPresented;
    if (_presentListener) {
        _presentListener(_stats.framesPresented);
    }
}

} // namespace toolkit::sdl
