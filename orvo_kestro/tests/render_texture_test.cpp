/*
 * Runs render textures and their view inside a headless app, with a scripted host answering
 * texture requests and a fake engine logging draw calls. A layout with a nonzero pixel size asks
 * the host for a texture; the reply arrives as a task, renders a frame and starts the frame loop.
 * A rendered frame clears, paints and flushes, and asks for the next one. The tests control when
 * replies arrive by choosing between drawing a frame directly and running whole frames or tasks.
 * Objects local to a test must be detached from the app before they go out of scope, since the
 * fixture's app outlives them.
 */
#include "fake_engine_test.hpp"
#include "src/kestro_native.hpp"

#include "toolkit/binding.hpp"
#include "toolkit/headless/headless_app.hpp"

#include <deque>

namespace toolkit {
// It must live in namespace toolkit, where argument-dependent lookup finds it for Value.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << toDebugString(v);
}
} // namespace toolkit

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using toolkit::makeMap;
using toolkit::MethodResult;
using toolkit::Value;
using ViewObject = detail::KestroNativeViewRenderObject;

// This is textureId -1, the "no texture" value, after conversion to the unsigned type that the
// engine call takes.
constexpr uint64_t noTexture = ~uint64_t{0};
constexpr uint64_t background = 0xFFD5B2BE;

// The host end of "orvo_kestro": records requests and answers "createTexture" with scripted replies,
// or with fresh ids 1, 2, 3, ... once the script is used up.
struct FakeHost {
    std::vector<Value> creates;
    std::vector<Value> removes;
    // Scripted replies are used from the front, and using one does not advance nextId.
    std::deque<MethodResult> replies;
    int64_t nextId = 1;

    // The handlers capture this, so the FakeHost must stay at its address for as long as the
    // messenger may call them.
    void install(toolkit::HostMessenger& messenger) {
        messenger.setMethodHandler("orvo_kestro", "createTexture", [this](const Value& arguments) {
            creates.push_back(arguments);
            if (!replies.empty()) {
                MethodResult reply = replies.front();
                replies.pop_front();
                return reply;
            }
            return MethodResult::success(makeMap({{"textureId", nextId++}}));
        });
        messenger.setMethodHandler("orvo_kestro", "removeTexture", [this](const Value& arguments) {
            removes.push_back(arguments);
            return MethodResult::success(true);
        });
    }
};

Value sizeRequest(int64_t width, int64_t height) {
    return makeMap({{"width", width}, {"height", height}});
}
Value removal(int64_t id) {
    return makeMap({{"id", id}});
}

// Painting is logged among the engine calls as well as in frames, which lets a test check its
// order relative to clear and flush.
class RecordingPainter : public RenderTexturePainter {
public:
    struct Frame {
        toolkit::Size size;
        double elapsedSeconds;
    };
    std::vector<Frame> frames;

    bool paint(toolkit::Size size, double elapsedSeconds) override {
        frames.push_back({size, elapsedSeconds});
        fake().record(Call{"paint", {static_cast<uint64_t>(size.width), static_cast<uint64_t>(size.height)}});
        return true;
    }
};

// Also checks the background colour of each clear, so callers need to compare ids alone.
std::vector<uint64_t> clearedIds() {
    std::vector<uint64_t> ids;
    for (const Call& c : fake().callsNamed("clear")) {
        EXPECT_EQ(c.args[1], Arg{background});
        ids.push_back(std::get<uint64_t>(c.args[0]));
    }
    return ids;
}

// Members are destroyed in reverse order, so the app goes first, while the texture, painter and
// host it refers to still exist.
class RenderTextureTest : public FakeEngineTest {
protected:
    // Can be called repeatedly in one test. The old app is dropped first, and the host handlers
    // are installed before the texture is made, so that its requests find them.
    void start(toolkit::Size logical, double ratio) {
        app.reset();
        toolkit::headless::HeadlessConfig config;
        // An empty size is replaced by 1 x 1 for construction, and the real size is then applied
        // through setMetrics() below.
        config.logicalSize = logical.width > 0 && logical.height > 0 ? logical : toolkit::Size{1, 1};
        config.devicePixelRatio = ratio;
        app = std::make_unique<toolkit::headless::HeadlessApp>(config);
        if (!(logical.width > 0 && logical.height > 0)) {
            app->setMetrics({logical, ratio});
        }
        host.install(app->binding().messenger());
        texture = Kestro::instance().makeRenderTexture();
    }
    void show() { app->attach(texture->widget(painter)); }
    // Runs tasks until none is left: requests reach the host and replies come back.
    void drain() {
        // A task may queue further tasks, such as a reply to a request, so one pass is not enough.
        while (app->binding().tasks().runPending() > 0) {
        }
    }
    // The cast is unchecked: call this only while a texture's widget is the attached root.
    ViewObject& view() { return static_cast<ViewObject&>(*app->binding().renderView().child()); }
    toolkit::FrameScheduler& scheduler() { return app->binding().scheduler(); }

    // The app is dropped before the base class tears down, so the view is gone by then.
    void TearDown() override {
        app.reset();
        FakeEngineTest::TearDown();
    }

    FakeHost host;
    RecordingPainter painter;
    std::unique_ptr<RenderTexture> texture;
    std::unique_ptr<toolkit::headless::HeadlessApp> app;
};

TEST(Kestro, InstanceIsOneForTheRunAndMakesTexturesWithoutAHostTexture) {
    EXPECT_EQ(&Kestro::instance(), &Kestro::instance());
    auto texture = makeKestro()->makeRenderTexture();
    EXPECT_EQ(texture->textureId(), -1);
    EXPECT_EQ(texture->width(), 0);
    EXPECT_EQ(texture->height(), 0);
}

TEST_F(RenderTextureTest, ClearPassesTheIdAsUnsignedAndTheBackgroundColour) {
    start({10, 10}, 1);
    texture->clear();
    texture->flush();
    EXPECT_THAT(fake().calls(), ElementsAre(Call{"clear", {noTexture, background}}, Call{"flush", {}}));
}

// 100.25 x 2 = 200.5 gives 201, and 2.5 gives 3 where rounding to even would give 2. A product too
// large for int64_t is held at 9e18, and NaN becomes 0.
TEST(KestroNativeView, PixelSizesRoundHalvesAwayFromZero) {
    struct Case {
        double logical, ratio;
        int64_t pixels;
    };
    const Case cases[] = {{0, 2, 0},     {0.5, 1, 1},          {2.5, 1, 3},
                          {1.5, 1, 2},   {100.25, 2, 201},     {101, 1.5, 152},
                          {51, 1.5, 77}, {333.3333, 1.5, 500}, {1e300, 1e300, 9'000'000'000'000'000'000},
                          {NAN, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ViewObject::toPixels(c.logical, c.ratio), c.pixels) << c.logical << " x " << c.ratio;
    }
}

TEST_F(RenderTextureTest, FirstLayoutCreatesTheTextureThenEveryFrameClearsPaintsAndFlushes) {
    start({101, 51}, 1.5);
    show();
    app->runFrames(1);
    // The size is stored when the request is made, but the id stays -1 until the reply is handled:
    // 101 x 1.5 = 151.5 gives 152, and 51 x 1.5 = 76.5 gives 77.
    EXPECT_EQ(texture->width(), 152);
    EXPECT_EQ(texture->height(), 77);
    EXPECT_EQ(texture->textureId(), -1);
    EXPECT_THAT(fake().calls(), IsEmpty());

    app->runFrames(3);
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(152, 77)));
    EXPECT_EQ(texture->textureId(), 1);
    // The reply renders one frame at once; the frame loop then runs one frame per display frame.
    EXPECT_THAT(clearedIds(), ElementsAre(1, 1, 1, 1));
    fake().clearCalls();
    app->runFrames(1);
    EXPECT_THAT(fake().calls(), ElementsAre(Call{"clear", {uint64_t{1}, background}},
                                            Call{"paint", {uint64_t{152}, uint64_t{77}}}, Call{"flush", {}}));
    EXPECT_EQ(scheduler().pendingCount(), 1u);
    // Five renders so far, one from the reply and four from frames, have each requested a
    // callback, and just the latest is pending.
    EXPECT_EQ(view().frameCallbackId(), 5);

    const auto& layers = app->binding().lastLayers().textures;
    ASSERT_EQ(layers.size(), 1u);
    // The layer is placed in logical units, 101 x 51, although the texture behind it has 152 x 77
    // pixels.
    EXPECT_EQ(layers[0], (toolkit::TextureLayer{{0, 0, 101, 51}, 1, false, toolkit::FilterQuality::low}));
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(152, 77)));
}

// The next frame is requested before the current one is flushed.
TEST_F(RenderTextureTest, NextFrameIsRequestedBeforeTheFlush) {
    start({20, 10}, 1);
    // Forwards to the real texture and notes, at each flush, how many frame callbacks are already
    // scheduled.
    struct ProbingTexture : RenderTexture {
        RenderTexture& inner;
        toolkit::FrameScheduler& scheduler;
        std::vector<size_t> pendingAtFlush;
        ProbingTexture(RenderTexture& t, toolkit::FrameScheduler& s) : inner(t), scheduler(s) {}
        void makeRenderTexture(int64_t w, int64_t h, Completion done) override {
            inner.makeRenderTexture(w, h, std::move(done));
        }
        void clear() override { inner.clear(); }
        void flush() override {
            pendingAtFlush.push_back(scheduler.pendingCount());
            inner.flush();
        }
        toolkit::WidgetPtr widget(RenderTexturePainter& p) override {
            // Passing *this makes the view call the probe. Forwarding to inner.widget() would
            // bypass the probe's flush().
            return std::make_shared<detail::KestroNativeView>(*this, p);
        }
        int64_t textureId() const override { return inner.textureId(); }
        int64_t width() const override { return inner.width(); }
        int64_t height() const override { return inner.height(); }
    } probe(*texture, scheduler());
    app->attach(probe.widget(painter));
    app->runFrames(4);
    EXPECT_THAT(probe.pendingAtFlush, ElementsAre(1, 1, 1, 1));
    // The probe dies at the end of this scope, before the fixture's app, so the view has to let go
    // of it here.
    app->binding().detachRootWidget();
}

// Of the five frames run, one is drawn: without a texture request there is no reply to start the
// loop.
TEST_F(RenderTextureTest, ZeroSizeLayoutCreatesNothingAndStartsNoLoop) {
    start({0, 0}, 2);
    show();
    app->runFrames(5);
    EXPECT_THAT(host.creates, IsEmpty());
    EXPECT_THAT(fake().calls(), IsEmpty());
    EXPECT_EQ(view().frameCallbackId(), -1);
    EXPECT_EQ(app->framesDrawn(), 1);
}

TEST_F(RenderTextureTest, ResizeRecreatesOnlyWhenThePixelSizeChanges) {
    start({100, 50}, 2);
    show();
    app->runFrames(3);
    // 100.2 x 2 = 200.4 and 50.1 x 2 = 100.2 still round to 200 x 100, so the changed logical size
    // leads to no request.
    app->setMetrics({{100.2, 50.1}, 2});
    app->runFrames(3);
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(200, 100)));

    app->setMetrics({{150, 50}, 2});
    app->runFrames(1);
    EXPECT_EQ(texture->width(), 300);
    // While the new texture is under way, frames still draw into the previous one, at the new size.
    fake().clearCalls();
    // Drawing directly, without running tasks, keeps the reply for the 300 x 100 texture pending.
    app->binding().drawFrame(std::chrono::microseconds(0));
    EXPECT_THAT(clearedIds(), ElementsAre(1));
    EXPECT_EQ(painter.frames.back().size, (toolkit::Size{300, 100}));
    app->runFrames(1);
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(200, 100), sizeRequest(300, 100)));
    // The old texture is removed once its replacement has an id, so there is one to draw into
    // throughout.
    EXPECT_THAT(host.removes, ElementsAre(removal(1)));
    EXPECT_EQ(texture->textureId(), 2);
    EXPECT_EQ(app->binding().lastLayers().textures.at(0).textureId, 2);
}

// The first reply finds -1 held and removes nothing. The second finds id 1, removes it and stores
// 2. The size, by contrast, follows the latest request at once.
TEST_F(RenderTextureTest, TwoRequestsBeforeTheFirstReplyEachReleaseTheIdHeldAtTheirReply) {
    start({10, 10}, 1);
    texture->makeRenderTexture(40, 30, {});
    std::vector<int64_t> idsAtCompletion;
    texture->makeRenderTexture(4, 3, [&](bool created) {
        EXPECT_TRUE(created);
        idsAtCompletion.push_back(texture->textureId());
    });
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_THAT(idsAtCompletion, IsEmpty()) << "completion never runs inside the call";
    drain();
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(40, 30), sizeRequest(4, 3)));
    EXPECT_THAT(host.removes, ElementsAre(removal(1)));
    EXPECT_EQ(texture->textureId(), 2);
    EXPECT_THAT(idsAtCompletion, ElementsAre(2));
}

TEST_F(RenderTextureTest, TwoLayoutsBeforeTheFirstReply) {
    start({100, 100}, 1);
    show();
    // Both frames are drawn without running tasks, so the second layout happens while the first
    // request is unanswered.
    app->binding().drawFrame(std::chrono::microseconds(0));
    app->setMetrics({{80, 60}, 1});
    app->binding().drawFrame(std::chrono::microseconds(1));
    EXPECT_EQ(texture->width(), 80);
    app->runFrames(2);
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(100, 100), sizeRequest(80, 60)));
    EXPECT_EQ(texture->textureId(), 2);
    EXPECT_THAT(host.removes, ElementsAre(removal(1)));
    // Even the first painted frame has the newer size, because rendering uses the size current
    // when a reply arrives.
    EXPECT_EQ(painter.frames.front().size, (toolkit::Size{80, 60}));
}

struct ReplyCase {
    const char* name;
    MethodResult reply;
    bool created;
    int64_t textureId;
    size_t removes;
};

// Each case starts from a held id of 7. A map with a missing or null id counts as created: 7 is
// removed and -1 stored. Other malformed replies and failures report false and keep 7. The new
// width and height stay in both outcomes.
TEST_F(RenderTextureTest, RepliesWithoutAnIntegerIdOrFailedCalls) {
    const ReplyCase cases[] = {
        {"no textureId", MethodResult::success(makeMap({})), true, -1, 1},
        {"null textureId", MethodResult::success(makeMap({{"textureId", nullptr}})), true, -1, 1},
        {"not a map", MethodResult::success(Value(true)), false, 7, 0},
        {"null reply", MethodResult::success(Value()), false, 7, 0},
        {"textureId a double", MethodResult::success(makeMap({{"textureId", 9.0}})), false, 7, 0},
        {"textureId a string", MethodResult::success(makeMap({{"textureId", "9"}})), false, 7, 0},
        {"failed call", MethodResult::failure("unavailable", "no GPU"), false, 7, 0},
    };
    for (const ReplyCase& c : cases) {
        start({10, 10}, 1);
        host.replies = {MethodResult::success(makeMap({{"textureId", 7}})), c.reply};
        texture->makeRenderTexture(10, 10, {});
        drain();
        // Being optional, this tells a completion that reported false from one that did not run.
        std::optional<bool> created;
        texture->makeRenderTexture(20, 30, [&](bool ok) { created = ok; });
        drain();
        EXPECT_EQ(created, c.created) << c.name;
        EXPECT_EQ(texture->textureId(), c.textureId) << c.name;
        EXPECT_EQ(host.removes.size(), c.removes) << c.name;
        EXPECT_EQ(texture->width(), 20) << c.name;
        EXPECT_EQ(texture->height(), 30) << c.name;
        // Assigning in place clears the records and restarts the ids at 1 without changing the
        // address that the handlers captured.
        host = FakeHost{};
    }
}

TEST_F(RenderTextureTest, ReplyWithoutIdClearsMinusOneAndIsNotRetried) {
    start({30, 20}, 1);
    host.replies = {MethodResult::success(makeMap({}))};
    show();
    app->runFrames(5);
    EXPECT_EQ(host.creates.size(), 1u);
    // One render comes from the reply and four from the later frames. A map without an id counts
    // as success, so the loop starts even though the id is -1.
    EXPECT_THAT(clearedIds(), ElementsAre(noTexture, noTexture, noTexture, noTexture, noTexture));
}

TEST_F(RenderTextureTest, FailedRequestRendersNothingAndIsNotRetried) {
    start({30, 20}, 1);
    host.replies = {MethodResult::failure("refused")};
    show();
    app->runFrames(5);
    EXPECT_EQ(host.creates.size(), 1u);
    EXPECT_THAT(fake().calls(), IsEmpty());
    EXPECT_EQ(view().frameCallbackId(), -1);

    // A painter's notification starts the loop anyway, drawing into no texture.
    painter.notifyListeners();
    painter.notifyListeners();
    EXPECT_EQ(scheduler().pendingCount(), 1u);
    app->runFrames(3);
    EXPECT_THAT(clearedIds(), ElementsAre(noTexture, noTexture, noTexture));
}

// Time is counted from attaching, not from the first layout, so ten frames at zero size add to the
// first elapsed value: the eleventh frame's time of 11/60 s.
TEST_F(RenderTextureTest, FirstFrameElapsedIsTheTimeSinceAttachThenOneFramePeriod) {
    start({0, 0}, 1);
    show(); // attached at virtual time 0
    app->runFrames(10);
    app->setMetrics({{40, 30}, 1}); // laid out in frame 10, answered before frame 11
    app->runFrames(4);
    // Stops the test here if frames are lacking, since the indexing below is unchecked.
    ASSERT_GE(painter.frames.size(), 4u);
    EXPECT_DOUBLE_EQ(painter.frames[0].elapsedSeconds, 11.0 / 60.0);
    EXPECT_DOUBLE_EQ(painter.frames[1].elapsedSeconds, 0.0); // the frame callback of the same frame
    EXPECT_DOUBLE_EQ(painter.frames[2].elapsedSeconds, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(painter.frames[3].elapsedSeconds, 1.0 / 60.0);
}

TEST_F(RenderTextureTest, LongPauseGivesOneLargeUnclampedElapsedTime) {
    start({40, 30}, 1);
    show();
    app->runFrames(3);
    // frequency() is the number of clock ticks per second, so this jumps 90 seconds ahead. Drawing
    // directly adds no further frame period.
    app->clock().set(app->clock().now() + 90 * app->clock().frequency());
    app->binding().drawFrame(std::chrono::microseconds(0));
    EXPECT_DOUBLE_EQ(painter.frames.back().elapsedSeconds, 90.0);
}

// Drives the view object by hand: 2 s attached, 5 s detached and 1 s attached must add up to 3 s.
TEST_F(RenderTextureTest, TimeDetachedIsNotCounted) {
    start({40, 30}, 1);
    ViewObject object(*texture, painter);
    auto& clock = app->clock();
    const int64_t second = clock.frequency();
    object.attach(app->binding().pipeline());
    clock.set(clock.now() + 2 * second);
    object.detach();
    clock.set(clock.now() + 5 * second);
    object.attach(app->binding().pipeline());
    clock.set(clock.now() + second);
    RecordingPainter other;
    // Changing the painter renders at once, which exposes the accumulated time without running a
    // frame.
    object.setPainter(other);
    ASSERT_EQ(other.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(other.frames[0].elapsedSeconds, 3.0);
    object.detach();
    object.dispose();
}

// Attaching a widget again updates the existing view. With the same painter no extra frame is
// rendered; with another, one is rendered immediately at the current size.
TEST_F(RenderTextureTest, SamePainterChangesNothingAnotherPainterRendersAtOnceAndTakesOverNotifications) {
    start({40, 30}, 1);
    show();
    app->runFrames(3);
    const size_t framesBefore = painter.frames.size();
    fake().clearCalls();

    app->attach(texture->widget(painter));
    EXPECT_EQ(painter.frames.size(), framesBefore);
    EXPECT_THAT(fake().calls(), IsEmpty());

    RecordingPainter other;
    app->attach(texture->widget(other));
    ASSERT_EQ(other.frames.size(), 1u);
    EXPECT_EQ(other.frames[0].size, (toolkit::Size{40, 30}));

    // Only the new painter's notifications reach the view now.
    app->runFrames(1);
    // Detaching cancels the scheduled frame and unsubscribes from the painter. It must come before
    // `other` is destroyed at the end of the test.
    app->binding().detachRootWidget();
    EXPECT_EQ(scheduler().pendingCount(), 0u);
    EXPECT_FALSE(painter.hasListeners());
    EXPECT_FALSE(other.hasListeners());
}

TEST_F(RenderTextureTest, OldPainterNoLongerDrivesTheView) {
    start({40, 30}, 1);
    host.replies = {MethodResult::failure("refused")}; // no loop runs by itself
    show();
    app->runFrames(2);
    RecordingPainter other;
    app->attach(texture->widget(other));
    app->runFrames(2); // the frame rendered by the change keeps the loop going
    EXPECT_TRUE(painter.frames.empty());
    EXPECT_FALSE(painter.hasListeners());
    EXPECT_TRUE(other.hasListeners());
    app->binding().detachRootWidget(); // before `other` goes
}

// Swapping the texture does not cause a layout, so no request is made and frames clear id -1. The
// change from 40 to 41 pixels is what makes the view request a texture for the new object.
TEST_F(RenderTextureTest, AnotherTextureIsShownAtTheNextPaintAndSizedAtTheNextLayout) {
    start({40, 30}, 1);
    show();
    app->runFrames(3);
    auto second = Kestro::instance().makeRenderTexture();
    app->attach(second->widget(painter));
    fake().clearCalls();
    app->runFrames(1);
    EXPECT_EQ(app->binding().lastLayers().textures.at(0).textureId, -1);
    EXPECT_THAT(clearedIds(), ElementsAre(noTexture));
    EXPECT_EQ(host.creates.size(), 1u);
    app->setMetrics({{41, 30}, 1});
    app->runFrames(2);
    EXPECT_THAT(host.creates, ElementsAre(sizeRequest(40, 30), sizeRequest(41, 30)));
    EXPECT_EQ(second->textureId(), 2);
    // `second` is local and would be destroyed before the app that shows it.
    app->binding().detachRootWidget();
}

// The late reply still gives the texture its id, but the detached view neither paints nor starts a
// loop. The same texture can then be shown again.
TEST_F(RenderTextureTest, DisposeCancelsThePendingFrameAndIgnoresLateReplies) {
    start({40, 30}, 1);
    show();
    app->runFrames(1); // texture requested, reply pending
    app->binding().detachRootWidget();
    EXPECT_FALSE(painter.hasListeners());
    app->runFrames(3);
    EXPECT_EQ(texture->textureId(), 1);
    EXPECT_THAT(fake().calls(), IsEmpty());
    EXPECT_TRUE(painter.frames.empty());

    show();
    app->runFrames(3);
    app->binding().detachRootWidget();
    EXPECT_EQ(scheduler().pendingCount(), 0u);
}

// The host still receives the request, but the completion, which refers to the caller's state, is
// not run once the texture is gone.
TEST_F(RenderTextureTest, RepliesForADestroyedTextureAreDropped) {
    start({40, 30}, 1);
    bool completed = false;
    texture->makeRenderTexture(40, 30, [&](bool) { completed = true; });
    texture.reset();
    drain();
    EXPECT_FALSE(completed);
    EXPECT_EQ(host.creates.size(), 1u);
}

} // namespace
} // namespace kestro::testing
