/*
 * Follows pointer input from a scripted backend event to the callbacks of a Listener widget. Each
 * test attaches a tree with one or two listeners, queues events in window coordinates, runs the
 * app past the last of them and compares what the callbacks recorded. Together the tests pin down
 * which events are dropped, how contacts are numbered, and that positions and deltas are local to
 * the listener. The recording vectors are declared before the app, so they outlive it and can
 * still take events sent while the tree is torn down.
 */
#include "test_support.hpp"

#include "toolkit/headless/headless_app.hpp"
#include "param_name.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace toolkit {
namespace {

using headless::ScriptedPointer;
using K = PointerDeviceKind;
using P = PointerPhase;

// The parts of a PointerEvent that the tests compare, copied out so that a whole sequence can be
// checked with one ==.
struct Seen {
    P phase;
    int64_t pointer;
    K kind;
    Offset local;
    Offset delta;
};

// gtest uses this to print a failed comparison; the enums are shown as their numbers.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "phase " << int(s.phase) << " pointer " << s.pointer << " kind " << int(s.kind) << " local ("
              << s.local.dx << ", " << s.local.dy << ") delta (" << s.delta.dx << ", " << s.delta.dy << ")";
}
// Compares doubles exactly, so the positions in these tests have to come through without rounding.
bool operator==(const Seen& a, const Seen& b) {
    return a.phase == b.phase && a.pointer == b.pointer && a.kind == b.kind && a.local == b.local &&
           a.delta == b.delta;
}

// Uses one lambda for all four callbacks, so events land in out in the order they arrive, whatever
// their phase. It keeps a bare pointer: out must outlive the listener.
PointerCallbacks recorder(std::vector<Seen>* out) {
    auto record = [out](const PointerEvent& e) {
        out->push_back({e.phase, e.pointer, e.kind, e.localPosition, e.localDelta});
    };
    return PointerCallbacks{record, record, record, record};
}

// The parameter is the device pixel ratio.
class PointerMapping : public ::testing::TestWithParam<double> {};

// A listener inset by (10, 20) in the window: local positions are relative to it, in logical pixels,
// whatever the pixel ratio. Hover moves are not reported; each contact gets its own pointer id.
TEST_P(PointerMapping, MouseAndTouchArriveInLogicalPixelsWithDeltas) {
    headless::HeadlessConfig config;
    config.logicalSize = Size{400, 300};
    config.devicePixelRatio = GetParam();
    std::vector<std::string> log;
    std::vector<Seen> seen;
    headless::HeadlessApp app(config);
    app.attach(std::make_shared<Page>(std::make_shared<testing::Inset>(
        Offset{10, 20}, std::make_shared<Listener>(HitTestBehavior::opaque, recorder(&seen),
                                                   std::make_shared<testing::LeafWidget>(&log, -1)))));
    // The inset turns window (110, 220) into local (100, 200). The mouse is released at (150,
    // 230), 10 to the right of its last move, and the up carries that step as its delta. Ids
    // follow the order of the downs and not the device numbers: the mouse contact is 1, and
    // fingers 3 and 4 become 2 and 3. Each finger's delta is measured from its own last position.
    app.addPointers({
        {0.10, P::move, {110, 220}, K::mouse, 0}, // hover: dropped
        {0.20, P::down, {110, 220}, K::mouse, 0},
        {0.30, P::move, {140, 230}, K::mouse, 0},
        {0.40, P::up, {150, 230}, K::mouse, 0},
        {0.50, P::move, {160, 240}, K::mouse, 0}, // hover again
        {0.60, P::down, {20, 30}, K::touch, 3},
        {0.60, P::down, {50, 60}, K::touch, 4},
        {0.70, P::move, {55, 60}, K::touch, 4},
        {0.80, P::up, {20, 30}, K::touch, 3},
        {0.80, P::up, {55, 61}, K::touch, 4},
        {0.90, P::down, {5, 5}, K::mouse, 0}, // outside the listener
        {0.95, P::up, {5, 5}, K::mouse, 0},
    });
    app.runUntil(1.0);
    const std::vector<Seen> expected = {
        {P::down, 1, K::mouse, {100, 200}, {0, 0}}, {P::move, 1, K::mouse, {130, 210}, {30, 10}},
        {P::up, 1, K::mouse, {140, 210}, {10, 0}},  {P::down, 2, K::touch, {10, 10}, {0, 0}},
        {P::down, 3, K::touch, {40, 40}, {0, 0}},   {P::move, 3, K::touch, {45, 40}, {5, 0}},
        {P::up, 2, K::touch, {10, 10}, {0, 0}},     {P::up, 3, K::touch, {45, 41}, {0, 1}},
    };
    EXPECT_EQ(seen, expected);
}

// gtest allows letters, digits and underscores in test names, so the printed ratio goes through
// paramName first.
INSTANTIATE_TEST_SUITE_P(PixelRatio, PointerMapping, ::testing::Values(1.0, 2.0), [](const auto& testCase) {
    return "ratio" + wendo::testing::paramName(::testing::PrintToString(testCase.param));
});

TEST(Pointer, DeferToChildListenerMissesWhatItsChildDoesNotClaim) {
    std::vector<std::string> log;
    std::vector<Seen> opaque;
    std::vector<Seen> deferring;
    headless::HeadlessApp app;
    // The outer listener is opaque; the inner one defers to a leaf that claims no hits.
    app.attach(std::make_shared<Listener>(
        HitTestBehavior::opaque, recorder(&opaque),
        std::make_shared<Listener>(HitTestBehavior::deferToChild, recorder(&deferring),
                                   std::make_shared<testing::LeafWidget>(&log, -1))));
    app.addPointer({0.1, P::down, {5, 5}, K::mouse, 0});
    app.addPointer({0.2, P::up, {5, 5}, K::mouse, 0});
    app.runUntil(0.5);
    // The down and the up; the same two events must not reach the inner listener.
    EXPECT_EQ(opaque.size(), 2u);
    EXPECT_TRUE(deferring.empty());
}

// The up at 0.1 s has no contact to end and is dropped. The second down, at (3, 3), neither starts
// a new contact nor moves the open one, so the cancel still comes at (2, 2) with no delta.
TEST(Pointer, RepeatedDownsAndStrayUpsAreDroppedAndTeardownCancels) {
    std::vector<std::string> log;
    std::vector<Seen> seen;
    headless::HeadlessApp app;
    app.attach(std::make_shared<Listener>(HitTestBehavior::opaque, recorder(&seen),
                                          std::make_shared<testing::LeafWidget>(&log, -1)));
    app.addPointers({
        {0.1, P::up, {1, 1}, K::mouse, 0},
        {0.2, P::down, {2, 2}, K::mouse, 0},
        {0.3, P::down, {3, 3}, K::mouse, 0},
    });
    app.runUntil(0.5);
    // The mouse is still down here; removing the tree has to end the open contact with a cancel.
    app.binding().detachRootWidget();
    const std::vector<Seen> expected = {
        {P::down, 1, K::mouse, {2, 2}, {0, 0}},
        {P::cancel, 1, K::mouse, {2, 2}, {0, 0}},
    };
    EXPECT_EQ(seen, expected);
}

// Positions from a backend are clamped to a finite range far outside the window before anything
// computes with them.
TEST(Pointer, AbsurdPositionsArriveClampedAndFinite) {
    std::vector<std::string> log;
    std::vector<Seen> seen;
    headless::HeadlessApp app;
    app.attach(std::make_shared<Listener>(HitTestBehavior::opaque, recorder(&seen),
                                          std::make_shared<testing::LeafWidget>(&log, -1)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    app.addPointers({
        {0.1, P::down, {2, 2}, K::mouse, 0},
        {0.2, P::move, {1e300, -1e300}, K::mouse, 0},
        {0.3, P::up, {nan, inf}, K::mouse, 0},
    });
    app.runUntil(0.5);
    // Coordinates are limited to plus or minus 1e6, infinity included, and NaN becomes 0. Deltas
    // are taken between clamped positions: from (1e6, -1e6) to (0, 1e6) is (-1e6, 2e6). The
    // contact goes on reporting to the listener it began on, even this far outside.
    const std::vector<Seen> expected = {
        {P::down, 1, K::mouse, {2, 2}, {0, 0}},
        {P::move, 1, K::mouse, {1e6, -1e6}, {1e6 - 2, -1e6 - 2}},
        {P::up, 1, K::mouse, {0, 1e6}, {-1e6, 2e6}},
    };
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace toolkit
