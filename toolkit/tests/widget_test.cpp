/*
 * Follows widgets, their state and their render boxes through mounting, rebuilding and teardown in
 * a headless app. A test attaches a root widget, runs frames by hand and then compares the ordered
 * log, or checks that the box pointer is unchanged, which proves that the box was reused. The log
 * is declared ahead of the app in each test, so it outlives the tree that still writes to it
 * during teardown.
 */
#include "test_support.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

using testing::LeafWidget;
using testing::RecordingLeaf;

// A page whose state picks the leaf's texture id; setState rebuilds it.
class Home final : public StatefulWidget {
public:
    explicit Home(std::vector<std::string>* sink) : log(sink) {}
    std::unique_ptr<State> createState() const override;
    std::vector<std::string>* log;
};

class HomeState final : public State {
public:
    void initState() override { log()->push_back("initState"); }
    void dispose() override { log()->push_back("state dispose"); }
    WidgetPtr build(BuildContext& /*context*/) override {
        log()->push_back("build");
        // Each build returns a new LeafWidget, so a rebuild shows up in the log as an update of
        // the existing box.
        return std::make_shared<LeafWidget>(log(), textureId, &creations);
    }
    // Goes through the current widget instead of keeping a copy, so a state that outlives its
    // first Home uses the newer one's log. The cast holds because Home is what creates this state.
    std::vector<std::string>* log() const { return static_cast<const Home&>(widget()).log; }
    int64_t textureId = 1;
    int creations = 0;
};

// Defined after HomeState because make_unique needs the complete type.
std::unique_ptr<State> Home::createState() const {
    return std::make_unique<HomeState>();
}

TEST(Widgets, RebuildHandsNewConfigurationToTheExistingRenderObject) {
    std::vector<std::string> log;
    headless::HeadlessApp app;
    app.attach(std::make_shared<LeafWidget>(&log, 1));
    app.runFrames(1);
    RenderBox* first = app.binding().renderView().child();
    // Attaching a root of the same widget type updates the tree in place; the pointer saved above
    // then has to match.
    app.attach(std::make_shared<LeafWidget>(&log, 2));
    app.runFrames(1);
    EXPECT_EQ(app.binding().renderView().child(), first) << "same render object";
    EXPECT_EQ(static_cast<RecordingLeaf*>(first)->textureId(), 2);
    // One create and one attach for two widgets: the second one contributed just its update.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "attach", "update"}));
    app.binding().detachRootWidget();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "attach", "update", "detach", "dispose"}));
}

TEST(Widgets, AnotherWidgetTypeReplacesTheRenderObjectAfterDisposingTheOld) {
    std::vector<std::string> log;
    headless::HeadlessApp app;
    app.attach(std::make_shared<LeafWidget>(&log, 1));
    app.attach(std::make_shared<Page>(std::make_shared<LeafWidget>(&log, 1)));
    // No frame is run here, so the whole exchange takes place inside attach(). The old box is gone
    // before the new one is created, which means the two never exist side by side.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "attach", "detach", "dispose", "create", "attach"}));
}

TEST(Widgets, ApplicationSetsTitleAndThemeAndSetStateRebuildsNextFrame) {
    std::vector<std::string> log;
    headless::HeadlessApp app;
    AppConfig config;
    config.title = "Wendo";
    config.theme = ThemeData{Brightness::light, swatches::blue};
    config.home = std::make_shared<Home>(&log);
    app.attach(std::make_shared<Application>(config));
    EXPECT_EQ(app.binding().windowTitle(), "Wendo");
    EXPECT_EQ(app.binding().theme().primarySwatch, swatches::blue);
    // Not set above, so this and the locales check the defaults of AppConfig.
    EXPECT_EQ(config.themeAnimationDuration, std::chrono::milliseconds(200));
    EXPECT_EQ(config.supportedLocales, (std::vector<Locale>{{"en", "US"}}));
    // The tree is built within attach(), before the first frame, and the state is initialised
    // before its first build.
    EXPECT_EQ(log, (std::vector<std::string>{"initState", "build", "create", "attach"}));

    app.runFrames(1);
    // Application and Home add no box of their own, so the leaf is the direct child of the render
    // view and the cast holds.
    auto* leaf = static_cast<RecordingLeaf*>(app.binding().renderView().child());
    log.clear();

    // Rebuilding the application with a new title keeps the home state and the render object; the home
    // widget is the same instance, so it is not even rebuilt.
    config.title = "Wendo 2";
    app.attach(std::make_shared<Application>(config));
    EXPECT_EQ(app.binding().windowTitle(), "Wendo 2");
    EXPECT_EQ(app.binding().renderView().child(), leaf);
    EXPECT_TRUE(log.empty());

    // A new home widget of the same type updates the state (no initState) and the render object.
    config.home = std::make_shared<Home>(&log);
    app.attach(std::make_shared<Application>(config));
    EXPECT_EQ(app.binding().renderView().child(), leaf);
    EXPECT_EQ(log, (std::vector<std::string>{"build", "update"}));

    app.binding().detachRootWidget();
    // Teardown handles the render box first and the state that built it last.
    EXPECT_EQ(log, (std::vector<std::string>{"build", "update", "detach", "dispose", "state dispose"}));
}

class Counter final : public StatefulWidget {
public:
    // `stateOut` hands the live state to the test, which otherwise has no way to call setState on
    // it.
    Counter(State** stateOut, std::vector<std::string>* sink) : out(stateOut), log(sink) {}
    std::unique_ptr<State> createState() const override;
    State** out;
    std::vector<std::string>* log;
};

class CounterState final : public State {
public:
    // The widget is already set when initState runs, so its fields can be read here. The pointer
    // stored for the test is valid until the state is destroyed.
    void initState() override { *static_cast<const Counter&>(widget()).out = this; }
    WidgetPtr build(BuildContext&) override {
        return std::make_shared<LeafWidget>(static_cast<const Counter&>(widget()).log, value);
    }
    int64_t value = 1;
};

std::unique_ptr<State> Counter::createState() const {
    return std::make_unique<CounterState>();
}

TEST(Widgets, SetStateRebuildsAtTheNextFrameOnly) {
    std::vector<std::string> log;
    State* state = nullptr;
    headless::HeadlessApp app;
    app.attach(std::make_shared<Counter>(&state, &log));
    app.runFrames(1);
    ASSERT_NE(state, nullptr);
    auto* leaf = static_cast<RecordingLeaf*>(app.binding().renderView().child());
    // Changes the value and asks for a frame, but leaves the leaf alone: it still shows 1 until
    // the next frame rebuilds it with 7. Several changes before one frame can thus share a
    // rebuild.
    state->setState([&] { static_cast<CounterState*>(state)->value = 7; });
    EXPECT_EQ(leaf->textureId(), 1) << "not rebuilt inside setState";
    EXPECT_TRUE(app.binding().frameRequested());
    app.runFrames(1);
    EXPECT_EQ(leaf->textureId(), 7);
    // Looks at the painted layers too, as the box could hold the new id without having been
    // repainted.
    EXPECT_EQ(app.binding().lastLayers().textures.at(0).textureId, 7);
}

} // namespace
} // namespace toolkit
