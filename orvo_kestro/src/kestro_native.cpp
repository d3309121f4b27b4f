/*
 * Keeps a host texture filled with a painter's frames and shows it in the widget tree. Layout
 * turns the view's size into pixels and, when that size changes, asks the host for a texture over
 * a channel; the reply stores the new id and triggers a frame. Each frame clears the texture, runs
 * the painter, schedules the next frame and flushes, so drawing goes on by itself until the
 * pending callback is cancelled. Texture replies hold weak pointers, because they may arrive after
 * the object that asked is gone, while listeners and frame callbacks hold plain ones and must be
 * removed in time.
 */
#include "kestro_native.hpp"

#include "native_functions.hpp"

#include "toolkit/binding.hpp"
#include "toolkit/value.hpp"

#include <cassert>
#include <cmath>

namespace kestro {

Kestro& Kestro::instance() {
    // Created on the first call and shared by later ones; the language makes this initialization
    // happen once even with concurrent callers.
    static const std::unique_ptr<Kestro> shared = makeKestro();
    return *shared;
}

std::unique_ptr<Kestro> makeKestro() {
    return std::make_unique<detail::KestroNative>();
}

namespace detail {

std::unique_ptr<RenderTexture> KestroNative::makeRenderTexture() {
    return std::make_unique<NativeRenderTexture>();
}

// Render texture ----------------------------------------------------------------------------------

NativeRenderTexture::NativeRenderTexture()
    : _channel(channelName), _self(std::make_shared<NativeRenderTexture*>(this)) {}

void NativeRenderTexture::makeRenderTexture(int64_t width, int64_t height, Completion done) {
    // Stored before the reply, so a layout at the same size while the request is under way asks for nothing.
    _width = width;
    _height = height;
    // `_self` goes away with this object, so a late reply fails to lock it and is dropped, and
    // `done` is then not called.
    std::weak_ptr<NativeRenderTexture*> self = _self;
    _channel.invokeMethod("createTexture", toolkit::makeMap({{"width", width}, {"height", height}}),
                          [self, done = std::move(done)](const toolkit::MethodResult& reply) {
                              if (auto alive = self.lock()) {
                                  (*alive)->_receiveTexture(reply, done);
                              }
                          });
}

// A failed or malformed reply keeps the current texture and reports false. A valid one replaces
// it: with id 7 the old texture is removed and 7 stored, while with no id the old one is still
// removed, -1 is stored and true is reported.
void NativeRenderTexture::_receiveTexture(const toolkit::MethodResult& reply, const Completion& done) {
    if (!reply.isSuccess()) {
        if (done) {
            done(false);
        }
        return;
    }
    // An absent (or null) "textureId" means the host made no texture; a reply that is not a map, or an
    // id that is not an integer, is broken and changes nothing.
    const toolkit::Value& value = reply.value();
    // `id` stays null both for a reply that is not a map and for a map without the key, so the
    // next test has to check `isMap()` again to tell them apart.
    const toolkit::Value* id = value.isMap() ? value.find("textureId") : nullptr;
    if (!value.isMap() || (id != nullptr && !id->isNull() && !id->isInt())) {
        if (done) {
            done(false);
        }
        return;
    }
    // Runs only once the reply has proved valid, so a failed resize leaves the view its old
    // texture. -1 means there is none to remove.
    if (_textureId != -1) {
        _channel.invokeMethod("removeTexture", toolkit::makeMap({{"id", _textureId}}), nullptr);
    }
    _textureId = id != nullptr && id->isInt() ? id->asInt() : -1;
    if (done) {
        done(true);
    }
}

void NativeRenderTexture::clear() {
    native::clear(static_cast<uint64_t>(_textureId), backgroundColor);
}

void NativeRenderTexture::flush() {
    native::flush();
}

toolkit::WidgetPtr NativeRenderTexture::widget(RenderTexturePainter& painter) {
    return std::make_shared<KestroNativeView>(*this, painter);
}

// View --------------------------------------------------------------------------------------------

std::unique_ptr<toolkit::RenderBox>
KestroNativeView::createRenderObject(toolkit::BuildContext& /*context*/) const {
    // The render object keeps plain pointers to both and owns neither. The texture and the painter
    // must outlive it, as its cleanup still calls the painter to remove the listener.
    return std::make_unique<KestroNativeViewRenderObject>(*_renderTexture, *_painter);
}

void KestroNativeView::updateRenderObject(toolkit::BuildContext& /*context*/,
                                          toolkit::RenderBox& renderObject) const {
    // The cast relies on the toolkit passing back the object that `createRenderObject` made. Both
    // setters return early for an unchanged pointer, so a rebuild with the same arguments does not
    // restart anything.
    auto& view = static_cast<KestroNativeViewRenderObject&>(renderObject);
    view.setRenderTexture(*_renderTexture);
    view.setPainter(*_painter);
}

// Render object -----------------------------------------------------------------------------------

KestroNativeViewRenderObject::KestroNativeViewRenderObject(RenderTexture& renderTexture,
                                                           RenderTexturePainter& painter)
    : _renderTexture(&renderTexture), _painter(&painter),
      _self(std::make_shared<KestroNativeViewRenderObject*>(this)) {
    _subscribe();
}

KestroNativeViewRenderObject::~KestroNativeViewRenderObject() {
    // Normally dispose() has run; this keeps a render object destroyed without it from leaving a listener
    // or a frame callback that points at freed memory.
    if (!disposed()) {
        _unsubscribe();
        if (_frameCallbackId != -1 && toolkit::Binding::hasInstance()) {
            toolkit::cancelFrameCallbackWithId(_frameCallbackId);
        }
    }
}

// Rounds to the nearest pixel, with halves away from zero: 33 logical units at a ratio of 1.5 give
// 49.5 and so 50. Layout and painting both use it, so the texture and the size told to the painter
// agree.
int64_t KestroNativeViewRenderObject::toPixels(double logical, double devicePixelRatio) {
    const double pixels = std::round(logical * devicePixelRatio);
    // Far beyond any texture the host accepts; keeps the conversion defined for absurd layouts.
    constexpr double limit = 9.0e18;
    // Written as a negation so that NaN, for which every ordered comparison is false, enters this
    // branch too and becomes 0. Converting NaN or an out-of-range double to an integer would be
    // undefined.
    if (!(pixels > -limit)) {
        return std::isnan(pixels) ? 0 : static_cast<int64_t>(-limit);
    }
    return pixels < limit ? static_cast<int64_t>(pixels) : static_cast<int64_t>(limit);
}

void KestroNativeViewRenderObject::attach(toolkit::PipelineOwner& owner) {
    LeafRenderBox::attach(owner);
    _stopwatch.start();
}

void KestroNativeViewRenderObject::detach() {
    _stopwatch.stop();
    LeafRenderBox::detach();
}

// Cuts each way back into this object: the painter's listener, the pending frame callback and, by
// resetting `_self`, a texture reply still under way. The destructor skips its own cleanup once
// `disposed()` is true.
void KestroNativeViewRenderObject::dispose() {
    LeafRenderBox::dispose();
    _unsubscribe();
    if (_frameCallbackId != -1) {
        toolkit::cancelFrameCallbackWithId(_frameCallbackId);
        _frameCallbackId = -1;
    }
    _self.reset();
}

void KestroNativeViewRenderObject::performLayout() {
    LeafRenderBox::performLayout();
    // Must follow the base layout, which settles `size()`. At a ratio of 2, a 400 by 300 view
    // needs 800 by 600 pixels, and a texture already of that size ends the work here.
    const double ratio = toolkit::devicePixelRatio();
    const int64_t pixelWidth = toPixels(size().width, ratio);
    const int64_t pixelHeight = toPixels(size().height, ratio);
    if (pixelWidth == _renderTexture->width() && pixelHeight == _renderTexture->height()) {
        return;
    }
    std::weak_ptr<KestroNativeViewRenderObject*> self = _self;
    // The reply may come after disposal or report failure, and in both cases nothing is drawn.
    // Otherwise the new texture is filled first, then the view is marked so that its layer picks
    // up the new id.
    _renderTexture->makeRenderTexture(pixelWidth, pixelHeight, [self](bool created) {
        auto alive = self.lock();
        if (!alive || !created) {
            return;
        }
        (*alive)->_paintTexture();
        (*alive)->markNeedsPaint();
    });
}

// Only places the texture in the layer tree; its pixels come from `_paintTexture()`. The id is
// read here, so a changed id shows only after another paint.
void KestroNativeViewRenderObject::paint(toolkit::PaintingContext& context, toolkit::Offset offset) {
    context.addTextureLayer(toolkit::TextureLayer{toolkit::Rect::fromOffsetSize(offset, size()),
                                                  _renderTexture->textureId(), false,
                                                  toolkit::FilterQuality::low});
}

void KestroNativeViewRenderObject::setRenderTexture(RenderTexture& renderTexture) {
    if (&renderTexture == _renderTexture) {
        return;
    }
    _renderTexture = &renderTexture;
    markNeedsPaint();
}

void KestroNativeViewRenderObject::setPainter(RenderTexturePainter& painter) {
    if (&painter == _painter) {
        return;
    }
    // Must run while `_painter` still points to the old painter, because the listener id belongs
    // to that one. The new painter then draws a frame at once instead of waiting for its first
    // notification.
    _unsubscribe();
    _painter = &painter;
    _paintTexture();
    _subscribe();
}

void KestroNativeViewRenderObject::_paintTexture() {
    // Seconds since the previous frame, or since attaching for the first one: 16,000,000 ticks at
    // a frequency of 1,000,000,000 give 0.016. The watch restarts before the painter runs, so the
    // painter's own time counts towards the next frame.
    const double elapsedSeconds =
        static_cast<double>(_stopwatch.elapsedTicks()) / static_cast<double>(_stopwatch.frequency());
    _stopwatch.reset();
    _stopwatch.start();
    const double ratio = toolkit::devicePixelRatio();
    const toolkit::Size pixelSize{static_cast<double>(toPixels(size().width, ratio)),
                                  static_cast<double>(toPixels(size().height, ratio))};
    // Clearing has to come before the painter, or it would wipe the new drawing, and the flush
    // after it, so that it covers everything the painter drew.
    _renderTexture->clear();
    _painter->paint(pixelSize, elapsedSeconds);
    _scheduleRepaint();
    _renderTexture->flush();
}

void KestroNativeViewRenderObject::_scheduleRepaint() {
    // At most one callback is pending. A painter that notifies its listeners while painting has
    // already scheduled the next frame, and the call from `_paintTexture()` then adds no second
    // one.
    if (_frameCallbackId != -1) {
        return;
    }
    // Disposal and destruction cancel the callback, so it never outlives this object; a bare pointer
    // also keeps the callback small enough to be stored without an allocation every frame.
    _frameCallbackId =
        toolkit::scheduleFrameCallback([this](std::chrono::microseconds /*timeStamp*/) { _frameCallback(); });
}

void KestroNativeViewRenderObject::_frameCallback() {
    // Cleared before painting, because `_scheduleRepaint()` would otherwise take this callback as
    // still pending and the frames would stop.
    _frameCallbackId = -1;
    _paintTexture();
}

void KestroNativeViewRenderObject::_subscribe() {
    _painterListenerId = _painter->addListener([this] { _scheduleRepaint(); });
}

void KestroNativeViewRenderObject::_unsubscribe() {
    // 0 means not subscribed, so a repeated call does nothing.
    if (_painterListenerId != 0) {
        _painter->removeListener(_painterListenerId);
        _painterListenerId = 0;
    }
}

} // namespace detail
} // namespace kestro
