#pragma once

#include "toolkit/application.hpp"
#include "toolkit/asset_bundle.hpp"
#include "toolkit/audio/mixer.hpp"
#include "toolkit/device_input.hpp"
#include "toolkit/frame_scheduler.hpp"
#include "toolkit/layer.hpp"
#include "toolkit/listenable.hpp"
#include "toolkit/method_channel.hpp"
#include "toolkit/pointer_router.hpp"
#include "toolkit/render_object.hpp"
#include "toolkit/task_queue.hpp"
#include "toolkit/widget.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace textures {
struct Texture;
}

namespace toolkit {

class Element;

struct WindowMetrics {
    Size logicalSize{1280.0, 720.0};
    double devicePixelRatio = 1.0;
    friend bool operator==(const WindowMetrics& a, const WindowMetrics& b) = default;
};

// What a backend does with a finished frame. Called on the UI thread.
class Compositor {
public:
    virtual ~Compositor() = default;
    // A texture's new contents are ready (the engine flushed it); upload it if it is shown.
    virtual void textureFrameReady(const textures::Texture& /*texture*/) {}
    // Show `layers` in the window.
    virtual void composite(const LayerTree& layers, const WindowMetrics& metrics) = 0;
    virtual void setTitle(const std::string& /*title*/) {}
    // The application asks to end the run (as closing the window does).
    virtual void quit() {}
};

// The toolkit's per-process hub, owned by a backend: the UI task queue, frame scheduler, host method
// channels, asset bundle, window metrics, render pipeline and widget tree. Exactly one exists at a time
// and it is reachable through toolkit::binding(). The thread that creates it is the UI thread.
class Binding {
public:
    // `assetBase`: the folder holding "assets/"; empty locates it next to the executable.
    explicit Binding(std::filesystem::path assetBase = {});
    ~Binding(); // unmounts the widget tree (disposing render objects) before anything else goes
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    static bool hasInstance();

    TaskQueue& tasks() { return _tasks; }
    FrameScheduler& scheduler() { return _scheduler; }
    HostMessenger& messenger() { return _messenger; }
    AssetBundle& assets() { return *_assets; }
    PipelineOwner& pipeline() { return _pipeline; }
    bool isUiThread() const { return std::this_thread::get_id() == _uiThread; }

    // --- window ---
    const WindowMetrics& metrics() const { return _metrics; }
    double devicePixelRatio() const { return _metrics.devicePixelRatio; }
    // A ratio change lays the whole tree out again (views size device-pixel resources from it).
    void setMetrics(const WindowMetrics& metrics);
    void setCompositor(Compositor* compositor);
    const std::string& windowTitle() const { return _title; }
    void setWindowTitle(const std::string& title);
    const ThemeData& theme() const { return _theme; }
    void setTheme(const ThemeData& theme) { _theme = theme; }

    // --- application ---
    // Mounts `root` as the whole widget tree (replacing any previous one) and requests a frame.
    void attachRootWidget(WidgetPtr root);
    // Unmounts the tree: render objects are detached and disposed, active pointers cancelled.
    void detachRootWidget();
    RenderBox& renderView();
    void scheduleBuildFor(Element& element);
    void unscheduleBuildFor(Element& element);

    // --- frames ---
    void scheduleFrame();
    bool frameRequested() const { return _frameRequested; }
    // One display frame: frame callbacks, then rebuild, layout, paint and composite.
    void drawFrame(std::chrono::microseconds timeStamp);
    int64_t framesDrawn() const { return _framesDrawn; }
    const LayerTree& lastLayers() const { return _layers; }

    // --- input ---
    void handlePointer(const PointerData& data);
    // Keyboard, controller and focus events go to the one device listener, if any is set.
    void setDeviceInputListener(DeviceInputListener* listener) { _deviceListener = listener; }
    DeviceInputListener* deviceInputListener() const { return _deviceListener; }
    void handleKey(const KeyEvent& event);
    void handleGamepad(const GamepadEvent& event);
    // Also makes the window inactive on focus loss or minimising, and active again when it regains
    // the focus (which restoring it gives), before the device listener hears of it.
    void handleFocus(FocusEvent event);
    // Asks the backend to end the run after the current frame.
    void requestQuit();
    // False while the window has lost the focus or is minimised (always true headless until a
    // scripted focus loss).
    bool windowActive() const { return _windowActive; }
    // Notifies windowActivity()'s listeners when the value changes.
    void setWindowActive(bool active);
    Listenable& windowActivity() { return _windowActivity; }

    // --- sound ---
    // The application's mixer. A backend that renders it (a device, or the headless mix) marks it
    // rendering; until then every voice command is a no-op.
    audio::Mixer& mixer() { return _mixer; }

private:
    void buildDirtyElements();

    std::thread::id _uiThread;
    TaskQueue _tasks;
    FrameScheduler _scheduler;
    HostMessenger _messenger{_tasks};
    PipelineOwner _pipeline;
    PointerRouter _pointers;
    DeviceInputListener* _deviceListener = nullptr;
    WindowMetrics _metrics;
    Compositor* _compositor = nullptr;
    std::string _title;
    ThemeData _theme;
    std::unique_ptr<RenderBox> _renderView;
    std::unique_ptr<Element> _rootElement;
    std::vector<Element*> _dirtyElements;
    LayerTree _layers;
    bool _frameRequested = false;
    bool _drawingPipeline = false;
    int64_t _framesDrawn = 0;
    bool _windowActive = true;
    ChangeNotifier _windowActivity;
    audio::Mixer _mixer;
    // Last: its worker thread posts into _tasks, so it must stop first.
    std::unique_ptr<AssetBundle> _assets;
};

// The current binding; asserts that one exists.
Binding& binding();

// Shorthands for the current binding.
inline int64_t scheduleFrameCallback(FrameCallback callback) {
    return binding().scheduler().scheduleFrameCallback(std::move(callback));
}
inline void cancelFrameCallbackWithId(int64_t id) {
    binding().scheduler().cancelFrameCallbackWithId(id);
}
inline AssetBundle& rootBundle() {
    return binding().assets();
}
inline double devicePixelRatio() {
    return binding().devicePixelRatio();
}

} // namespace toolkit
