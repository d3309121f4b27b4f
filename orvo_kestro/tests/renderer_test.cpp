/*
 * Covers the renderer's alignment arithmetic and the engine calls it makes. The alignment tests
 * are pure computation and need no engine: they map the content box, or single points, through the
 * resulting matrix. The others compare the fake engine's log, where transforms appear as six
 * floats and drawing a path first brings the native path and paint up to date.
 */
#include "fake_engine_test.hpp"
#include "src/orvo_renderer_ffi.hpp"

#include <string>

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;
using wendo::AABB;
using wendo::Mat2D;

using RendererTest = FakeEngineTest;

// The names must stay in the order of Fit's values, because the value is used as an unchecked
// index.
const char* fitName(Fit fit) {
    static const char* names[] = {"fill", "contain", "cover", "fitWidth", "fitHeight", "none", "scaleDown"};
    return names[static_cast<int>(fit)];
}

// Where the content box's corners land.
AABB mapped(const Mat2D& m, const AABB& content) {
    // Two opposite corners are enough because these matrices scale and move without rotating.
    const wendo::Vec2D a = m.mapXY(content[0], content[1]);
    const wendo::Vec2D b = m.mapXY(content[2], content[3]);
    return AABB::fromValues(a.x, a.y, b.x, b.y);
}

struct FitCase {
    Fit fit;
    // Given as left, top, right, bottom in frame coordinates.
    std::array<float, 4> landsOn;
};

// The candidate scales are 800 / 400 = 2 and 600 / 400 = 1.5. Contain takes 1.5, giving 600 x 600
// with 100 spare on the left and right; cover takes 2, giving 800 x 800 with 100 cut off at top
// and bottom. The content is smaller than the frame, so scaleDown keeps scale 1, as none does.
TEST(ComputeAlignment, EveryFitModeForTheSquareInTheLandscapeFrame) {
    const AABB frame = AABB::fromValues(0, 0, 800, 600);
    const AABB content = AABB::fromValues(0, 0, 400, 400);
    const FitCase cases[] = {
        {Fit::fill, {0, 0, 800, 600}},          {Fit::contain, {100, 0, 700, 600}},
        {Fit::cover, {0, -100, 800, 700}},      {Fit::fitWidth, {0, -100, 800, 700}},
        {Fit::fitHeight, {100, 0, 700, 600}},   {Fit::none, {200, 100, 600, 500}},
        {Fit::scaleDown, {200, 100, 600, 500}},
    };
    for (const FitCase& c : cases) {
        const AABB result =
            mapped(Renderer::computeAlignment(c.fit, Alignment::center(), frame, content), content);
        EXPECT_EQ(result.values(), c.landsOn) << fitName(c.fit);
    }
}

TEST(ComputeAlignment, ScaleDownShrinksOnlyContentLargerThanTheFrame) {
    const AABB frame = AABB::fromValues(0, 0, 100, 50);
    const AABB content = AABB::fromValues(0, 0, 400, 400);
    const Mat2D m = Renderer::computeAlignment(Fit::scaleDown, Alignment::center(), frame, content);
    // The scale is min(100 / 400, 50 / 400) = 0.125. The content becomes 50 wide, and half of the
    // remaining 50 gives the x offset of 25.
    EXPECT_EQ(m.values(), (std::array<float, 6>{0.125f, 0, 0, 0.125f, 25, 0}));
}

// A zero extent cannot be divided by, so the result is the identity for every mode, with the
// frame's offset and the alignment ignored as well.
TEST(ComputeAlignment, ZeroWidthOrHeightContentGivesTheIdentity) {
    const AABB frame = AABB::fromValues(10, 20, 800, 600);
    const AABB flat[] = {AABB::fromValues(5, 5, 5, 100), AABB::fromValues(5, 5, 100, 5), AABB()};
    // scaleDown has to remain the last Fit value for this loop to reach all modes.
    for (int fit = 0; fit <= static_cast<int>(Fit::scaleDown); ++fit) {
        for (const AABB& content : flat) {
            EXPECT_EQ(Renderer::computeAlignment(static_cast<Fit>(fit), {0.5, -1}, frame, content).values(),
                      Mat2D().values())
                << fitName(static_cast<Fit>(fit));
        }
    }
}

TEST(ComputeAlignment, AlignmentPlacesTheAnchorPoints) {
    // The start button: its point at 87.5 % of its height lands at 87.5 % of the view's height.
    const Mat2D button = Renderer::computeAlignment(Fit::none, {0, 0.75}, AABB::fromValues(0, 0, 800, 600),
                                                    AABB::fromValues(100, 50, 300, 250));
    // Alignment runs from -1 to 1 around the centre: in the content y = 150 + 0.75 x 100 = 225,
    // and in the frame y = 300 + 0.75 x 300 = 525.
    EXPECT_EQ(button.mapXY(200, 225), wendo::Vec2D(400, 525));

    const AABB frame = AABB::fromValues(5, 5, 405, 305);
    const AABB content = AABB::fromValues(10, 20, 110, 70);
    // Contain scales by min(400 / 100, 300 / 50) = 4, and the top left corners still coincide even
    // though neither box starts at the origin.
    const Mat2D topLeft = Renderer::computeAlignment(Fit::contain, {-1, -1}, frame, content);
    EXPECT_EQ(topLeft.mapXY(10, 20), wendo::Vec2D(5, 5));
    const Mat2D bottomRight = Renderer::computeAlignment(Fit::none, {1, 1}, frame, content);
    EXPECT_EQ(bottomRight.mapXY(110, 70), wendo::Vec2D(405, 305));
}

// translate() and align() have no engine call of their own: both arrive as transform, with the
// offset in the last two floats.
TEST_F(RendererTest, ForwardsStateAndTransformsAsSixFloats) {
    auto renderer = Renderer::make();
    EXPECT_EQ(renderer.pointer(), 0xB0u);
    renderer.save();
    Mat2D m;
    // Thirds have no exact float form, so a change of precision or order on the way would show.
    for (int i = 0; i < 6; ++i) {
        m[i] = static_cast<float>(i + 1) / 3.0f;
    }
    renderer.transform(m);
    renderer.translate(0.1, -7);
    renderer.align(Fit::contain, Alignment::center(), AABB::fromValues(0, 0, 800, 600),
                   AABB::fromValues(0, 0, 400, 400));
    renderer.restore();
    EXPECT_THAT(
        fake().calls(),
        ElementsAre(Call{"boundRenderer", {}}, Call{"save", {}},
                    Call{"transform", {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 4.0f / 3.0f, 5.0f / 3.0f, 2.0f}},
                    Call{"transform", {1.0f, 0.0f, 0.0f, 1.0f, 0.1f, -7.0f}},
                    Call{"transform", {1.5f, 0.0f, 0.0f, 1.5f, 100.0f, 0.0f}}, Call{"restore", {}}));
}

// The native path is built lazily, so drawPath() must encode it before passing its handle. The
// paint's pending colour is sent before the draw for the same reason.
TEST_F(RendererTest, DrawPathEncodesThePathThenUpdatesThePaintThenDraws) {
    auto renderer = Renderer::make();
    auto path = Renderer::makePath();
    auto paint = Renderer::makePaint();
    path->moveTo(0, 0);
    path->lineTo(5, 5);
    paint->setColor(0xFF000000);
    fake().clearCalls();
    renderer.drawPath(*path, *paint);
    EXPECT_THAT(fake().callNames(),
                ElementsAre("appendCommands", "makeRenderPath", "updatePaint", "drawPath"));
    const auto& ffiPath = static_cast<FFIRenderPath&>(*path);
    const auto& ffiPaint = static_cast<FFIRenderPaint&>(*paint);
    // The path's handle is read after drawing because it was zero until then.
    EXPECT_EQ(fake().calls().back(), (Call{"drawPath", {ffiPath.pointer(), ffiPaint.handle()}}));
}

// An empty path does not suppress the draw: the call still goes out, with handle 0 for the path.
TEST_F(RendererTest, DrawingAPathThatNeverHadCommandsPassesNull) {
    auto renderer = Renderer::make();
    auto path = Renderer::makePath();
    auto paint = Renderer::makePaint();
    renderer.drawPath(*path, *paint);
    EXPECT_EQ(fake().calls().back(),
              (Call{"drawPath", {uint64_t{0}, static_cast<FFIRenderPaint&>(*paint).handle()}}));
}

} // namespace
} // namespace kestro::testing
