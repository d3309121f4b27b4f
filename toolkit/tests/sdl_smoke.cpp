// Runs the SDL backend for real for two seconds: a window opens, a texture-backed view renders a frame
// loop through the texture channel, synthetic input (pointer, a key, focus loss, and a virtual
// controller plugged in, moved and unplugged) and a resize go through the event pump, and the app
// shuts down on a quit request from another thread. Prints the frame pacing it measured.

#include "texture_registry.hpp"
#include "toolkit/sdl/sdl_app.hpp"
#include "toolkit/toolkit.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

using namespace toolkit;

// Scripts a run from inside the app's own present listener: as frames are presented, elapsed time
// decides when the next batch of SDL events is pushed. What comes out at the other end lands in
// one Observed, owned by main and written through plain pointers by the device recorder, the view
// and the pointer callbacks, so it has to outlive the app. The view keeps itself redrawing by
// scheduling a frame callback from within the last one, while a second thread waits for the script
// to finish and then asks for the quit. Once the app has returned and that thread is joined, main
// compares the collected texture sizes and device events with exact lists, so an extra, missing or
// reordered entry fails the run.
struct Observed {
    std::vector<std::pair<int64_t, int64_t>> textureRequests; // pixel sizes asked for
    int64_t framesRendered = 0;
    std::vector<PointerEvent> pointers;
    std::vector<std::string> devices; // keys, controller and focus events, named
};

// Records device events; a controller that connects is moved (its stick down, A pressed) and then
// unplugged, through SDL's virtual joystick, so that hotplug and the controller events are exercised.
class DeviceRecorder final : public DeviceInputListener {
public:
    explicit DeviceRecorder(Observed* observed) : _observed(observed) {}
    void onKey(const KeyEvent& e) override {
        _observed->devices.push_back(std::string("key ") + (e.phase == KeyPhase::down ? "down " : "up ") +
                                     std::string(keyName(e.key)));
    }
    void onGamepad(const GamepadEvent& e) override {
        switch (e.kind) {
        case GamepadEvent::Kind::connected:
            _observed->devices.emplace_back("pad connected");
            // The lookup yields null unless the joystick is open, and then nothing is moved. The
            // two setters change the virtual device's state, which SDL turns into events at a
            // later joystick update, so the axis and button cases below run after this call has
            // returned.
            if (SDL_Joystick* stick = SDL_JoystickFromInstanceID(static_cast<SDL_JoystickID>(e.device))) {
                SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
                SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
            }
            break;
        case GamepadEvent::Kind::disconnected:
            _observed->devices.emplace_back("pad disconnected");
            break;
        case GamepadEvent::Kind::axis:
            // 32767 on the raw axis is expected to arrive as exactly 1.0. Other axis values are
            // dropped, so a return to centre adds nothing to the list that main compares entry by
            // entry.
            if (e.axis == GamepadAxis::leftY && e.value == 1.0) {
                _observed->devices.emplace_back("pad lefty 1");
            }
            break;
        case GamepadEvent::Kind::button:
            // Recorded before the detach below, so "pad a down" stands ahead of whatever the
            // unplugging sets off.
            _observed->devices.push_back(std::string("pad ") + std::string(gamepadButtonName(e.button)) +
                                         (e.pressed ? " down" : " up"));
            if (e.button == GamepadButton::a && e.pressed) {
                // Takes a device index, not the instance id carried in e.device.
                SDL_JoystickDetachVirtual(0);
            }
            break;
        }
    }
    void onFocus(FocusEvent e) override {
        _observed->devices.push_back(std::string("focus ") + std::string(focusEventName(e)));
    }

private:
    Observed* _observed;
};

// A miniature native view: a device-pixel texture from the host, redrawn every frame.
class RenderSmokeView final : public LeafRenderBox {
public:
    explicit RenderSmokeView(Observed* observed) : _observed(observed) {}

    void paint(PaintingContext& context, Offset offset) override {
        // Until createTexture has answered, _textureId is -1 and the layer is added with that id.
        context.addTextureLayer(
            TextureLayer{Rect::fromOffsetSize(offset, size()), _textureId, false, FilterQuality::low});
    }
    void dispose() override {
        // The pending callback captures this, so it is cancelled before the object goes away;
        // otherwise render() would run on a disposed view.
        if (_frame != -1) {
            cancelFrameCallbackWithId(_frame);
        }
        LeafRenderBox::dispose();
    }

protected:
    void performLayout() override {
        // The base layout comes first because size() is read right after it.
        LeafRenderBox::performLayout();
        const double ratio = owner()->devicePixelRatio();
        // Logical size times the pixel ratio, rounded to the nearest whole pixel: 333 wide at a
        // ratio of 1.5 gives 499.5, hence 500.
        const auto w = static_cast<int64_t>(std::lround(size().width * ratio));
        const auto h = static_cast<int64_t>(std::lround(size().height * ratio));
        // A layout that ends at the same pixel size keeps the texture. This also keeps
        // textureRequests to one entry per change of size, which main's comparison relies on.
        if (w == _width && h == _height) {
            return;
        }
        // Stored before the request goes out, so another layout at this size does not ask again
        // while the reply is pending.
        _width = w;
        _height = h;
        _observed->textureRequests.emplace_back(w, h);
        _channel.invokeMethod(
            "createTexture", makeMap({{"width", w}, {"height", h}}), [this](const MethodResult& r) {
                // A failed call, or a reply without the id, leaves null here and sets _textureId
                // back to -1 below.
                const Value* id = r.isSuccess() ? r.value().find("textureId") : nullptr;
                // The old texture is removed only once the reply for the new one is in, so paint()
                // still has the old id to draw with in the meantime.
                if (_textureId != -1) {
                    _channel.invokeMethod("removeTexture", makeMap({{"id", _textureId}}), nullptr);
                }
                _textureId = id != nullptr ? id->asInt() : -1;
                // The layer holds the texture id, so a new id needs a new paint; render() then
                // fills the texture and starts the loop if it is not already running.
                markNeedsPaint();
                render();
            });
    }

private:
    void render() {
        // With no texture under this id the fill and the count are skipped, but the loop below
        // still goes on.
        if (textures::Texture* t = textures::registry().find(_textureId)) {
            // The shade climbs by 4 per rendered frame and wraps after 64: frame 3 gives 12, so
            // the pixel is 0xFF0C3070, and frame 64 is back at 0.
            const uint32_t shade = static_cast<uint32_t>(_observed->framesRendered * 4) & 0xFF;
            std::fill(t->pixels.begin(), t->pixels.end(), 0xFF000000u | (shade << 16) | 0x3070u);
            ++_observed->framesRendered;
        }
        // At most one callback is pending. A resize reply calls render() while the loop is
        // running, and without this test it would start a second chain of callbacks beside the
        // first.
        if (_frame == -1) {
            _frame = scheduleFrameCallback([this](std::chrono::microseconds) {
                // Cleared before render(), which would otherwise take the finished callback for a
                // pending one and let the loop stop.
                _frame = -1;
                render();
            });
        }
        textures::registry().notifyFrameReady(_textureId);
    }

    Observed* _observed;
    MethodChannel _channel{"orvo_kestro"};
    // -1 stands for no texture.
    int64_t _textureId = -1;
    // The pixel size last asked for. Starting from 0 by 0, a first layout that comes out empty
    // requests nothing.
    int64_t _width = 0;
    int64_t _height = 0;
    // Id of the pending frame callback, or -1 when there is none; render() and dispose() both go
    // by it.
    int64_t _frame = -1;
};

// Holds no state of its own: the texture and the frame loop live in the render object it creates.
class SmokeView final : public RenderObjectWidget {
public:
    explicit SmokeView(Observed* observed) : _observed(observed) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override {
        return std::make_unique<RenderSmokeView>(_observed);
    }

private:
    Observed* _observed;
};

// SDL_Event is a union, so just the member that fits the type is filled in, over zeroed memory.
// Motion carries the left-button mask so that it reads as a drag between the press and the
// release. SDL_PushEvent copies the event into the queue, so the local may go out of scope.
void pushMouse(Uint32 type, int x, int y, Uint32 windowId) {
    SDL_Event e{};
    if (type == SDL_MOUSEMOTION) {
        e.motion.type = type;
        e.motion.windowID = windowId;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.type = type;
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

int fail(const char* what) {
    std::fprintf(stderr, "toolkit_sdl_smoke: FAILED: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    constexpr double runSeconds = 2.0;
    const std::string option = argc > 1 ? argv[1] : "";
    // Anything but no argument or a lone --timer prints the usage. The status is 0 when --help
    // comes first and 1 otherwise, so "--timer x" fails.
    if (option == "--help" || argc > 2 || (!option.empty() && option != "--timer")) {
        std::printf("usage: toolkit_sdl_smoke [--timer]\n"
                    "Opens a window for %.0f s, renders a texture frame loop, injects input and a resize,\n"
                    "then quits and prints the measured frame pacing. --timer disables vsync so the\n"
                    "timer pacing is exercised. Exit 0 on success, 1 on failure.\n",
                    runSeconds);
        return option == "--help" ? 0 : 1;
    }
    try {
        Observed observed;
        sdl::SdlConfig sdlConfig;
        sdlConfig.allowVsync = option != "--timer";
        sdl::SdlApp app(sdlConfig);
        // One direction is checked: with vsync allowed, either pacing is accepted.
        if (!sdlConfig.allowVsync && app.pacing() != sdl::FramePacing::timer) {
            return fail("vsync disabled but frames are not timer-paced");
        }
        // With a sound device the mixer renders; without one (this machine) the app runs silent.
        if (app.binding().mixer().rendering() != app.audioProblem().empty()) {
            return fail("the mixer renders without a device, or a device is open but silent");
        }
        // Registered before run(), because the view calls createTexture from its first layout.
        registerTextureChannel(app.binding().messenger());
        const Uint32 windowId = SDL_GetWindowID(app.window());
        DeviceRecorder recorder(&observed);
        app.binding().setDeviceInputListener(&recorder);
        bool devices = false;

        std::vector<double> presents;
        // The clock starts before run(), so the thresholds below include the time the app takes to
        // come up.
        const auto start = std::chrono::steady_clock::now();
        auto seconds = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        bool input = false;
        bool resized = false;
        bool toggled = false;
        int presentsAfterToggle = 0;
        // Atomic because the quitting thread reads it while the listener sets it; the other step
        // flags are used by the listener alone.
        std::atomic<bool> stepsDone{false};
        app.setPresentListener([&](int64_t /*presented*/) {
            const double now = seconds();
            presents.push_back(now);
            // Each step has a flag so that it fires once. On a slow start a single present may
            // pass several thresholds: at 1.5 s all four steps are pushed in this one call, in the
            // order they stand here.
            if (!devices && now > 0.3) {
                devices = true;
                SDL_Event key{};
                key.key.type = SDL_KEYDOWN;
                key.key.windowID = windowId;
                // The key symbol stays zero, so the expected "key down escape" has to come from
                // the scancode.
                key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                SDL_PushEvent(&key);
                SDL_Event focus{};
                focus.window.type = SDL_WINDOWEVENT;
                focus.window.windowID = windowId;
                focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                SDL_PushEvent(&focus);
                // Attached with enough axes and buttons for the left stick and A, which the
                // recorder moves on connection, and with no hats.
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
            }
            if (!input && now > 0.5) {
                input = true;
                pushMouse(SDL_MOUSEBUTTONDOWN, 100, 200, windowId);
                pushMouse(SDL_MOUSEMOTION, 130, 210, windowId);
                pushMouse(SDL_MOUSEBUTTONUP, 130, 210, windowId);
            }
            if (!resized && now > 1.0) {
                resized = true;
                SDL_SetWindowSize(app.window(), 640, 360);
            }
            // Stands before the F11 step, so the present that pushes the key is not counted: ten
            // later ones must follow before the quit is allowed.
            if (toggled && ++presentsAfterToggle == 10) {
                stepsDone = true;
            }
            if (!toggled && now > 1.4) {
                toggled = true;
                SDL_Event key{};
                key.key.type = SDL_KEYDOWN;
                key.key.windowID = windowId;
                key.key.keysym.sym = SDLK_F11;
                SDL_PushEvent(&key);
            }
        });
        // From another thread, as a window manager's close would arrive: after the run time, once every
        // scripted step has had its frames (a loaded machine may be slow), and at the latest after 30 s.
        std::thread quitter([&app, &stepsDone, runSeconds] {
            std::this_thread::sleep_for(std::chrono::duration<double>(runSeconds));
            // 280 waits of 100 ms add 28 s to the first 2 s, which makes the 30 s limit.
            for (int i = 0; i < 280 && !stepsDone; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            app.requestQuit();
        });

        // The same function fills all four callback slots, so a stray pointer event lengthens the
        // list and fails the count of three.
        auto record = [&observed](const PointerEvent& e) { observed.pointers.push_back(e); };
        AppConfig config;
        config.title = "Toolkit smoke";
        config.home = std::make_shared<Page>(std::make_shared<Listener>(
            HitTestBehavior::opaque, PointerCallbacks{record, record, record, record},
            std::make_shared<SmokeView>(&observed)));
        const int rc = app.run(std::make_shared<Application>(config));
        // The thread holds references to app and stepsDone, and destroying a joinable std::thread
        // would end the process, so it is joined before either goes out of scope.
        quitter.join();
        const double ran = seconds();

        const sdl::SdlStats stats = app.stats();
        std::vector<double> intervals;
        // Starting at 1 gives one interval fewer than there are presents, and none for zero or one
        // present.
        for (size_t i = 1; i < presents.size(); ++i) {
            intervals.push_back(1000.0 * (presents[i] - presents[i - 1]));
        }
        std::sort(intervals.begin(), intervals.end());
        // Picks from the sorted intervals by rank, rounding the index down: with 11 of them the
        // median is index 5 and p95 is index 9 (from 9.5). Without intervals it gives 0.
        auto at = [&](double q) {
            return intervals.empty() ? 0.0 : intervals[size_t(q * double(intervals.size() - 1))];
        };
        // The measurements are printed ahead of the checks below, so a failing run still shows its
        // numbers.
        std::printf("pacing %s at %.1f Hz; %lld frames presented in %.2f s (%lld rendered, %lld uploads, "
                    "%lld events)\n",
                    app.pacing() == sdl::FramePacing::vsync ? "vsync" : "timer", app.refreshRate(),
                    static_cast<long long>(stats.framesPresented), ran,
                    static_cast<long long>(observed.framesRendered),
                    static_cast<long long>(stats.texturesUploaded),
                    static_cast<long long>(stats.eventsPumped));
        std::printf("present interval ms: min %.2f median %.2f p95 %.2f max %.2f\n", at(0), at(0.5), at(0.95),
                    at(1));
        std::printf("textures requested:");
        for (auto [w, h] : observed.textureRequests) {
            std::printf(" %lldx%lld", static_cast<long long>(w), static_cast<long long>(h));
        }
        std::printf("; window title \"%s\"\n", SDL_GetWindowTitle(app.window()));

        if (rc != 0) {
            return fail("run() returned non-zero");
        }
        if (std::string(SDL_GetWindowTitle(app.window())) != "Toolkit smoke") {
            return fail("the window does not show the application title");
        }
        if (stats.framesPresented < 10) {
            return fail("too few frames presented");
        }
        // Allows a tenth more than the refresh rate plus 10 frames: 2 s at 60 Hz may present up to
        // 142.
        if (double(stats.framesPresented) > ran * app.refreshRate() * 1.1 + 10) {
            return fail("more than one frame per display refresh");
        }
        if (stats.texturesUploaded < 10) {
            return fail("frames were not uploaded");
        }
        // In order: the opening size, the scripted resize, and desktop fullscreen. The last one is
        // the display's own size, so this entry needs a 1920x1080 display.
        const std::vector<std::pair<int64_t, int64_t>> expectedSizes = {
            {1280, 720}, {640, 360}, {1920, 1080}};
        if (observed.textureRequests != expectedSizes) {
            return fail("the resize and the fullscreen switch did not reach the view's layout");
        }
        // The desktop fullscreen flag is made of more than one bit and shares one with plain
        // fullscreen, so the whole mask is compared rather than tested for non-zero.
        if ((SDL_GetWindowFlags(app.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) !=
            SDL_WINDOW_FULLSCREEN_DESKTOP) {
            return fail("F11 did not switch to desktop fullscreen");
        }
        // The count is tested first, which keeps the indexing below in range. The delta is 130 -
        // 100 by 210 - 200.
        if (observed.pointers.size() != 3 || observed.pointers[0].phase != PointerPhase::down ||
            observed.pointers[0].localPosition != Offset{100, 200} ||
            observed.pointers[1].localDelta != Offset{30, 10} ||
            observed.pointers[2].phase != PointerPhase::up) {
            return fail("pointer events did not arrive as down / move / up in logical pixels");
        }
        // The recorder is declared after app and is destroyed before it, so the binding is made to
        // drop its pointer here.
        app.binding().setDeviceInputListener(nullptr);
        // The window may gain the focus when it opens; unplugging releases what the controller held.
        std::erase(observed.devices, std::string("focus gained"));
        // Escape has no "up" because only its press is pushed. The F11 press is not listed either,
        // so it must not reach the listener as a named key.
        const std::vector<std::string> expectedDevices = {"key down escape", "focus lost", "pad connected",
                                                          "pad lefty 1",     "pad a down", "pad a up",
                                                          "pad disconnected"};
        std::printf("device events:");
        for (const std::string& d : observed.devices) {
            std::printf(" [%s]", d.c_str());
        }
        std::printf("\n");
        if (observed.devices != expectedDevices) {
            return fail(
                "keys, focus and a controller plugged in, moved and unplugged did not arrive in order");
        }
        std::puts("toolkit_sdl_smoke: OK");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toolkit_sdl_smoke: %s\n", e.what());
        return 1;
    }
}
