#pragma once

// The frame target: a host texture created over the "orvo_kestro" method channel, the leaf view that
// shows it as a texture layer, and the frame loop that clears it, calls the painter and flushes it once
// per display frame.

#include "toolkit/geometry.hpp"
#include "toolkit/listenable.hpp"
#include "toolkit/method_channel.hpp"
#include "toolkit/render_object.hpp"
#include "toolkit/stopwatch.hpp"
#include "toolkit/widget.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestro {

// Called once per frame with the frame's pixel size and the seconds since the previous frame.
// Notifying its listeners asks the view for a frame.
class RenderTexturePainter : public toolkit::ChangeNotifier {
public:
    // The result is informational; the frame loop ignores it.
    virtual bool paint(toolkit::Size size, double elapsedSeconds) = 0;
};

class RenderTexture {
public:
    // true when the host answered and the new texture id (or none) is in place; false when the
    // request failed and nothing changed but the stored size.
    using Completion = std::function<void(bool created)>;

    static constexpr uint32_t backgroundColor = 0xFFD5B2BE;

    virtual ~RenderTexture() = default;

    // Asks the host for a texture of width x height pixels; `done` runs later on the UI thread.
    virtual void makeRenderTexture(int64_t width, int64_t height, Completion done) = 0;
    // Makes the texture the engine's frame target and fills it with the background colour.
    virtual void clear() = 0;
    // Shows the frame drawn since clear().
    virtual void flush() = 0;
    // A view that shows this texture and runs `painter` every frame. Both must outlive the view.
    virtual toolkit::WidgetPtr widget(RenderTexturePainter& painter) = 0;

    // The host texture drawn into, -1 when there is none.
    virtual int64_t textureId() const = 0;
    // The pixel size of the last texture request (0 x 0 before the first).
    virtual int64_t width() const = 0;
    virtual int64_t height() const = 0;
};

// The process-wide entry point.
class Kestro {
public:
    virtual ~Kestro() = default;
    // Made by makeKestro() at first use and kept for the run.
    static Kestro& instance();
    // A texture without a host texture yet (id -1, size 0 x 0).
    [[nodiscard]] virtual std::unique_ptr<RenderTexture> makeRenderTexture() = 0;
};

std::unique_ptr<Kestro> makeKestro();

namespace detail {

class KestroNative final : public Kestro {
public:
    std::unique_ptr<RenderTexture> makeRenderTexture() override;
};

class NativeRenderTexture final : public RenderTexture {
public:
    static constexpr const char* channelName = "orvo_kestro";

    NativeRenderTexture();
    NativeRenderTexture(const NativeRenderTexture&) = delete;
    NativeRenderTexture& operator=(const NativeRenderTexture&) = delete;

    void makeRenderTexture(int64_t width, int64_t height, Completion done) override;
    void clear() override;
    void flush() override;
    toolkit::WidgetPtr widget(RenderTexturePainter& painter) override;

    int64_t textureId() const override { return _textureId; }
    int64_t width() const override { return _width; }
    int64_t height() const override { return _height; }

private:
    void _receiveTexture(const toolkit::MethodResult& reply, const Completion& done);

    toolkit::MethodChannel _channel;
    int64_t _textureId = -1;
    int64_t _width = 0;
    int64_t _height = 0;
    // Replies that arrive after the texture is gone find this expired and are dropped.
    std::shared_ptr<NativeRenderTexture*> _self;
};

// The view's immutable description: which texture it shows and which painter runs every frame.
class KestroNativeView final : public toolkit::RenderObjectWidget {
public:
    KestroNativeView(RenderTexture& renderTexture, RenderTexturePainter& painter)
        : _renderTexture(&renderTexture), _painter(&painter) {}

    RenderTexture& renderTexture() const { return *_renderTexture; }
    RenderTexturePainter& painter() const { return *_painter; }

    std::unique_ptr<toolkit::RenderBox> createRenderObject(toolkit::BuildContext& context) const override;
    void updateRenderObject(toolkit::BuildContext& context, toolkit::RenderBox& renderObject) const override;

private:
    RenderTexture* _renderTexture;
    RenderTexturePainter* _painter;
};

// Sizes the host texture to the device pixels of its layout and runs the frame loop.
class KestroNativeViewRenderObject final : public toolkit::LeafRenderBox {
public:
    KestroNativeViewRenderObject(RenderTexture& renderTexture, RenderTexturePainter& painter);
    ~KestroNativeViewRenderObject() override;

    void attach(toolkit::PipelineOwner& owner) override;
    void detach() override;
    // Also cancels a pending frame callback: the render object does not outlive its disposal.
    void dispose() override;
    void paint(toolkit::PaintingContext& context, toolkit::Offset offset) override;

    RenderTexture& renderTexture() const { return *_renderTexture; }
    void setRenderTexture(RenderTexture& renderTexture);
    RenderTexturePainter& painter() const { return *_painter; }
    void setPainter(RenderTexturePainter& painter);
    const toolkit::Stopwatch& stopwatch() const { return _stopwatch; }
    int64_t frameCallbackId() const { return _frameCallbackId; }

    // Logical size x device-pixel ratio, each rounded to the nearest integer (halves away from zero).
    static int64_t toPixels(double logical, double devicePixelRatio);

protected:
    void performLayout() override;

private:
    void _paintTexture();
    void _scheduleRepaint();
    void _frameCallback();
    void _subscribe();
    void _unsubscribe();

    toolkit::Stopwatch _stopwatch;
    RenderTexture* _renderTexture;
    RenderTexturePainter* _painter;
    int64_t _frameCallbackId = -1;
    int64_t _painterListenerId = 0;
    // Texture replies and frame callbacks that arrive after disposal find this expired.
    std::shared_ptr<KestroNativeViewRenderObject*> _self;
};

} // namespace detail
} // namespace kestro
