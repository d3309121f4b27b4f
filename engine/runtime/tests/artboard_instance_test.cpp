/*
 * Exercises one artboard instance through its node tree, frame origin, text, transform overrides
 * and playback, then reads the resulting node values back. Most cases start from the same small
 * rig, so the expected matrices can be worked out by hand. Where playback is involved, animations
 * go into the model before the instance is built from it, an AnimationInstance is bound to that
 * instance, and its advance leaves the nodes ready to read. Edits made through the setters show up
 * in the next read too, without an advance in between.
 */
#include "runtime/animation_instance.hpp"
#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"
#include "test_models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace orvo::runtime {
namespace {

using namespace orvo::testing;
using model::LoopMode;
using model::Property;

// Compares with a tolerance because the rig is rotated by a float approximation of half pi, whose
// cosine is close to 0 but not exactly 0. A failure names the matrix and the index of the value in
// xx, xy, yx, yy, tx, ty order.
void expectNear(const Mat2D& actual, const Mat2D& expected, const char* what) {
    const float a[6] = {actual.xx, actual.xy, actual.yx, actual.yy, actual.tx, actual.ty};
    const float e[6] = {expected.xx, expected.xy, expected.yx, expected.yy, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(a[i], e[i], 1e-4) << what << ", value " << i;
    }
}

// root (at 10, 20, rotated 90 degrees, scale 2) > arm (at 5, 0) > hand (at 1, 0); text "label".
model::Artboard rigArtboard() {
    model::Node root = group("root", -1, 10, 20);
    root.rotation = std::numbers::pi_v<float> / 2;
    root.scaleX = 2;
    root.scaleY = 2;
    root.opacity = 0.5f;
    model::Node arm = group("arm", 0, 5, 0);
    arm.opacity = 0.5f;
    model::Node hand = group("hand", 1, 1, 0);
    // The position in this list is the node index the tests and keyed properties use: root 0, arm
    // 1, hand 2, label 3. Parent indices refer to the same list, so inserting or reordering nodes
    // changes what every test addresses.
    model::Artboard a = artboard("rig", 200, 100, {root, arm, hand, textRun("label", "hello", 0)});
    // The origin is a fraction of the size: 0.5 x 200 and 1 x 100 put it at (100, 100), the bottom
    // centre of the frame.
    a.originX = 0.5f;
    a.originY = 1;
    return a;
}

// The instance is held by shared pointer because an AnimationInstance is constructed from one.
// Index 0 is the only artboard in the file built here.
std::shared_ptr<ArtboardInstance> instanceOf(model::Artboard artboard) {
    return std::make_shared<ArtboardInstance>(fileOf({std::move(artboard)}), 0);
}

TEST(ArtboardInstance, WorldTransformsOpacityAndVisibilityFollowTheTree) {
    model::Artboard a = rigArtboard();
    a.nodes[1].visible = false;
    auto instance = instanceOf(a);
    // root maps (x, y) to (10 - 2y, 20 + 2x); arm's origin is at root-local (5, 0).
    expectNear(instance->node(1).world, Mat2D{0, 2, -2, 0, 10, 30}, "arm");
    expectNear(instance->node(2).world, Mat2D{0, 2, -2, 0, 10, 32}, "hand");
    // 0.5 (root) x 0.5 (arm) x 1 (hand). Hiding the arm does not bring the opacity to 0;
    // visibility is tracked separately in `shown`.
    EXPECT_FLOAT_EQ(instance->node(2).worldOpacity, 0.25f);
    EXPECT_TRUE(instance->node(0).shown);
    EXPECT_FALSE(instance->node(1).shown);
    EXPECT_FALSE(instance->node(2).shown); // hidden with its ancestor
}

TEST(ArtboardInstance, BoundsAndDrawingSpaceFollowFrameOrigin) {
    auto instance = instanceOf(rigArtboard());
    const Bounds framed = instance->bounds();
    EXPECT_EQ(framed.minX, 0);
    EXPECT_EQ(framed.minY, 0);
    EXPECT_EQ(framed.maxX, 200);
    EXPECT_EQ(framed.maxY, 100);
    EXPECT_FALSE(instance->setFrameOrigin(true)); // unchanged
    // The setter reports whether the flag changed. With frame origin off, the artboard's own
    // origin becomes (0, 0), so the bounds start at -100 on both axes.
    EXPECT_TRUE(instance->setFrameOrigin(false));
    const Bounds shifted = instance->bounds();
    EXPECT_EQ(shifted.minX, -100);
    EXPECT_EQ(shifted.minY, -100);
    EXPECT_EQ(shifted.maxX, 100);
    EXPECT_EQ(shifted.maxY, 0);
    EXPECT_FALSE(instance->setFrameOrigin(false));
    // The root's position moves by the same (-100, -100) as the bounds, so content stays in place
    // relative to the frame.
    EXPECT_FLOAT_EQ(instance->componentWorld(0).tx, 10 - 100);
    EXPECT_FLOAT_EQ(instance->componentWorld(0).ty, 20 - 100);
}

TEST(ArtboardInstance, AnimatedFrameMovesTheBounds) {
    model::Artboard a = rigArtboard();
    a.animations.push_back(animation("grow", 1, LoopMode::oneShot,
                                     {keyed(-1, Property::artboardWidth, {key(0, 200), key(1, 400)}),
                                      keyed(-1, Property::artboardHeight, {key(0, 100), key(1, 50)})}));
    auto instance = instanceOf(a);
    instance->setFrameOrigin(false);
    AnimationInstance grow(instance, 0);
    // Halfway through, the width is 200 + 0.5 x 200 = 300 and the height 100 - 0.5 x 50 = 75. The
    // origin fractions apply to these animated sizes, giving a left edge of -0.5 x 300 = -150 and
    // a top edge of -75.
    grow.advance(0.5f);
    EXPECT_FLOAT_EQ(instance->width(), 300);
    EXPECT_FLOAT_EQ(instance->height(), 75);
    const Bounds b = instance->bounds();
    EXPECT_FLOAT_EQ(b.minX, -150);
    EXPECT_FLOAT_EQ(b.minY, -75);
    EXPECT_FLOAT_EQ(b.maxX, 150);
    EXPECT_FLOAT_EQ(b.maxY, 0);
    EXPECT_FLOAT_EQ(instance->componentWorld(0).tx, 10 - 150); // nodes follow the moved origin
}

TEST(ArtboardInstance, SetTextOnAPresentRunOnly) {
    auto instance = instanceOf(rigArtboard());
    const uint32_t version = instance->node(3).textVersion;
    EXPECT_TRUE(instance->setText("label", "BLAM!! x 3"));
    EXPECT_EQ(instance->node(3).text, "BLAM!! x 3");
    // Only a difference is required, not a particular step, so whoever caches the text can compare
    // versions for inequality.
    EXPECT_NE(instance->node(3).textVersion, version);
    EXPECT_FALSE(instance->setText("missing", "x"));
    EXPECT_FALSE(instance->setText("arm", "x"));                 // a component, but not a text run
    EXPECT_EQ(instance->model().nodes[3].textRun.text, "hello"); // the model never changes
}

TEST(ArtboardInstance, SetLocalFromWorldKeepsFollowingTheParent) {
    model::Artboard a = rigArtboard();
    a.animations.push_back(
        animation("slide", 1, LoopMode::oneShot, {keyed(0, Property::x, {key(0, 10), key(1, 50)})}));
    auto instance = instanceOf(a);
    const Mat2D target{1, 0, 0, 1, 40, 60};
    // The world target is converted to a local transform under the root as it stands now. The hand
    // keeps its local offset of 1, so it lands at x = 41.
    instance->setComponentLocalFromWorld(1, target);
    expectNear(instance->node(1).world, target, "arm right after");
    expectNear(instance->node(2).world, Mat2D{1, 0, 0, 1, 41, 60}, "hand follows");
    AnimationInstance slide(instance, 0);
    slide.advance(1); // root moves by +40 in x; the arm's local override moves with it
    expectNear(instance->node(1).world, Mat2D{1, 0, 0, 1, 80, 60}, "arm after the parent moved");
}

TEST(ArtboardInstance, SetWorldPinsTheNodeWhateverItsParentDoes) {
    model::Artboard a = rigArtboard();
    a.animations.push_back(
        animation("slide", 1, LoopMode::oneShot, {keyed(0, Property::x, {key(0, 10), key(1, 50)})}));
    auto instance = instanceOf(a);
    instance->setFrameOrigin(false);
    instance->setComponentWorld(1, Mat2D::identity());
    // The pinned value is read back unchanged although the frame origin is off: the (-100, -100)
    // shift is not added to it.
    expectNear(instance->componentWorld(1), Mat2D::identity(), "arm pinned at the origin");
    AnimationInstance slide(instance, 0);
    slide.advance(1);
    expectNear(instance->componentWorld(1), Mat2D::identity(), "arm still pinned");
    expectNear(instance->node(2).world, Mat2D::translation(1, 0), "hand follows the pinned arm");
}

TEST(ArtboardInstance, AnAnimationWritingTheTransformReleasesTheOverride) {
    model::Artboard a = rigArtboard();
    // The single key equals the rotation the arm already has. Writing the property is enough to
    // release the override, even when the value does not change.
    a.animations.push_back(animation("wave", 1, LoopMode::loop, {keyed(1, Property::rotation, {key(0, 0)})}));
    auto instance = instanceOf(a);
    instance->setComponentWorld(1, Mat2D::translation(7, 7));
    AnimationInstance wave(instance, 0);
    wave.advance(0.1f);
    expectNear(instance->node(1).world, Mat2D{0, 2, -2, 0, 10, 30}, "animated again");
    instance->setComponentWorld(1, Mat2D::translation(7, 7)); // set after the advance: kept for drawing
    expectNear(instance->node(1).world, Mat2D::translation(7, 7), "overridden until the next advance");
}

TEST(ArtboardInstance, SetLocalFromWorldUnderASingularParentIsIgnored) {
    model::Artboard a = rigArtboard();
    // A zero scale makes the root's matrix non-invertible, so no local transform under it could
    // produce the requested world one. The call then leaves both the matrix and the override mode
    // as they were.
    a.nodes[0].scaleX = 0;
    auto instance = instanceOf(a);
    const Mat2D before = instance->node(1).world;
    instance->setComponentLocalFromWorld(1, Mat2D::translation(3, 3));
    EXPECT_EQ(instance->node(1).world, before);
    EXPECT_EQ(instance->node(1).transformOverride, TransformOverride::none);
}

TEST(ArtboardInstance, InstancesOfOneArtboardShareNothingMutable) {
    model::Artboard a = rigArtboard();
    a.animations.push_back(
        animation("slide", 1, LoopMode::oneShot, {keyed(0, Property::x, {key(0, 10), key(1, 50)})}));
    auto file = fileOf({a});
    auto first = std::make_shared<ArtboardInstance>(file, 0);
    auto second = std::make_shared<ArtboardInstance>(file, 0);
    first->setText("label", "changed");
    first->setFrameOrigin(false);
    first->setComponentWorld(2, Mat2D::translation(1, 1));
    // A temporary is enough here, because the pose it writes stays in the artboard instance after
    // the playback object is gone.
    AnimationInstance(first, 0).advance(1);
    EXPECT_EQ(second->node(3).text, "hello");
    EXPECT_TRUE(second->frameOrigin());
    EXPECT_FLOAT_EQ(second->node(0).x, 10);
    expectNear(second->node(2).world, Mat2D{0, 2, -2, 0, 10, 32}, "second's hand");
}

TEST(ArtboardInstance, ChangeCountersMoveOnlyWhenTheirValuesChange) {
    model::Artboard a = artboard("shapes", 100, 100, {rectangle("box", -1, 10, 10, 0xFF000000)});
    a.animations.push_back(
        animation("pulse", 1, LoopMode::loop,
                  {keyed(0, Property::geometryWidth, {key(0, 10), key(1, 20)}),
                   keyed(0, Property::strokeThickness, {key(0, 2)}),
                   keyed(0, Property::fillColor, {colorKey(0, 0xFF000000), colorKey(1, 0xFFFFFFFF)})}));
    auto instance = instanceOf(a);
    AnimationInstance pulse(instance, 0);
    // Advancing by 0 still applies the keys at time 0. They match the model's values, so no
    // counter may move, which spares users of the counters needless rebuilds.
    pulse.advance(0); // same values as the model
    EXPECT_EQ(instance->node(0).geometryVersion, 0u);
    EXPECT_EQ(instance->node(0).paintVersion, 0u);
    pulse.advance(0.5f);
    EXPECT_FLOAT_EQ(instance->node(0).geometryWidth, 15);
    EXPECT_EQ(instance->node(0).geometryVersion, 1u);
    // The fill colour changes while the stroke thickness stays at 2, and the paint counter moves
    // by one. Width 15 moves only the geometry counter.
    EXPECT_EQ(instance->node(0).paintVersion, 1u);
    EXPECT_EQ(instance->node(0).textVersion, 0u);
}

TEST(ArtboardInstance, KeyedPropertiesWithoutATargetAreIgnored) {
    model::Artboard a = artboard("shapes", 100, 100, {rectangle("box", -1, 10, 10, 0xFF000000), group("g")});
    a.animations.push_back(
        animation("broken", 1, LoopMode::loop,
                  {keyed(0, Property::fillColor, {colorKey(0, 0xFFFFFFFF)}, 5),
                   keyed(9, Property::x, {key(0, 1)}), keyed(1, Property::textColor, {colorKey(0, 1)})}));
    auto instance = instanceOf(a);
    // Each of the three keys misses in its own way: a fill index of 5 the box does not have, a
    // node index of 9 among two nodes, and a text colour on a group. None gets a pose slot, so
    // playback has nothing to write.
    EXPECT_EQ(instance->pose().slotCount(), 0u);
    AnimationInstance(instance, 0).advance(0.5f);
    EXPECT_EQ(instance->node(0).fillColors[0], 0xFF000000u);
}

TEST(ArtboardInstance, NonFiniteTransformsAreIgnored) {
    auto instance = instanceOf(rigArtboard());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Mat2D before = instance->node(1).world;
    instance->setComponentWorld(1, Mat2D{1, 0, 0, 1, nan, 0});
    instance->setComponentLocalFromWorld(1, Mat2D{1, 0, 0, std::numeric_limits<float>::infinity(), 0, 0});
    instance->setRenderTransform(Mat2D{nan, 0, 0, 1, 0, 0});
    // One non-finite value rejects the whole matrix, whether it is NaN or infinity, and the
    // previous one stays in force.
    EXPECT_EQ(instance->node(1).world, before);
    EXPECT_EQ(instance->renderTransform(), Mat2D::identity());
}

TEST(ArtboardInstance, OvershootingOpacityIsClampedInTheWorldValue) {
    model::Artboard a = rigArtboard();
    a.animations.push_back(
        animation("pop", 1, LoopMode::oneShot, {keyed(0, Property::opacity, {key(0, 1.4f)})}));
    auto instance = instanceOf(a);
    AnimationInstance(instance, 0).advance(0);
    EXPECT_FLOAT_EQ(instance->node(0).opacity, 1.4f);
    EXPECT_FLOAT_EQ(instance->node(0).worldOpacity, 1);
    // The clamp comes before children inherit: the arm gets 1 x 0.5 = 0.5, not 1.4 x 0.5 = 0.7.
    // The local value keeps its overshoot.
    EXPECT_FLOAT_EQ(instance->node(1).worldOpacity, 0.5f);
}

} // namespace
} // namespace orvo::runtime
