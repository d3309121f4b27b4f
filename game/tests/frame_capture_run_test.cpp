// End to end: wendo-headless captures seeded level frames (`--capture`) next to their screenshots
// (`--shot`), and each capture, read back and drawn again by the raster core on one thread and on
// several, gives exactly the screenshot's pixels.

#include "render/raster/raster.hpp"
#include "render/record/frame_capture.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace render = orvo::render;

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, straight alpha
};

// A file that cannot be opened gives a 0 by 0 image. One that fails while decoding keeps its width
// and height but loses its pixels, so callers must check the pixel count as well as the size.
Image readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return out;
    }
    // On a little-endian machine the bytes B, G, R, A read back as one 0xAARRGGBB word, the layout
    // the replay is compared in.
    image.format = PNG_FORMAT_BGRA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(static_cast<size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        out.pixels.clear();
    }
    return out;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the program's exit code through the shell, or -1 when the shell could not be run or did
// not exit normally. Both output streams are discarded, so a failing test shows only the code.
int run(const std::string& arguments) {
    const std::string command = std::string(WENDO_HEADLESS) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FrameCaptureRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        _dir = fs::temp_directory_path() / ("wendo_capture_" + std::to_string(::getpid()));
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }
    fs::path _dir;
};

// Seed 5, the hero walking down the road into the first zombies, firing: frames with characters,
// shots, kill words (masks and outlines), shadows and the parallax layers.
TEST_F(FrameCaptureRun, CapturesReplayToTheScreenshotsPixels) {
    {
        // The inner block closes the stream, so the script is flushed to disk before the program
        // reads it.
        std::ofstream script(_dir / "walk.txt");
        script << "2.0 down 320 300\n2.1 up\n5.0 down 320 150\n5.1 move 320 350\n";
    }
    const double seconds[] = {6.1, 6.6};
    std::string arguments = "--size 640x360 --seed 5 --seconds 6.7 --script " + (_dir / "walk.txt").string();
    for (double s : seconds) {
        // Tenths of a second name the files, 6.1 giving "61" and 6.6 giving "66". The checking
        // loop below must build the name the same way to find them.
        const std::string name = std::to_string(static_cast<int>(s * 10));
        arguments += " --capture " + std::to_string(s) + ":" + (_dir / (name + ".wcap")).string();
        arguments += " --shot " + std::to_string(s) + ":" + (_dir / (name + ".png")).string();
    }
    ASSERT_EQ(run(arguments), 0) << arguments;
    for (double s : seconds) {
        const std::string name = std::to_string(static_cast<int>(s * 10));
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readBytes(_dir / (name + ".wcap"));
        auto read = render::readCapture(bytes.data(), bytes.size());
        ASSERT_TRUE(read.ok()) << read.error();
        const std::unique_ptr<render::FrameCapture> capture = std::move(read).value();
        EXPECT_TRUE(capture->exact);
        // Guards against a nearly empty frame, which would replay correctly yet prove little.
        EXPECT_GT(capture->list.draws().size(), 100u);
        const Image shot = readPng(_dir / (name + ".png"));
        ASSERT_EQ(shot.width, static_cast<uint32_t>(capture->width));
        ASSERT_EQ(shot.height, static_cast<uint32_t>(capture->height));
        // Catches a screenshot that failed to decode, and keeps the indexing of both pixel arrays
        // below in range.
        ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(shot.width) * shot.height);
        for (const unsigned threads : {1u, 4u}) {
            std::vector<uint32_t> pixels(shot.pixels.size());
            render::BandRasterizer rasterizer(threads);
            // The last field is the row length in bytes, four per pixel: 2560 for a width of 640.
            const render::Surface target{pixels.data(), capture->width, capture->height, capture->width * 4};
            rasterizer.rasterize(capture->list, target, render::RasterSettings{},
                                 render::FontLibrary::shared().options());
            EXPECT_EQ(render::pictureDigest(target), capture->digest) << threads << " threads";
            // The level's frames are opaque, so the screenshot's straight pixels are the replay's.
            size_t differing = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                // Adds one at most for each pixel. A pixel that is not opaque counts even when
                // both sides agree.
                differing += (pixels[i] >> 24) != 0xFF || pixels[i] != shot.pixels[i];
            }
            EXPECT_EQ(differing, 0u) << threads << " threads";
        }
    }
}

// Exit code 2 stands for refused arguments, 1 for a run that could not deliver its capture.
TEST_F(FrameCaptureRun, RefusesBadCaptureAndThreadArguments) {
    EXPECT_EQ(run("--seconds 1 --capture nonsense"), 2);
    // The capture time lies past the end of the one-second run.
    EXPECT_EQ(run("--seconds 1 --capture 2:" + (_dir / "late.wcap").string()), 2);
    EXPECT_EQ(run("--seconds 1 --threads 0"), 2);
    EXPECT_EQ(run("--seconds 1 --threads 257"), 2);
    EXPECT_EQ(run("--seconds 1 --threads two"), 2);
    EXPECT_EQ(run("--seconds 0.5 --threads 1 --capture 0.2:" + (_dir / "menu.wcap").string()), 0);
    EXPECT_TRUE(fs::exists(_dir / "menu.wcap"));
    // The arguments are valid here, but the folder "missing" was not created by the test, hence 1
    // and not 2.
    EXPECT_EQ(run("--seconds 0.5 --capture 0.2:" + (_dir / "missing" / "menu.wcap").string()), 1);
}

} // namespace
