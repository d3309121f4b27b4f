/*
 * Checks how a paint gathers changes and sends them to the engine in one packed update. Setters
 * compare with the held value and mark changed fields in a dirty mask; update or nativePaint then
 * sends the mask and the bytes of just those fields, and clears it. The byte layout follows a
 * fixed field order, which the engine needs to read the buffer.
 */
#include "fake_engine_test.hpp"
#include "src/orvo_renderer_ffi.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RenderPaintTest = FakeEngineTest;

// Gives a number the uint64_t type that Arg holds, which a plain int literal would not select by
// itself.
uint64_t u(uint64_t v) {
    return v;
}

TEST_F(RenderPaintTest, NewPaintHasDocumentedDefaultsAndNothingDirty) {
    FFIRenderPaint paint;
    EXPECT_THAT(fake().callNames(), ElementsAre("makeRenderPaint"));
    EXPECT_EQ(paint.color(), 0x000000FFu);
    EXPECT_EQ(paint.style(), PaintStyle::fill);
    EXPECT_EQ(paint.thickness(), 1.0);
    EXPECT_EQ(paint.cap(), StrokeCap::butt);
    EXPECT_EQ(paint.join(), StrokeJoin::bevel);
    EXPECT_EQ(paint.blendMode(), BlendMode::srcOver);
    EXPECT_EQ(paint.dirty(), 0);
}

// Stroke, 0xFF53FD00, 15, round, colour dodge: the same packed update whatever the setter order.
TEST_F(RenderPaintTest, PacksChangedFieldsInFieldOrderWhateverTheSetterOrder) {
    const std::vector<std::function<void(RenderPaint&)>> setters = {
        [](RenderPaint& p) { p.setStyle(PaintStyle::stroke); },
        [](RenderPaint& p) { p.setColor(0xFF53FD00); },
        [](RenderPaint& p) { p.setThickness(15); },
        [](RenderPaint& p) { p.setCap(StrokeCap::round); },
        [](RenderPaint& p) { p.setBlendMode(BlendMode::colorDodge); },
    };
    // Mask 0x37 is 0x01, 0x02, 0x04, 0x10 and 0x20 together. The 14 bytes are style 0, colour
    // FF53FD00 with its low byte first, 15.0f (0x41700000), cap 1 and blend mode 0x12 as four
    // bytes.
    const std::vector<uint8_t> expected{0x00, 0x00, 0xFD, 0x53, 0xFF, 0x00, 0x00,
                                        0x70, 0x41, 0x01, 0x12, 0x00, 0x00, 0x00};
    std::vector<int> order{0, 1, 2, 3, 4};
    // The order starts sorted, so next_permutation visits all 120 orders before it returns false.
    do {
        // Forgets the previous round's calls, as the check below expects exactly one update.
        fake().install();
        FFIRenderPaint paint;
        for (int i : order) {
            setters[i](paint);
        }
        const uint64_t handle = paint.nativePaint();
        EXPECT_THAT(fake().callsNamed("updatePaint"),
                    ElementsAre(Call{"updatePaint", {handle, u(0x37), u(0)}, expected}))
            << "setter order " << ::testing::PrintToString(order);
        EXPECT_EQ(paint.dirty(), 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

// One change to a new paint, with the mask and the packed bytes it must produce.
struct FieldCase {
    const char* name;
    std::function<void(RenderPaint&)> change;
    uint8_t dirty;
    std::vector<uint8_t> bytes;
};

TEST_F(RenderPaintTest, EachFieldAlone) {
    const std::vector<FieldCase> cases = {
        {"fill after stroke",
         [](RenderPaint& p) {
             // Fill is already the default, so setting it alone would mark nothing. Going through
             // stroke marks the field, and only the final value, 1, is sent.
             p.setStyle(PaintStyle::stroke);
             p.setStyle(PaintStyle::fill);
         },
         0x01,
         {1}},
        {"colour", [](RenderPaint& p) { p.setColor(0x12345678); }, 0x02, {0x78, 0x56, 0x34, 0x12}},
        {"thickness", [](RenderPaint& p) { p.setThickness(2.5); }, 0x04, bytesOf(2.5f)},
        {"thickness narrowed", [](RenderPaint& p) { p.setThickness(0.1); }, 0x04, bytesOf(0.1f)},
        {"cap", [](RenderPaint& p) { p.setCap(StrokeCap::round); }, 0x10, {1}},
        {"multiply", [](RenderPaint& p) { p.setBlendMode(BlendMode::multiply); }, 0x20, {24, 0, 0, 0}},
        {"style and blend mode",
         [](RenderPaint& p) {
             // Set in reverse of the packed order: the style byte must still come first, and the
             // mask is 0x01 plus 0x20.
             p.setBlendMode(BlendMode::multiply);
             p.setStyle(PaintStyle::stroke);
         },
         0x21,
         {0, 24, 0, 0, 0}},
    };
    for (const FieldCase& c : cases) {
        fake().install();
        FFIRenderPaint paint;
        c.change(paint);
        paint.update();
        EXPECT_THAT(fake().callsNamed("updatePaint"),
                    ElementsAre(Call{"updatePaint", {paint.handle(), u(c.dirty), u(0)}, c.bytes}))
            << c.name;
    }
}

TEST_F(RenderPaintTest, SettingTheHeldValueChangesNothing) {
    FFIRenderPaint paint;
    paint.setColor(0x000000FF);
    paint.setStyle(PaintStyle::fill);
    paint.setThickness(1.0);
    paint.setCap(StrokeCap::butt);
    paint.setBlendMode(BlendMode::srcOver);
    EXPECT_EQ(paint.dirty(), 0);
    paint.nativePaint();
    EXPECT_THAT(fake().callsNamed("updatePaint"), IsEmpty());

    // Changed and changed back still counts as a change: the engine may hold either.
    paint.setColor(0xFF000000);
    paint.nativePaint();
    // The last update left this colour as the held value, so it marks nothing and the next
    // nativePaint sends nothing.
    paint.setColor(0xFF000000);
    EXPECT_EQ(paint.dirty(), 0);
    paint.nativePaint();
    EXPECT_EQ(fake().callsNamed("updatePaint").size(), 1u);
}

TEST_F(RenderPaintTest, NotANumberThicknessAlwaysCountsAsAChange) {
    FFIRenderPaint paint;
    paint.setThickness(NAN);
    EXPECT_EQ(paint.dirty(), 0x04);
    paint.update();
    // NaN never equals itself, so comparing with the held value reports a change even right after
    // an update.
    paint.setThickness(NAN);
    EXPECT_EQ(paint.dirty(), 0x04);
}

TEST_F(RenderPaintTest, DisposeReleasesExactlyOnce) {
    {
        FFIRenderPaint paint;
        const uint64_t handle = paint.handle();
        paint.dispose();
        paint.dispose();
        EXPECT_EQ(fake().callsNamed("deleteRenderPaint"),
                  (std::vector<Call>{{"deleteRenderPaint", {handle}}}));
    }
    { auto held = Renderer::makePaint(); }
    // One release from the block above, whose destructor adds none after dispose, and one from the
    // paint dropped while still held.
    EXPECT_EQ(fake().callsNamed("deleteRenderPaint").size(), 2u);
    EXPECT_EQ(fake().liveCount(), 0u);
}

} // namespace
} // namespace kestro::testing
