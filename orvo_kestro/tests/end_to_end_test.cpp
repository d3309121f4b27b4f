// The bindings on the real engine and the headless toolkit, wired as the executable wires them: the
// engine's symbol table installed, the host texture channel registered. A painter draws a path and an
// artboard (directly and through a batch); the captured PNG shows them where the alignment puts them.

#include "orvo_kestro.hpp"

#include "api/symbol_table.hpp" // the one engine header under orvo_kestro/: this test wires the engine

#include "toolkit/binding.hpp"
#include "toolkit/headless/headless_app.hpp"
#include "toolkit/texture_channel.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestro {
namespace {

using wendo::AABB;
using wendo::Mat2D;

constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t blue = 0xFF0000FF;
constexpr uint32_t green = 0xFF00FF00;
constexpr uint32_t background = 0xFFD5B2BE;

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A decoded PNG as 0xAARRGGBB pixels.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(double x, double y) const {
        return pixels[static_cast<size_t>(static_cast<int>(y)) * static_cast<size_t>(width) +
                      static_cast<size_t>(static_cast<int>(x))];
    }
};

Image readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return out;
    }
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        out.pixels.push_back(uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 |
                             uint32_t{bytes[i + 2]} << 8 | bytes[i + 3]);
    }
    return out;
}

// Draws the artboard fitted into the frame, a second instance through the batch call, and a green
// square made with a path and a paint.
class ProbePainter : public RenderTexturePainter {
public:
    explicit ProbePainter(std::span<const uint8_t> bytes) : file(decodeFFIOrvoFile(bytes)) {
        if (file == nullptr) {
            return;
        }
        artboard = file->artboard("probe");
        batched = file->artboard("probe");
        batchedMachine = batched->defaultStateMachine();
        artboard->setFrameOrigin(false);
        batched->setFrameOrigin(false);
        // 50 x 25 pixels at (200, 205).
        Mat2D place = Mat2D::fromTranslate(200, 205);
        Mat2D::multiply(place, place, Mat2D::fromScale(0.5, 0.5));
        batched->setRenderTransform(place);
        square = Renderer::makePath();
        square->moveTo(10, 10);
        square->lineTo(50, 10);
        square->lineTo(50, 50);
        square->lineTo(10, 50);
        square->close();
        fill = Renderer::makePaint();
        fill->setColor(green);
    }
    ~ProbePainter() override {
        if (file == nullptr) {
            return;
        }
        square->dispose();
        fill->dispose();
        batchedMachine->dispose();
        batched->dispose();
        artboard->dispose();
        file->dispose();
    }

    bool paint(toolkit::Size size, double elapsedSeconds) override {
        lastSize = size;
        ++frames;
        auto renderer = Renderer::make();
        frame = AABB::fromValues(0, 0, size.width, size.height);
        content = artboard->bounds();
        renderer.save();
        renderer.align(Fit::contain, Alignment::center(), frame, content);
        artboard->draw(renderer);
        renderer.restore();
        StateMachine* machines[] = {batchedMachine.get()};
        batchAdvanceAndRenderFFI(machines, elapsedSeconds, renderer);
        renderer.drawPath(*square, *fill);
        return true;
    }

    std::unique_ptr<File> file;
    std::unique_ptr<Artboard> artboard;
    std::unique_ptr<Artboard> batched;
    std::unique_ptr<StateMachine> batchedMachine;
    std::unique_ptr<RenderPath> square;
    std::unique_ptr<RenderPaint> fill;
    toolkit::Size lastSize;
    AABB frame;
    AABB content;
    int frames = 0;
};

TEST(EndToEnd, PainterDrawsPathAndArtboardWhereTheAlignmentSays) {
    size_t count = 0;
    const orvo::api::Symbol* table = orvo::api::symbolTable(&count);
    native::installSymbolTableCopy(table, count);

    toolkit::headless::HeadlessConfig config;
    config.logicalSize = {160, 120};
    config.devicePixelRatio = 2;
    toolkit::headless::HeadlessApp app(config);
    toolkit::registerTextureChannel(app.binding().messenger());

    const std::vector<uint8_t> bytes = readFile(std::filesystem::path(KESTRO_FIXTURE_DIR) / "probe.orvo");
    ASSERT_FALSE(bytes.empty()) << "fixture probe.orvo missing";
    ProbePainter painter(bytes);
    ASSERT_NE(painter.file, nullptr) << "the engine refused probe.orvo";
    ASSERT_NE(painter.artboard, nullptr);
    ASSERT_NE(painter.batchedMachine, nullptr);

    auto texture = Kestro::instance().makeRenderTexture();
    app.attach(texture->widget(painter));
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "kestro_end_to_end.png";
    app.captureAfterFrame(5, png);
    app.runFrames(6);
    EXPECT_TRUE(app.captureErrors().empty()) << app.captureErrors().front();
    EXPECT_GE(painter.frames, 5);
    EXPECT_EQ(painter.lastSize, (toolkit::Size{320, 240}));
    EXPECT_EQ(texture->width(), 320);
    EXPECT_NE(texture->textureId(), -1);

    const Image image = readPng(png);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);

    // The artboard fitted into the whole frame: the centre of each half, and just outside its edges.
    const Mat2D fit =
        Renderer::computeAlignment(Fit::contain, Alignment::center(), painter.frame, painter.content);
    const wendo::Vec2D leftCentre = fit.mapXY(25, 25);
    const wendo::Vec2D rightCentre = fit.mapXY(75, 25);
    const wendo::Vec2D top = fit.mapXY(25, 0);
    const wendo::Vec2D bottom = fit.mapXY(75, 50);
    EXPECT_EQ(image.at(leftCentre.x, leftCentre.y), red);
    EXPECT_EQ(image.at(rightCentre.x, rightCentre.y), blue);
    EXPECT_EQ(image.at(top.x, top.y + 3), red);
    EXPECT_EQ(image.at(top.x, top.y - 3), background);
    EXPECT_EQ(image.at(bottom.x, bottom.y - 3), blue);
    EXPECT_EQ(image.at(bottom.x, bottom.y + 3), background);

    // The batched instance under its render transform.
    EXPECT_EQ(image.at(212, 217), red);
    EXPECT_EQ(image.at(237, 217), blue);
    EXPECT_EQ(image.at(260, 217), background);

    // The path with its paint, over everything else.
    EXPECT_EQ(image.at(30, 30), green);
    EXPECT_EQ(image.at(5, 30), background);
    EXPECT_EQ(image.at(300, 20), background);

    app.binding().detachRootWidget();
}

} // namespace
} // namespace kestro
