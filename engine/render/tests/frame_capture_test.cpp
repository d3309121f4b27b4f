// Frame captures: a frame written by the renderer reads back into a display list that draws the same
// picture on any number of threads (and the scenes kept for the benchmark do too), and the reader
// refuses damaged bytes with the reason, never reading past them.

#include "render/record/frame_capture.hpp"
#include "render/record/renderer.hpp"
#include "test_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace orvo::render {
namespace {

using testing::TestCanvas;
using testing::rectangle;

// A closed shape mixing a cubic with a quadratic. The curves reach three quarters of the way to
// their control offsets at most, so it spans cx ± r and cy ± 0.75r. The quadratic already ends on
// the start point; the close makes a stroke join there instead of ending in two caps.
std::shared_ptr<const PathGeometry> blob(double cx, double cy, double r) {
    auto path = std::make_shared<PathGeometry>();
    path->moveTo(cx + r, cy);
    path->cubicTo(cx + r, cy + r, cx - r, cy + r, cx - r, cy);
    path->quadTo(cx, cy - 1.5 * r, cx + r, cy);
    path->close();
    return path;
}

PaintSnapshot solid(uint32_t argb, cairo_operator_t op = CAIRO_OPERATOR_OVER) {
    PaintSnapshot paint;
    paint.setColor(toRgba(argb));
    paint.op = op;
    return paint;
}

// A frame with every kind of command: fills and strokes, both gradients, blend modes, a rectangle
// clip and a shaped one inside it, text as outlines (its first draw) and as masks (held still).
void drawFrame(Renderer& renderer, TestCanvas& canvas) {
    // Laid out once and shared by every call, so repeated frames draw the very same layout object.
    static const std::shared_ptr<TextLayout> text = [] {
        auto layout = std::make_shared<TextLayout>();
        model::TextRun run;
        run.size = 30;
        FontLibrary::shared().layout(run, "SPLAT!", *layout);
        return layout;
    }();
    // The paints below get these patterns through get(), while the wrappers here keep ownership
    // until the function returns, which is after endFrame.
    CairoPattern linear(cairo_pattern_create_linear(0, 0, 200, 100));
    cairo_pattern_add_color_stop_rgba(linear.get(), 0, 1, 0.5, 0, 1);
    cairo_pattern_add_color_stop_rgba(linear.get(), 1, 0, 0.2, 0.8, 0.7);
    cairo_pattern_set_extend(linear.get(), CAIRO_EXTEND_PAD);
    CairoPattern radial(cairo_pattern_create_radial(150, 80, 0, 150, 80, 60));
    cairo_pattern_add_color_stop_rgba(radial.get(), 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(radial.get(), 1, 0.1, 0.3, 0.1, 1);
    cairo_pattern_set_extend(radial.get(), CAIRO_EXTEND_PAD);

    renderer.beginFrame(canvas.target(), true, 0xFF203040);
    renderer.draw(rectangle(0, 0, 240, 90), solid(0xFF808080));
    PaintSnapshot shaded = solid(0xFF000000);
    shaded.pattern = linear.get();
    renderer.draw(blob(60, 60, 50), shaded);
    shaded.pattern = radial.get();
    renderer.draw(blob(150, 80, 45), shaded);
    PaintSnapshot outline = solid(0xFF102010);
    outline.stroke = true;
    outline.thickness = 3;
    outline.join = CAIRO_LINE_JOIN_ROUND;
    outline.cap = CAIRO_LINE_CAP_ROUND;
    renderer.draw(blob(150, 80, 45), outline);
    renderer.draw(blob(100, 100, 30), solid(0x80C05050, CAIRO_OPERATOR_MULTIPLY));
    renderer.save();
    // The left edge at 20.5 falls in the middle of a pixel column, so this clip is not aligned to
    // whole pixels.
    renderer.clip(rectangle(20.5, 10, 180, 120));
    renderer.save();
    // Cairo's order is xx, yx, xy, yy, x0, y0, so this is a pure rotation (0.64 + 0.36 = 1) and a
    // shift. The blob's centre (0, 50) lands at (0 - 30 + 120, 40 + 20) = (90, 60).
    const cairo_matrix_t turned{0.8, 0.6, -0.6, 0.8, 120, 20};
    renderer.clip(blob(0, 50, 60), &turned);
    renderer.draw(rectangle(0, 0, 240, 160), solid(0xA0E0C020));
    // Drops the shaped clip alone: the text below is still cut by the rectangle.
    renderer.restore();
    // The draws land at (30, 120), (80, 130) and (130, 140). The steps are whole pixels, so one
    // mask can serve every draw that uses a mask.
    for (int i = 0; i < 3; ++i) {
        const cairo_matrix_t at{1, 0, 0, 1, 30.0 + i * 50, 120.0 + i * 10};
        renderer.drawText(text, solid(0xFFFFFFFF), &at);
    }
    renderer.restore();
    renderer.endFrame();
}

// The capture has to be requested before drawFrame begins the frame, and the bytes are complete
// once it has ended. The picture also lands in the canvas, where callers can compare a replay with
// it.
std::vector<uint8_t> captureFrame(TestCanvas& canvas) {
    RendererOptions options;
    options.threads = 2;
    Renderer renderer(options);
    std::vector<uint8_t> bytes;
    renderer.captureNextFrame(&bytes);
    drawFrame(renderer, canvas);
    return bytes;
}

// A refused capture fails the expectation here and comes back as null, so callers must test for
// null before using it.
std::unique_ptr<FrameCapture> read(const std::vector<uint8_t>& bytes) {
    auto capture = readCapture(bytes.data(), bytes.size());
    EXPECT_TRUE(capture.ok()) << capture.error();
    return capture ? std::move(capture).value() : nullptr;
}

// Each call starts from a zeroed buffer and a new rasterizer, so nothing carries over between
// thread counts. The surface's stride is in bytes, four to a pixel: 960 for a width of 240.
std::vector<uint32_t> replay(const FrameCapture& capture, unsigned threads) {
    std::vector<uint32_t> pixels(static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height));
    BandRasterizer rasterizer(threads);
    rasterizer.rasterize(capture.list,
                         Surface{pixels.data(), capture.width, capture.height, capture.width * 4},
                         RasterSettings{}, FontLibrary::shared().options());
    return pixels;
}

TEST(FrameCapture, ReplaysTheFramesPictureOnAnyNumberOfThreads) {
    TestCanvas canvas(240, 160);
    const std::vector<uint8_t> bytes = captureFrame(canvas);
    const std::unique_ptr<FrameCapture> capture = read(bytes);
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(capture->exact);
    EXPECT_EQ(capture->width, 240);
    EXPECT_EQ(capture->height, 160);
    EXPECT_EQ(capture->digest, pictureDigest(canvas.surface()));
    EXPECT_EQ(capture->patterns.size(), 2u);
    // The rectangle and the shaped clip nested in it; the text goes back to the rectangle's entry
    // and adds none.
    EXPECT_EQ(capture->list.clips().size(), 2u);
    // The text's first draw is its outlines; the two after it hold still and composite one mask.
    EXPECT_EQ(capture->masks.size(), 1u);
    for (const unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(replay(*capture, threads), canvas.pixels());
    }
    // Written again, the list read back gives the same bytes.
    std::vector<uint8_t> again =
        encodeCapture(capture->list, capture->width, capture->height, capture->digest);
    // Byte equality means that reading loses nothing the encoder writes, and that the encoder's
    // output does not depend on where the list came from.
    EXPECT_EQ(again, bytes);
}

// The benchmark's scenes are the level's densest frames: their replays match the game's pictures.
TEST(FrameCapture, KeptScenesReplayToTheGamesPicture) {
    const std::filesystem::path folder = WENDO_CAPTURE_SCENES;
    size_t scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".wcap") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        const std::unique_ptr<FrameCapture> capture = read(bytes);
        ASSERT_NE(capture, nullptr);
        EXPECT_TRUE(capture->exact);
        for (const unsigned threads : {1u, 3u}) {
            const std::vector<uint32_t> pixels = replay(*capture, threads);
            // The kept scenes carry no pixels, only the digest of the game's picture, so that is
            // what a replay is compared with. The const_cast is there because Surface takes a
            // mutable pixel pointer.
            EXPECT_EQ(pictureDigest(Surface{const_cast<uint32_t*>(pixels.data()), capture->width,
                                            capture->height, capture->width * 4}),
                      capture->digest)
                << threads << " threads";
        }
        ++scenes;
    }
    // Without this, a folder holding no captures would pass with nothing checked.
    EXPECT_GE(scenes, 2u);
}

// Every prefix of a capture is refused with the place it ends, and so is a byte past its end.
TEST(FrameCapture, RefusesCutAndLengthenedCaptures) {
    TestCanvas canvas(240, 160);
    const std::vector<uint8_t> bytes = captureFrame(canvas);
    // Starts with no bytes at all and stops one short of the whole, which is the one length that
    // must be accepted.
    for (size_t size = 0; size < bytes.size(); ++size) {
        ASSERT_FALSE(readCapture(bytes.data(), size).ok()) << "cut to " << size << " bytes";
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    const auto capture = readCapture(longer.data(), longer.size());
    ASSERT_FALSE(capture.ok());
    EXPECT_EQ(capture.error(), "bytes follow the last draw");
}

// Overwrites four bytes in place, low byte first. The caller must keep at + 4 within the vector,
// as nothing here checks it.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Copies the double's eight bytes in the host's own order, also without a bounds check.
void putDouble(std::vector<uint8_t>& bytes, size_t at, double value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Damaged fields of a capture of one path drawn once: each is refused with its reason.
TEST(FrameCapture, RefusesDamagedFields) {
    DisplayList list;
    const std::shared_ptr<const PathGeometry> path = rectangle(1, 1, 4, 4);
    DrawCommand command;
    cairo_matrix_init_identity(&command.matrix);
    // The command is given a bare pointer, so path has to stay alive until encodeCapture has run.
    command.path = path.get();
    command.paint = solid(0xFF00FF00);
    command.box = DeviceBox{0, 0, 6, 6};
    list.addDraw(command);
    // Nothing is rasterized here, so the digest is given as 0; the next line shows that the reader
    // accepts it.
    const std::vector<uint8_t> good = encodeCapture(list, 8, 8, 0);
    // The undamaged capture must read back, or the refusals below would prove nothing about the
    // damaged field.
    ASSERT_NE(read(good), nullptr);
    // Offsets: the header is 29 bytes, then the path count; the draw, 139 bytes, ends the capture.
    const size_t draw = good.size() - 139;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // Path fields sit at fixed offsets: path count at 29, the first path's command count at 33,
    // its first verb at 37 and first coordinate at 38. Fields of the draw are relative to its
    // start: kind at 0, six matrix doubles from 1, path index at 49, colour from 65, clip at 111,
    // box from 115 and flatness at 131. A change of format moves these offsets and the 139 with
    // them.
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, "not a frame capture"},
        {"version", [](auto& b) { put32(b, 4, 99); }, "a capture of version 99"},
        {"width", [](auto& b) { put32(b, 8, 0); }, "the target's size"},
        {"height", [](auto& b) { put32(b, 12, maxCaptureSide + 1); }, "the target's size"},
        {"flags", [](auto& b) { b[16] = 0x80; }, "unknown bits"},
        {"path count", [](auto& b) { put32(b, 29, 1000000); }, "the count of paths"},
        {"path verb", [](auto& b) { b[37] = 9; }, "verb (9) is unknown"},
        {"path of a close alone",
         [](auto& b) {
             // Cuts the path to one command and makes that a close. The bytes left over no longer
             // line up, but the path is refused before they matter.
             put32(b, 33, 1);
             b[37] = 3;
         },
         "draws nothing"},
        {"path point", [nan](auto& b) { putDouble(b, 38, nan); }, "path point is not finite"},
        {"path point far out", [](auto& b) { putDouble(b, 38, 1e8); }, "lies too far out"},
        {"draw matrix scale", [draw](auto& b) { putDouble(b, draw + 25, -3e231); }, "of moderate scale"},
        {"draw kind", [draw](auto& b) { b[draw] = 7; }, "draw's kind (7)"},
        {"draw matrix",
         [draw](auto& b) {
             // Zeroes xx and xy, so every point maps to the same x and the determinant is 0. The
             // scale case above instead writes yy, which stays finite and invertible but is far
             // too large.
             putDouble(b, draw + 1, 0);
             putDouble(b, draw + 17, 0);
         },
         "draw matrix is not finite, invertible and of moderate scale"},
        {"draw path", [draw](auto& b) { put32(b, draw + 49, 1); }, "draw path index (1) names no entry"},
        {"paint gradient", [draw](auto& b) { put32(b, draw + 61, 0); }, "names no gradient"},
        {"paint colour", [draw](auto& b) { putDouble(b, draw + 65, 2.0); }, "colour lies outside 0 to 1"},
        {"paint operator", [draw](auto& b) { b[draw + 97] = 200; }, "operator, style"},
        {"paint thickness", [draw, nan](auto& b) { putDouble(b, draw + 100, nan); }, "thickness"},
        {"draw clip", [draw](auto& b) { put32(b, draw + 111, 0); }, "draw's clip (0) names no clip"},
        {"draw box", [draw](auto& b) { put32(b, draw + 123, 9); }, "draw box lies outside the target"},
        {"flatness", [draw](auto& b) { putDouble(b, draw + 131, 1e-9); }, "flatness"},
    };
    // Each case damages its own copy, so faults never add up. The reason is searched for as a part
    // of the error, which may say more, such as which entry was at fault.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        const auto capture = readCapture(bytes.data(), bytes.size());
        ASSERT_FALSE(capture.ok()) << c.name;
        EXPECT_NE(capture.error().find(c.reason), std::string::npos) << c.name << ": " << capture.error();
    }
}

} // namespace
} // namespace orvo::render
