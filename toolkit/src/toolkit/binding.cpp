/*
 * Connects the backend's events to the widget tree and draws frames. Anything that changes what is
 * shown ends in scheduleFrame, which only sets a flag; the backend reads it and calls drawFrame,
 * which runs callbacks, rebuilds, lays out, paints and composites in that order. Input goes the
 * other way, to the pointer router or the device listener. Most entry points assert that they run
 * on the thread that constructed the binding.
 */
#include "toolkit/binding.hpp"

#include "texture_registry.hpp"
#include "toolkit/element.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace toolkit {

namespace {

// Set by the constructor and cleared at the end of the destructor; not owned.
Binding* current = nullptr;

// The root of the render tree: the window. Lays its child out tightly at the window's logical size.
class RenderView final : public RenderBox {
public:
    void paint(PaintingContext& context, Offset offset) override {
        if (child() != nullptr) {
            context.paintChild(*child(), offset + childOffset());
        }
    }

protected:
    void performLayout() override {
        // The size is set first because the child's constraints are made from it.
        setSize(constraints().biggest());
        if (child() != nullptr) {
            child()->layout(BoxConstraints::tight(size()));
        }
    }
};

// Follows the child() links down from `box`, one box per level, and stops at the first without a
// child.
void markSubtreeNeedsLayout(RenderBox* box) {
    for (; box != nullptr; box = box->child()) {
        box->markNeedsLayout();
    }
}

} // namespace

Binding::Binding(std::filesystem::path assetBase)
    : _uiThread(std::this_thread::get_id()), _pipeline([this] { scheduleFrame(); }) {
    assert(current == nullptr && "one binding at a time");
    current = this;
    _scheduler.setFrameRequestHandler([this] { scheduleFrame(); });
    // A box that leaves the render tree is dropped by the pointer router, so no later event is
    // sent to it.
    _pipeline.setDetachListener([this](RenderBox& box) { _pointers.forget(box); });
    _renderView = std::make_unique<RenderView>();
    _renderView->attach(_pipeline);
    _assets = std::make_unique<AssetBundle>(_tasks, std::move(assetBase));
    // The registry is shared by the process and this listener captures `this`, so the destructor
    // has to remove it.
    textures::registry().setFrameReadyListener([this](const textures::Texture& texture) {
        if (_compositor != nullptr) {
            _compositor->textureFrameReady(texture);
        }
        scheduleFrame();
    });
}

// The tree is unmounted while the pipeline, pointer router and render view still exist, as
// unmounting uses them. `current` is cleared last so that code run during the teardown can still
// call binding().
Binding::~Binding() {
    detachRootWidget();
    textures::registry().setFrameReadyListener(nullptr);
    _renderView->detach();
    _renderView->dispose();
    _assets.reset();
    current = nullptr;
}

bool Binding::hasInstance() {
    return current != nullptr;
}

Binding& binding() {
    assert(current != nullptr && "no toolkit binding: create a backend first");
    return *current;
}

void Binding::setMetrics(const WindowMetrics& metrics) {
    assert(isUiThread());
    assert(metrics.devicePixelRatio > 0.0 && metrics.logicalSize.width >= 0.0 &&
           metrics.logicalSize.height >= 0.0);
    if (metrics == _metrics) {
        return;
    }
    const bool ratioChanged = metrics.devicePixelRatio != _metrics.devicePixelRatio;
    _metrics = metrics;
    _pipeline.setDevicePixelRatio(metrics.devicePixelRatio);
    // With a ratio going from 1 to 2 at an unchanged 1280 x 720, the constraints stay the same, so
    // the boxes have to be marked for layout explicitly.
    if (ratioChanged) {
        markSubtreeNeedsLayout(_renderView.get());
    }
    _renderView->markNeedsLayout();
    scheduleFrame();
}

void Binding::setCompositor(Compositor* compositor) {
    _compositor = compositor;
    // A title set before there was a compositor is kept and handed over here.
    if (_compositor != nullptr && !_title.empty()) {
        _compositor->setTitle(_title);
    }
}

void Binding::setWindowTitle(const std::string& title) {
    _title = title;
    if (_compositor != nullptr) {
        _compositor->setTitle(title);
    }
}

RenderBox& Binding::renderView() {
    return *_renderView;
}

void Binding::attachRootWidget(WidgetPtr root) {
    assert(isUiThread());
    assert(root != nullptr);
    // A compatible root keeps its element and only receives the new widget. Otherwise the old tree
    // is fully unmounted before the new one is mounted.
    if (_rootElement != nullptr && Element::canUpdate(_rootElement->widget(), *root)) {
        _rootElement->update(std::move(root));
    } else {
        detachRootWidget();
        _rootElement = root->createElement();
        _rootElement->mount(*this, nullptr, std::move(root));
    }
    scheduleFrame();
}

void Binding::detachRootWidget() {
    // Pointers are cancelled first, while the boxes they refer to still exist. The dirty list is
    // cleared last because it holds plain pointers to elements that are now destroyed.
    _pointers.cancelAll();
    if (_rootElement != nullptr) {
        _rootElement->unmount();
        _rootElement.reset();
    }
    _dirtyElements.clear();
}

void Binding::scheduleBuildFor(Element& element) {
    // The same element may be queued twice; buildDirtyElements skips it once it is no longer
    // dirty, and unscheduleBuildFor removes every copy.
    _dirtyElements.push_back(&element);
    scheduleFrame();
}

void Binding::unscheduleBuildFor(Element& element) {
    std::erase(_dirtyElements, &element);
}

// Each element leaves the list before it is rebuilt, because a rebuild can add or remove entries.
// The loop runs until the list is empty, so elements dirtied by a rebuild are built in the same
// frame.
void Binding::buildDirtyElements() {
    while (!_dirtyElements.empty()) {
        Element* element = _dirtyElements.front();
        _dirtyElements.erase(_dirtyElements.begin());
        if (element->dirty()) {
            element->rebuild();
        }
    }
}

void Binding::scheduleFrame() {
    // Layout and paint dirty things on purpose while a frame is drawn; that must not ask for another frame.
    if (!_drawingPipeline) {
        _frameRequested = true;
    }
}

void Binding::drawFrame(std::chrono::microseconds timeStamp) {
    assert(isUiThread());
    // Cleared before the callbacks and builds, so a request made by one of them stands and leads
    // to another frame; an animation keeps going this way.
    _frameRequested = false;
    _scheduler.handleBeginFrame(timeStamp);
    buildDirtyElements();
    _drawingPipeline = true;
    _pipeline.setDevicePixelRatio(_metrics.devicePixelRatio);
    _pipeline.flushLayout(*_renderView, BoxConstraints::tight(_metrics.logicalSize));
    _pipeline.flushPaint(*_renderView, _layers);
    _drawingPipeline = false;
    if (_compositor != nullptr) {
        _compositor->composite(_layers, _metrics);
    }
    ++_framesDrawn;
}

void Binding::handlePointer(const PointerData& data) {
    assert(isUiThread());
    // Backends pass on what a device or a script reports, which may be anything. Far outside any
    // window but finite, every later step (deltas, distances, a joystick's angle) stays in range.
    static constexpr double kFarthest = 1e6;
    // NaN is tested first because clamp would return it unchanged. Infinity becomes 1e6, and NaN
    // becomes 0.
    auto sane = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kFarthest, kFarthest); };
    PointerData clamped = data;
    clamped.position = Offset{sane(data.position.dx), sane(data.position.dy)};
    _pointers.handle(clamped, _renderView.get());
}

void Binding::handleKey(const KeyEvent& event) {
    assert(isUiThread());
    if (_deviceListener != nullptr) {
        _deviceListener->onKey(event);
    }
}

void Binding::handleGamepad(const GamepadEvent& event) {
    assert(isUiThread());
    if (_deviceListener != nullptr) {
        _deviceListener->onGamepad(event);
    }
}

void Binding::handleFocus(FocusEvent event) {
    assert(isUiThread());
    // Losing the focus and then being minimised notifies the activity listeners once, since
    // setWindowActive ignores a repeated value.
    if (event == FocusEvent::lost || event == FocusEvent::minimised) {
        setWindowActive(false);
    } else if (event == FocusEvent::gained) {
        setWindowActive(true);
    }
    if (_deviceListener != nullptr) {
        _deviceListener->onFocus(event);
    }
}

void Binding::requestQuit() {
    if (_compositor != nullptr) {
        _compositor->quit();
    }
}

void Binding::setWindowActive(bool active) {
    assert(isUiThread());
    if (_windowActive != active) {
        // Stored before notifying, so listeners that ask windowActive() see the new value.
        _windowActive = active;
        _windowActivity.notifyListeners();
    }
}

} // namespace toolkit
