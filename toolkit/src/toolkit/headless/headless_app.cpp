/*
 * Runs a toolkit binding without a display, on a virtual clock that moves one frame per step.
 * Scripted pointer and device events wait in two time-ordered lists, each with an index to its
 * next undelivered entry. A step sets the clock, delivers the due events, lets pending work
 * finish, draws if a frame was requested, then renders audio, writes captures and reports timings.
 * Time, audio positions and time stamps all derive from the frame counter, so they do not
 * accumulate rounding errors.
 */
#include "toolkit/headless/headless_app.hpp"

#include "texture_registry.hpp"
#include "toolkit/headless/png_writer.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace toolkit::headless {

namespace {

// Validated before any member is built, so a bad configuration throws a clear error instead of asserting.
const HeadlessConfig& checked(const HeadlessConfig& c) {
    if (c.frameRate < 1 || c.frameRate > 1000) {
        throw std::invalid_argument("frame rate must be between 1 and 1000, got " +
                                    std::to_string(c.frameRate));
    }
    // Written as !(x > 0) so that NaN is rejected too; infinity passes that test and needs
    // isfinite.
    if (!(c.devicePixelRatio > 0.0) || !std::isfinite(c.devicePixelRatio)) {
        throw std::invalid_argument("device pixel ratio must be a positive number");
    }
    if (!(c.logicalSize.width > 0.0) || !(c.logicalSize.height > 0.0) ||
        !std::isfinite(c.logicalSize.width) || !std::isfinite(c.logicalSize.height)) {
        throw std::invalid_argument("window size must be positive");
    }
    return c;
}

// Counts only the calling thread, so work done on other threads shows up in wall time but not
// here. Only differences between two readings on the same thread are useful.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

// Members are initialised in declaration order, so _config must be declared before _clock and
// _binding, which read it. The clock runs at frameRate * ticksPerFrame ticks per second, which
// puts frame k at exactly k * ticksPerFrame.
HeadlessApp::HeadlessApp(HeadlessConfig config)
    : _config(checked(config)), _clock(int64_t{_config.frameRate} * ticksPerFrame),
      _binding(_config.assetBase) {
    setClock(&_clock);
    _binding.setCompositor(this);
    _binding.setMetrics(WindowMetrics{_config.logicalSize, _config.devicePixelRatio});
    _binding.mixer().setRendering(_config.recordAudio);
}

HeadlessApp::~HeadlessApp() {
    // The widgets go first, while the compositor and the clock are still in place for whatever
    // their teardown calls.
    _binding.detachRootWidget();
    _binding.setCompositor(nullptr);
    setClock(nullptr);
}

// The search starts at _nextScripted, so delivered entries stay untouched. An event whose time has
// already passed lands among the undelivered ones and goes out in the next step.
void HeadlessApp::addPointer(const ScriptedPointer& event) {
    assert(std::isfinite(event.time) && event.time >= 0.0);
    // Stable: after every event with the same or an earlier time.
    auto at =
        std::upper_bound(_script.begin() + static_cast<std::ptrdiff_t>(_nextScripted), _script.end(), event,
                         [](const ScriptedPointer& a, const ScriptedPointer& b) { return a.time < b.time; });
    _script.insert(at, event);
}

void HeadlessApp::addPointers(const std::vector<ScriptedPointer>& events) {
    for (const ScriptedPointer& e : events) {
        addPointer(e);
    }
}

void HeadlessApp::addDeviceEvents(const std::vector<ScriptedDeviceEvent>& events) {
    for (const ScriptedDeviceEvent& e : events) {
        assert(std::isfinite(e.time) && e.time >= 0.0);
        auto at = std::upper_bound(
            _deviceScript.begin() + static_cast<std::ptrdiff_t>(_nextDevice), _deviceScript.end(), e,
            [](const ScriptedDeviceEvent& a, const ScriptedDeviceEvent& b) { return a.time < b.time; });
        _deviceScript.insert(at, e);
    }
}

double HeadlessApp::virtualSeconds() const {
    return static_cast<double>(_frame) / static_cast<double>(_config.frameRate);
}

void HeadlessApp::runFrames(int64_t count) {
    assert(count >= 0);
    for (int64_t i = 0; i < count; ++i) {
        step();
    }
}

void HeadlessApp::runUntil(double seconds) {
    assert(std::isfinite(seconds));
    // Rounds to the nearest frame and stops before running it: 0.5 s at 60 Hz gives 30, so frames
    // 0 to 29 run and an event at 0.5 s waits for the next step. A target already reached runs
    // nothing.
    const auto target = static_cast<int64_t>(std::llround(seconds * _config.frameRate));
    while (_frame < target) {
        step();
    }
}

// Must be called before the given frame's step has looked up its captures; later requests for that
// frame are not served.
void HeadlessApp::captureAfterFrame(int64_t frame, std::filesystem::path path) {
    assert(frame >= 0);
    _captures.emplace(frame, std::move(path));
}

wendo::Status HeadlessApp::writeShownTexture(const std::filesystem::path& path) const {
    const LayerTree& layers = _binding.lastLayers();
    if (layers.textures.empty()) {
        return wendo::fail("no texture is shown");
    }
    // Only the first texture in the layers is written, even if several are shown.
    const int64_t id = layers.textures.front().textureId;
    const textures::Texture* texture = textures::registry().find(id);
    if (texture == nullptr) {
        return wendo::fail("the shown texture " + std::to_string(id) + " does not exist");
    }
    return writePng(*texture, path);
}

void HeadlessApp::composite(const LayerTree& /*layers*/, const WindowMetrics& /*metrics*/) {
    // Nothing to show; the binding keeps the layers for captures.
}

int64_t HeadlessApp::audioFrameStart(int64_t frame) const {
    assert(frame >= 0);
    // Integer division rounds down, but neighbouring frames share a boundary, so no sample is lost
    // or repeated. With 100 samples per second at 60 Hz the starts would be 0, 1, 3, 5, giving
    // frames of 1, 2 and 2 samples.
    return frame * audio::sampleRate / _config.frameRate;
}

void HeadlessApp::renderAudio() {
    if (!_config.recordAudio) {
        return;
    }
    const auto frames = static_cast<int>(audioFrameStart(_frame + 1) - audioFrameStart(_frame));
    const size_t at = _audioMix.size();
    _audioMix.resize(at + static_cast<size_t>(frames) * audio::Mixer::channels);
    // The pointer is taken after the resize, which may move the buffer.
    _binding.mixer().render(_audioMix.data() + at, frames);
}

void HeadlessApp::deliverDuePointers(double now) {
    // A small tolerance so "at 0.5 s" lands on frame 30 at 60 Hz despite rounding in k / rate.
    while (_nextScripted < _script.size() && _script[_nextScripted].time <= now + 1e-9) {
        // The index moves on before the handler runs, so an event added by the handler is placed
        // after this one.
        const ScriptedPointer& e = _script[_nextScripted++];
        PointerData data;
        data.phase = e.phase;
        data.kind = e.kind;
        data.device = e.device;
        data.position = e.position;
        // Carries the event's own time, not the frame's: an event at 0.51 s is delivered at 60 Hz
        // with frame 31 but stamped 510000.
        data.timeStamp = std::chrono::microseconds(std::llround(e.time * 1e6));
        _binding.handlePointer(data);
    }
}

void HeadlessApp::deliverDueDeviceEvents(double now) {
    while (_nextDevice < _deviceScript.size() && _deviceScript[_nextDevice].time <= now + 1e-9) {
        // Copied because key and pad point into it, and a handler that adds device events may
        // reallocate the script.
        const ScriptedDeviceEvent e = _deviceScript[_nextDevice++];
        if (const auto* key = std::get_if<KeyEvent>(&e.event)) {
            _binding.handleKey(*key);
        } else if (const auto* pad = std::get_if<GamepadEvent>(&e.event)) {
            _binding.handleGamepad(*pad);
        } else {
            _binding.handleFocus(std::get<FocusEvent>(e.event));
        }
    }
}

void HeadlessApp::settle() {
    // Asset bytes and channel replies that are already on their way arrive before the frame, every run.
    // Bounded, so a task that keeps re-posting itself cannot hang the run.
    for (int round = 0; round < 1000; ++round) {
        // Waits again in each round, as a task that just ran may have started another load; a
        // round that runs no task ends the loop.
        _binding.assets().waitIdle();
        if (_binding.tasks().runPending() == 0) {
            return;
        }
    }
}

void HeadlessApp::step() {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();

    // Set before any event goes out, so handlers already read this frame's time.
    _clock.set(_frame * ticksPerFrame);
    const double now = virtualSeconds();
    deliverDuePointers(now);
    deliverDueDeviceEvents(now);
    settle();
    FrameTiming timing;
    timing.frame = _frame;
    timing.virtualSeconds = now;
    // Checked after input and settling, so a frame they request is drawn in this same step.
    // Without a request the step still advances time and audio.
    if (_binding.frameRequested()) {
        // Whole microseconds, rounded down: at 60 Hz frame 1 is 16666 and frame 3 is 50000.
        _binding.drawFrame(std::chrono::microseconds(_frame * 1'000'000 / _config.frameRate));
        timing.drew = true;
    }
    // Measured before captures: writing PNGs is the runner's cost, not the frame's.
    timing.cpuSeconds = threadCpuSeconds() - cpuStart;
    timing.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Needs _frame still at the current frame, because it renders the samples up to the start of
    // the next one.
    renderAudio();

    const auto [first, last] = _captures.equal_range(_frame);
    for (auto it = first; it != last; ++it) {
        if (const wendo::Status written = writeShownTexture(it->second); !written) {
            // A failed capture is recorded and the run goes on.
            _captureErrors.push_back("frame " + std::to_string(_frame) + ": " + written.error());
        }
    }
    // Advanced before the listener runs, so virtualSeconds() there already gives the next frame's
    // time, while timing describes the finished one.
    ++_frame;
    if (_timingListener) {
        _timingListener(timing);
    }
}

} // namespace toolkit::headless
