#pragma once

#include "toolkit/binding.hpp"
#include "toolkit/clock.hpp"
#include "toolkit/headless/pointer_script.hpp"
#include "wendo/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace toolkit::headless {

struct HeadlessConfig {
    Size logicalSize{1280.0, 720.0};
    double devicePixelRatio = 1.0;
    int frameRate = 60;              // virtual display refresh, 1..1000
    std::filesystem::path assetBase; // folder holding "assets/"; empty: next to the executable
    bool recordAudio = false;        // mix the application's sound into audioMix(), frame by frame
};

// Real time spent on one frame, for frame-time statistics.
struct FrameTiming {
    int64_t frame = 0;         // index, from 0
    double virtualSeconds = 0; // the frame's time stamp on the virtual clock
    double wallSeconds = 0;    // steady-clock time of the whole frame step (tasks + frame)
    double cpuSeconds = 0;     // CPU time of the UI thread over the same step
    bool drew = false;         // false when nothing asked for a frame
};

// Runs the toolkit without a display. Frame k happens at virtual time k / frameRate; the virtual clock
// (installed process-wide while this object lives) advances by exactly one frame period per frame, so
// stopwatches read exact multiples of it. Before each frame: scripted pointer events due by then are
// delivered, pending asset loads are waited for and the task queue is drained, so a run is repeatable.
class HeadlessApp final : private Compositor {
public:
    explicit HeadlessApp(HeadlessConfig config = {});
    ~HeadlessApp() override;

    Binding& binding() { return _binding; }
    VirtualClock& clock() { return _clock; }
    const HeadlessConfig& config() const { return _config; }
    // Ticks per frame period (the clock's frequency is frameRate times this).
    static constexpr int64_t ticksPerFrame = 1'000'000;

    void attach(WidgetPtr root) { _binding.attachRootWidget(std::move(root)); }
    // Events are kept sorted by time (stable for equal times).
    void addPointer(const ScriptedPointer& event);
    void addPointers(const std::vector<ScriptedPointer>& events);
    // Keyboard, controller and focus events, delivered like pointer events (kept sorted by time; at
    // equal times after the pointer events).
    void addDeviceEvents(const std::vector<ScriptedDeviceEvent>& events);
    // The application asked to end the run (Binding::requestQuit); the runner decides what to do.
    bool quitRequested() const { return _quitRequested; }
    void setMetrics(const WindowMetrics& metrics) { _binding.setMetrics(metrics); }

    void runFrames(int64_t count);
    // Runs until the virtual clock reaches `seconds` from the start (rounded to whole frames).
    void runUntil(double seconds);
    int64_t framesRun() const { return _frame; }
    double virtualSeconds() const;

    // After frame `frame` has been drawn, writes the texture its first texture layer shows as a PNG.
    void captureAfterFrame(int64_t frame, std::filesystem::path path);
    // Failed captures, one line each ("frame 12: ..."), in the order they happened.
    const std::vector<std::string>& captureErrors() const { return _captureErrors; }
    // Writes the texture shown by the last frame's first texture layer. Fails with why nothing was
    // written (nothing is shown, or the file cannot be written).
    wendo::Status writeShownTexture(const std::filesystem::path& path) const;

    // With recordAudio: the whole run's mix so far, interleaved stereo at audio::sampleRate. Frame k's
    // commands take effect at sample audioFrameStart(k) exactly: after each frame the mixer renders up
    // to the next frame's start, so a run's sound depends only on its frames, never on wall time.
    const std::vector<float>& audioMix() const { return _audioMix; }
    int64_t audioFrameStart(int64_t frame) const;

    void setFrameTimingListener(std::function<void(const FrameTiming&)> listener) {
        _timingListener = std::move(listener);
    }
    int64_t framesDrawn() const { return _binding.framesDrawn(); }

private:
    void composite(const LayerTree& layers, const WindowMetrics& metrics) override;
    void quit() override { _quitRequested = true; }
    void step();
    void deliverDuePointers(double now);
    void deliverDueDeviceEvents(double now);
    void settle();
    void renderAudio();

    HeadlessConfig _config;
    VirtualClock _clock;
    Binding _binding;
    std::vector<ScriptedPointer> _script;
    size_t _nextScripted = 0;
    std::vector<ScriptedDeviceEvent> _deviceScript;
    size_t _nextDevice = 0;
    bool _quitRequested = false;
    int64_t _frame = 0;
    std::multimap<int64_t, std::filesystem::path> _captures;
    std::vector<std::string> _captureErrors;
    std::function<void(const FrameTiming&)> _timingListener;
    std::vector<float> _audioMix;
};

} // namespace toolkit::headless
