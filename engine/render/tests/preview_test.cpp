/*
 * Renders a small animated artboard to PNG files and reads them back to check the picture. One
 * builder makes the model every test renders: a red square, a number input that moves it and a
 * trigger that hides it. Each test sets preview options, renders to a path and compares the error
 * text, where an empty string means success. The picture tests then load the file and sample
 * single pixels, while the refusal test compares only the messages.
 */
#include "artboard_models.hpp"
#include "render/artboard/preview.hpp"
#include "result_text.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orvo::render {
namespace {

using wendo::testing::errorText;

using testing::rectNode;

// A 100 x 50 artboard with a red square that the number input "x" slides right (x = 1 moves it by
// 50 at any time past 0), and the trigger "hide" that hides it.
std::shared_ptr<const model::File> slidingSquare() {
    auto file = std::make_shared<model::File>();
    file->artboards.push_back(testing::instance(100, 50, {rectNode(0, 0, 50, 50, 0xFFFF0000)})->model());
    // A reference into the vector: adding another artboard after this would invalidate it.
    model::Artboard& a = file->artboards[0];
    a.name = "slide";
    const model::Animation move = testing::slideX(0, 50);
    model::KeyedProperty hidden;
    hidden.node = 0;
    hidden.property = model::Property::visible;
    // One held keyframe with its default value; the trigger test relies on that value hiding the
    // square.
    hidden.keyframes = {model::Keyframe{}};
    hidden.keyframes[0].interpolation = model::Interpolation::hold;
    model::Animation hide;
    hide.properties = {hidden};
    a.animations = {move, hide};
    model::StateMachine machine;
    machine.inputs.resize(2);
    machine.inputs[0].name = "x";
    machine.inputs[0].kind = model::InputKind::number;
    machine.inputs[1].name = "hide";
    machine.inputs[1].kind = model::InputKind::trigger;
    // States, animations and inputs refer to each other by index, so reordering a list below means
    // renumbering: state 0 leads to 1, and 1 leads to 2 once "hide" fires. The layer copies the
    // states, so they must be complete before it is filled.
    model::State entry, timeByX, hiding;
    entry.kind = model::StateKind::entry;
    entry.transitions.resize(1);
    entry.transitions[0].to = 1;
    timeByX.kind = model::StateKind::timeByNumber;
    timeByX.animation = 0;
    timeByX.input = 0;
    timeByX.transitions.resize(1);
    timeByX.transitions[0].to = 2;
    timeByX.transitions[0].conditions = {model::Condition{1, model::ConditionOp::equal, 0}};
    hiding.kind = model::StateKind::animation;
    hiding.animation = 1;
    model::Layer layer;
    layer.states = {entry, timeByX, hiding};
    machine.layers = {layer};
    a.stateMachines = {machine};
    return file;
}

// Owns the surface loaded from a PNG and releases it when it goes. Copying one would release the
// same surface twice.
struct Png {
    explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    uint32_t pixel(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride counts bytes, so the row is found on the byte pointer before the cast, and x
        // then steps in whole pixels.
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
    }
    cairo_surface_t* surface;
};

std::string outPath(const char* name) {
    return ::testing::TempDir() + name;
}

TEST(Preview, FitsTheArtboardAndAppliesInputs) {
    PreviewOptions options;
    options.width = 200; // contain: the 100 x 50 artboard is drawn 2x, rows 25..75
    options.height = 150;
    // The time is halfway through the first second, yet x = 1 must give the full shift of 50.
    options.time = 0.5f;
    options.inputs = {{"x", 1}};
    const std::string path = outPath("preview_input.png");
    ASSERT_EQ(errorText(renderPreview(slidingSquare(), options, path)), "");
    Png png(path);
    EXPECT_EQ(png.width(), 200);
    EXPECT_EQ(png.height(), 150);
    // At 2x the shifted square covers columns 100 to 199, so column 50 is empty and column 150 is
    // red.
    EXPECT_EQ(png.pixel(50, 75), 0u);           // moved away from the left half
    EXPECT_EQ(png.pixel(150, 75), 0xFFFF0000u); // into the right half
    EXPECT_EQ(png.pixel(150, 10), 0u);          // above the fitted frame
    std::remove(path.c_str());
}

TEST(Preview, SheetAndCheckerAndTriggers) {
    PreviewOptions options;
    options.width = 100;
    options.height = 50;
    options.sheet = 3;
    options.checker = true;
    const std::string path = outPath("preview_sheet.png");
    ASSERT_EQ(errorText(renderPreview(slidingSquare(), options, path)), "");
    {
        Png png(path);
        EXPECT_EQ(png.width(), 300);
        // Frames lie side by side, each 100 wide: frame 2 is sampled at columns 225 and 275. With
        // x unset the square stays in the left half, so the right half is opaque only through the
        // checker.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(png.pixel(frame * 100 + 25, 25), 0xFFFF0000u) << "frame " << frame;
            EXPECT_EQ(png.pixel(frame * 100 + 75, 25) >> 24, 0xFFu) << "checker, frame " << frame;
        }
    }
    options.sheet = 1;
    options.fires = {"hide"};
    options.time = 0.1f;
    ASSERT_EQ(errorText(renderPreview(slidingSquare(), options, path)), "");
    Png hidden(path);
    // The checker is still on, so the pixel is not transparent; the test asks only that it is no
    // longer red.
    EXPECT_NE(hidden.pixel(25, 25), 0xFFFF0000u);
    std::remove(path.c_str());
}

TEST(Preview, RefusesWhatItCannotDo) {
    struct Case {
        const char* what;
        PreviewOptions options;
        std::string error;
    };
    // Each case changes one option from the defaults, so only that option can cause the refusal.
    PreviewOptions unknownArtboard;
    unknownArtboard.artboard = "nope";
    PreviewOptions unknownInput;
    unknownInput.inputs = {{"speed", 1}};
    PreviewOptions unknownTrigger;
    // "x" exists but is a number input, so it cannot be fired.
    unknownTrigger.fires = {"x"};
    PreviewOptions tooBig;
    tooBig.width = 9000;
    PreviewOptions badSheet;
    badSheet.sheet = 0;
    PreviewOptions badTime;
    badTime.time = -1;
    const Case cases[] = {
        {"artboard", unknownArtboard, "no artboard named \"nope\""},
        {"input", unknownInput, "no number or boolean input named \"speed\""},
        {"trigger", unknownTrigger, "no trigger named \"x\""},
        {"size", tooBig, "the size must be between 1 and 8192 pixels a side"},
        {"sheet", badSheet, "a sheet has 1 to 64 frames"},
        {"time", badTime, "the time must be a number of seconds, 0 or more"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText(renderPreview(slidingSquare(), c.options, outPath("refused.png"))), c.error)
            << c.what;
    }
    // Default options pass the checks, so this failure comes from writing the file, and the
    // message ends in cairo's own status text.
    EXPECT_EQ(errorText(renderPreview(slidingSquare(), PreviewOptions{}, "/no/such/folder/x.png")),
              "cannot write /no/such/folder/x.png: error while writing to output stream");
}

} // namespace
} // namespace orvo::render
