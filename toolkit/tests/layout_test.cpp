/*
 * Checks when render objects are laid out and painted, and with what size. The first two tests
 * drive a bare RecordingLeaf directly, while the last two attach widgets to a HeadlessApp and find
 * the leaf in its render tree. The leaf counts its own layouts and paints, and the tests compare
 * those counters around each change to tell skipped work from repeated work.
 */
#include "test_support.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace toolkit {
namespace {

using testing::RecordingLeaf;

TEST(Layout, LeafTakesTheLargestSizeAndADryQueryAnswersTheSmallest) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        BoxConstraints constraints;
        Size laidOut;
        Size dry;
    };
    // With limits of 10 to 50 by 20 to 60, layout picks 50 x 60 and the dry query 10 x 20. With no
    // upper limit there is no largest size to take, so both answer the minimum.
    const Case cases[] = {
        {BoxConstraints::tight(Size{300, 200}), Size{300, 200}, Size{300, 200}},
        {BoxConstraints::loose(Size{300, 200}), Size{300, 200}, Size{0, 0}},
        {BoxConstraints{10, 50, 20, 60}, Size{50, 60}, Size{10, 20}},
        {BoxConstraints{10, inf, 20, inf}, Size{10, 20}, Size{10, 20}}, // unbounded: the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.constraints.minWidth << ".." << c.constraints.maxWidth << " x "
                                          << c.constraints.minHeight << ".." << c.constraints.maxHeight);
        std::vector<std::string> log;
        RecordingLeaf leaf(&log);
        // The query comes before layout on purpose: afterwards the leaf would have a size anyway
        // and the next check would prove nothing.
        EXPECT_EQ(leaf.getDryLayout(c.constraints), c.dry);
        EXPECT_FALSE(leaf.hasSize()) << "a size query does not lay out";
        leaf.layout(c.constraints);
        EXPECT_EQ(leaf.size(), c.laidOut);
        leaf.dispose();
    }
}

TEST(Layout, RelaysOutOnlyWhenConstraintsChangeOrAsked) {
    std::vector<std::string> log;
    headless::HeadlessApp app;
    RecordingLeaf leaf(&log);
    // The leaf has no parent here, so it is attached to the pipeline by hand. That link is how
    // markNeedsLayout gets a frame requested from the binding, and it is undone with detach before
    // dispose.
    leaf.attach(app.binding().pipeline());
    leaf.layout(BoxConstraints::tight(Size{100, 100}));
    leaf.layout(BoxConstraints::tight(Size{100, 100}));
    EXPECT_EQ(leaf.layouts, 1);
    leaf.layout(BoxConstraints::tight(Size{100, 50}));
    EXPECT_EQ(leaf.layouts, 2);
    // Without this frame, a request left over from earlier could make the frameRequested check
    // below pass even if markNeedsLayout asked for nothing.
    app.runFrames(1); // clear any pending request
    leaf.markNeedsLayout();
    EXPECT_TRUE(leaf.needsLayout());
    EXPECT_TRUE(app.binding().frameRequested()) << "asking for layout asks for a frame";
    // Same constraints as the last layout, so only the mark can account for the third one.
    leaf.layout(BoxConstraints::tight(Size{100, 50}));
    EXPECT_EQ(leaf.layouts, 3);
    leaf.detach();
    leaf.dispose();
}

// The window fills the page, the listener fills the page, and the leaf fills the listener; a change
// of pixel ratio lays the leaf out again even though its logical size stays the same.
TEST(Layout, WindowSizeReachesTheLeafAndRatioChangesRelayIt) {
    headless::HeadlessConfig config;
    config.logicalSize = Size{640, 360};
    std::vector<std::string> log;
    headless::HeadlessApp app(config);
    app.attach(std::make_shared<Page>(std::make_shared<Listener>(
        HitTestBehavior::opaque, PointerCallbacks{}, std::make_shared<testing::LeafWidget>(&log, 5))));
    app.runFrames(1);
    // Walks from the render view through page and listener to the leaf. The cast gives null if the
    // tree has another shape, which the assertion turns into a clean stop.
    auto* leaf = dynamic_cast<RecordingLeaf*>(app.binding().renderView().child()->child()->child());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->size(), (Size{640, 360}));
    EXPECT_EQ(leaf->layouts, 1);
    EXPECT_EQ(leaf->ratioAtLastLayout, 1.0);
    // Asserted, not just expected, because the next check reads element 0.
    ASSERT_EQ(app.binding().lastLayers().textures.size(), 1u);
    EXPECT_EQ(app.binding().lastLayers().textures[0],
              (TextureLayer{Rect{0, 0, 640, 360}, 5, false, FilterQuality::low}));

    app.runFrames(3);
    EXPECT_EQ(leaf->layouts, 1) << "nothing changed, nothing laid out";

    app.setMetrics(WindowMetrics{Size{640, 360}, 2.0});
    app.runFrames(1);
    EXPECT_EQ(leaf->layouts, 2);
    EXPECT_EQ(leaf->ratioAtLastLayout, 2.0);

    // The leaf pointer fetched at the start is still used after this resize, so the test also
    // relies on the render object being kept across metrics changes.
    app.setMetrics(WindowMetrics{Size{800, 600}, 2.0});
    app.runFrames(1);
    EXPECT_EQ(leaf->size(), (Size{800, 600}));
    EXPECT_EQ(app.binding().lastLayers().textures[0].rect, (Rect{0, 0, 800, 600}));
}

TEST(Layout, MarkNeedsPaintRepaintsInTheNextFrame) {
    std::vector<std::string> log;
    headless::HeadlessApp app;
    app.attach(std::make_shared<testing::LeafWidget>(&log, 1));
    // Enough frames for the first layout and paint to settle, so that no request is pending when
    // the texture id changes.
    app.runFrames(2);
    auto* leaf = dynamic_cast<RecordingLeaf*>(app.binding().renderView().child());
    ASSERT_NE(leaf, nullptr);
    // The count before the change is the baseline, so the test doesn't depend on how many paints
    // the first frames needed.
    const int paints = leaf->paints;
    EXPECT_FALSE(app.binding().frameRequested());
    leaf->setTextureId(9); // marks needs paint
    EXPECT_TRUE(app.binding().frameRequested());
    app.runFrames(1);
    EXPECT_EQ(leaf->paints, paints + 1);
    EXPECT_EQ(app.binding().lastLayers().textures.at(0).textureId, 9);
}

} // namespace
} // namespace toolkit
