// The toolkit's own cost per frame and per channel call, without any game work.

#include "toolkit/headless/headless_app.hpp"
#include "toolkit/toolkit.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace toolkit;

void BM_CodecCreateTextureRoundTrip(benchmark::State& state) {
    const MethodCall call{"createTexture", makeMap({{"width", 2560}, {"height", 1440}})};
    for (auto _ : state) {
        std::vector<uint8_t> bytes = StandardCodec::encodeMethodCall(call);
        Decoded<MethodCall> back = StandardCodec::decodeMethodCall(bytes);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_CodecCreateTextureRoundTrip);

// A whole channel call: encode, host decode, handler, encode the reply, decode it, callback.
void BM_ChannelCall(benchmark::State& state) {
    Binding binding;
    binding.messenger().setMethodHandler("bench", "echo",
                                         [](const Value& v) { return MethodResult::success(v); });
    MethodChannel channel("bench");
    const Value args = makeMap({{"id", 42}});
    int64_t replies = 0;
    for (auto _ : state) {
        channel.invokeMethod("echo", args, [&](const MethodResult&) { ++replies; });
        binding.tasks().runPending();
    }
    benchmark::DoNotOptimize(replies);
}
BENCHMARK(BM_ChannelCall);

// One headless display frame of a page, an opaque listener and a leaf that shows a texture and keeps
// a frame callback pending: the per-frame overhead the toolkit adds to the game.
class Leaf final : public LeafRenderBox {
public:
    Leaf() { schedule(); }
    void paint(PaintingContext& context, Offset offset) override {
        context.addTextureLayer(
            TextureLayer{Rect::fromOffsetSize(offset, size()), 1, false, FilterQuality::low});
    }
    void dispose() override {
        cancelFrameCallbackWithId(_id);
        LeafRenderBox::dispose();
    }

private:
    void schedule() {
        _id = scheduleFrameCallback([this](std::chrono::microseconds) {
            schedule();
            markNeedsPaint();
        });
    }
    int64_t _id = 0;
};

class LeafWidget final : public RenderObjectWidget {
public:
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override {
        return std::make_unique<Leaf>();
    }
};

void BM_HeadlessFrame(benchmark::State& state) {
    headless::HeadlessApp app;
    app.attach(std::make_shared<Page>(std::make_shared<Listener>(HitTestBehavior::opaque, PointerCallbacks{},
                                                                 std::make_shared<LeafWidget>())));
    app.runFrames(2);
    for (auto _ : state) {
        app.runFrames(1);
    }
}
BENCHMARK(BM_HeadlessFrame);

} // namespace
