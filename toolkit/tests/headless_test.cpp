/*
 * Drives the toolkit with no window and checks what a scripted run produces. The script parsers
 * are tested as plain functions from text to values or to an exact error message. The other tests
 * build a HeadlessApp, queue input, captures or frame callbacks on it, and then step its virtual
 * clock with runFrames, which runs 60 frames per second by default. Set-up therefore has to come
 * before the frames that should show its effect. Listeners and callbacks record into locals of the
 * test, and those records are compared afterwards.
 */
#include "test_support.hpp"

#include "result_text.hpp"
#include "texture_registry.hpp"
#include "toolkit/headless/headless_app.hpp"
#include "toolkit/headless/png_writer.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

namespace toolkit {
namespace {

using wendo::testing::errorText;

namespace fs = std::filesystem;
using headless::HeadlessApp;
using headless::ScriptedPointer;

#define EXPECTED_FIELDS                                                                                      \
    "expected \"TIME PHASE X Y [mouse|touch [DEVICE]]\" (X Y may be left out for up and cancel)"

// Comments, blank lines and trailing comments are skipped, and a line without a device means mouse
// 0. The second half feeds one bad line at a time and checks the full message, so a change of
// wording in the parser has to be made here too.
TEST(PointerScript, ParsesEventsAndReportsTheFirstBadLine) {
    const auto events = headless::parsePointerScript("# joystick pull\n"
                                                     "0.5 down 100 200\n"
                                                     "\n"
                                                     "0.75 move 130.5 200 touch 2  # drag\n"
                                                     "1 up 130 200 mouse\n"
                                                     "1.5 down 10 20\n"
                                                     "2 up\n");
    // Comparing the error text with "" prints the parser's message when parsing fails, and the
    // ASSERT stops the test before events is dereferenced.
    ASSERT_EQ(errorText(events), "");
    const std::vector<ScriptedPointer> expected = {
        {0.5, PointerPhase::down, {100, 200}, PointerDeviceKind::mouse, 0},
        {0.75, PointerPhase::move, {130.5, 200}, PointerDeviceKind::touch, 2},
        {1.0, PointerPhase::up, {130, 200}, PointerDeviceKind::mouse, 0},
        {1.5, PointerPhase::down, {10, 20}, PointerDeviceKind::mouse, 0},
        {2.0, PointerPhase::up, {10, 20}, PointerDeviceKind::mouse, 0}, // a bare up lifts the mouse in place
    };
    EXPECT_EQ(*events, expected);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0.5 down 100", "line 1: " EXPECTED_FIELDS},
        {"0.5 move", "line 1: " EXPECTED_FIELDS},
        {"\n0.5 down 1 2 mouse 0 extra", "line 2: " EXPECTED_FIELDS},
        {"-1 down 1 2", "line 1: time must be a number of seconds >= 0, got \"-1\""},
        {"soon down 1 2", "line 1: time must be a number of seconds >= 0, got \"soon\""},
        {"0 tap 1 2", "line 1: phase must be down, move, up or cancel, got \"tap\""},
        {"0 down x 2", "line 1: position must be two numbers, got \"x 2\""},
        {"0 down 1 nan", "line 1: position must be two numbers, got \"1 nan\""},
        {"0 down 1 2 pen", "line 1: device kind must be mouse or touch, got \"pen\""},
        {"0 down 1 2 touch -3", "line 1: device must be an integer >= 0, got \"-3\""},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the trace is what tells which script failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorText(headless::parsePointerScript(c.text)), c.error);
    }
}

// A mixed script is split in two: the "down 1 2" line goes to pointers, the other five to devices
// in script order. Key, gamepad and focus events share that one list, so their order relative to
// one another is kept.
TEST(PointerScript, DeviceLinesGoToTheirOwnListInOrder) {
    const auto script = headless::parseInputScript("0.5 key down shift\n"
                                                   "0.6 down 1 2\n"
                                                   "1 pad axis lefty -0.5 2\n"
                                                   "1.5 pad button start up\n"
                                                   "2 pad connected 1\n"
                                                   "3 focus minimised\n");
    ASSERT_EQ(errorText(script), "");
    ASSERT_EQ(script->pointers.size(), 1u);
    // The expected events set just the fields their script lines give. The rest stay at their
    // defaults, and since whole events are compared, the parser has to leave them there too. The
    // trailing 2 of the axis line is the device.
    GamepadEvent stick;
    stick.kind = GamepadEvent::Kind::axis;
    stick.device = 2;
    stick.axis = GamepadAxis::leftY;
    stick.value = -0.5;
    // The script line says "up" and names no device, so pressed and device keep their defaults.
    GamepadEvent start;
    start.kind = GamepadEvent::Kind::button;
    start.button = GamepadButton::start;
    GamepadEvent plugged;
    plugged.kind = GamepadEvent::Kind::connected;
    plugged.device = 1;
    const std::vector<headless::ScriptedDeviceEvent> expected = {
        {0.5, KeyEvent{KeyPhase::down, Key::shift, false}},
        {1.0, stick},
        {1.5, start},
        {2.0, plugged},
        {3.0, FocusEvent::minimised}};
    EXPECT_EQ(script->devices, expected);

    // Each message repeats the part of the line that was refused or lists the accepted forms. The
    // lists of key and axis names are spelt out, so adding a name to the toolkit changes these
    // strings. The last case shows that device lines get the same time check as pointer lines.
    const std::pair<const char*, const char*> cases[] = {
        {"1 key press space",
         "line 1: expected \"TIME key down|up NAME\" with NAME one of left right up down w a s "
         "d m p space enter escape shift, got \"press space\""},
        {"1 key down f12",
         "line 1: expected \"TIME key down|up NAME\" with NAME one of left right up down w a s d "
         "m p space enter escape shift, got \"down f12\""},
        {"1 pad axis leftx 2",
         "line 1: expected \"TIME pad axis NAME VALUE [DEVICE]\" with NAME one of leftx "
         "lefty rightx righty lefttrigger righttrigger and VALUE from -1 to 1, got \"leftx 2\""},
        {"1 pad button z down", "line 1: expected \"TIME pad button NAME down|up [DEVICE]\", got \"z down\""},
        {"1 pad button a down -1", "line 1: device must be an integer >= 0, got \"-1\""},
        {"1 pad wiggle", "line 1: expected \"TIME pad axis NAME VALUE\", \"TIME pad button NAME down|up\" or "
                         "\"TIME pad connected|disconnected\""},
        {"1 focus away", "line 1: expected \"TIME focus lost|gained|minimised|restored\""},
        {"-1 focus lost", "line 1: time must be a number of seconds >= 0, got \"-1\""},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorText(headless::parseInputScript(text)), why);
    }
    // Device lines are not pointer lines.
    EXPECT_EQ(errorText(headless::parsePointerScript("1 key down space")),
              "line 1: phase must be down, move, up or cancel, got \"key\"");
}

// Scripted device events reach the binding's one device listener before the frame they are due in.
TEST(Headless, DeliversDeviceEventsToTheListener) {
    // Flattens the three callbacks into one list of strings, so that the order between different
    // kinds of event can be compared and not just the order within a kind.
    struct Recorder final : DeviceInputListener {
        std::vector<std::string> seen;
        void onKey(const KeyEvent& e) override {
            seen.push_back(std::string("key ") + std::string(keyName(e.key)));
        }
        void onGamepad(const GamepadEvent& e) override {
            seen.push_back(std::string("pad ") + std::string(gamepadButtonName(e.button)));
        }
        void onFocus(FocusEvent e) override {
            seen.push_back(std::string("focus ") + std::string(focusEventName(e)));
        }
    } recorder;
    headless::HeadlessApp app;
    app.binding().setDeviceInputListener(&recorder);
    GamepadEvent a;
    a.kind = GamepadEvent::Kind::button;
    a.pressed = true;
    // Queued out of time order on purpose. Escape at 0.0 is due in frame 0. The two events at 0.05
    // s are due in frame 3 (0.05 * 60 = 3) and must keep the order in which they were added:
    // focus, then pad.
    app.addDeviceEvents(
        {{0.05, FocusEvent::lost}, {0.0, KeyEvent{KeyPhase::down, Key::escape, false}}, {0.05, a}});
    app.runFrames(1);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"key escape"}));
    // Runs frames 1 to 3, the last of which is the one that 0.05 s falls on.
    app.runFrames(3);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"key escape", "focus lost", "pad a"}));
    // Neither Escape nor the loss of focus ends the run by itself; the app reports a quit once the
    // binding is asked for one.
    EXPECT_FALSE(app.quitRequested());
    app.binding().requestQuit();
    EXPECT_TRUE(app.quitRequested());
    // The binding was given a plain pointer to a local, so it is unregistered before that local
    // goes away.
    app.binding().setDeviceInputListener(nullptr);
}

TEST(Headless, RejectsBadConfigurations) {
    headless::HeadlessConfig bad;
    bad.frameRate = 0;
    EXPECT_THROW(
        {
            try {
                HeadlessApp app(bad);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "frame rate must be between 1 and 1000, got 0");
                // Rethrown so that EXPECT_THROW still sees the exception; the inner catch exists
                // to check the message as well as the type.
                throw;
            }
        },
        std::invalid_argument);
    headless::HeadlessConfig ratio;
    ratio.devicePixelRatio = 0;
    EXPECT_THROW(HeadlessApp{ratio}, std::invalid_argument);
}

// Counts the frames run so far and notes that count whenever a pointer event arrives, which shows
// the exact gap between two frames in which the event was delivered.
TEST(Headless, ScriptedEventsArriveBeforeTheFirstFrameAtOrAfterTheirTime) {
    std::vector<std::string> log;
    std::vector<int64_t> framesAtEvent;
    int64_t frames = 0;
    HeadlessApp app;
    // A frame callback runs once, so the loop schedules itself again each time. It is a named
    // std::function because a lambda cannot refer to itself by name.
    std::function<void(std::chrono::microseconds)> loop = [&](std::chrono::microseconds) {
        ++frames;
        scheduleFrameCallback(loop);
    };
    scheduleFrameCallback(loop);
    auto mark = [&](const PointerEvent&) { framesAtEvent.push_back(frames); };
    app.attach(std::make_shared<Listener>(HitTestBehavior::opaque, PointerCallbacks{mark, mark, mark, mark},
                                          std::make_shared<testing::LeafWidget>(&log, -1)));
    app.addPointer({0.5, PointerPhase::down, {1, 1}});
    app.addPointer({0.51, PointerPhase::up, {1, 1}});
    // Frames 0 to 39, enough to pass frame 31, where the later event is due.
    app.runFrames(40);
    // 0.5 s is frame 30 at 60 Hz (30 frames ran before it); 0.51 s rounds up to frame 31.
    EXPECT_EQ(framesAtEvent, (std::vector<int64_t>{30, 31}));
}

TEST(Headless, AssetsRequestedInAFrameArriveBeforeTheNextFrame) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const fs::path base = fs::temp_directory_path() / ("wendo_headless_" + std::to_string(::getpid()));
    // The file is written in a block of its own below, so the stream is closed and its bytes are
    // on disk before the app asks for them.
    fs::create_directories(base / "assets");
    { std::ofstream(base / "assets" / "a.bin") << "abc"; }
    headless::HeadlessConfig config;
    config.assetBase = base;
    HeadlessApp app(config);
    int64_t frames = 0;
    // Stays -1 if the asset does not arrive within the five frames.
    int64_t arrivedBeforeFrame = -1;
    // Requests the asset from inside frame 0. The loop below raises frames to 1 during that same
    // frame, so delivery before frame 1 records 1, and delivery a frame later would record 2.
    scheduleFrameCallback([&](std::chrono::microseconds) {
        rootBundle().load("assets/a.bin", [&](AssetResult r) {
            EXPECT_TRUE(r.ok());
            arrivedBeforeFrame = frames;
        });
    });
    std::function<void(std::chrono::microseconds)> loop = [&](std::chrono::microseconds) {
        ++frames;
        scheduleFrameCallback(loop);
    };
    scheduleFrameCallback(loop);
    app.runFrames(5);
    EXPECT_EQ(arrivedBeforeFrame, 1) << "every run: delivered between frame 0 and frame 1";
    fs::remove_all(base);
}

// Decodes a whole PNG to 8-bit RGBA with libpng's simplified API. If the file cannot be opened or
// its header read, it returns an empty vector and leaves width and height untouched, so the caller
// must initialise them.
std::vector<uint8_t> readPng(const fs::path& path, int* width, int* height) {
    png_image image;
    // libpng requires the struct to be zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // The format has to be chosen before PNG_IMAGE_SIZE, which depends on it: at 4 bytes per RGBA
    // pixel, a 3 x 2 image needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. No background colour is needed because the
    // output keeps its alpha.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// Texture pixels are premultiplied ARGB words while PNG stores straight RGBA, so a capture has to
// reorder the channels and divide the alpha out. The test also covers a capture that cannot be
// written and a shown texture that has been removed.
TEST(Headless, CapturesTheShownTextureAsPngWithStraightAlpha) {
    std::vector<std::string> log;
    HeadlessApp app;
    const int64_t id = textures::registry().create(3, 2);
    textures::Texture* t = textures::registry().find(id);
    t->row(0)[0] = 0xFFFF0000; // opaque red
    // Alpha is 128 and red 64, so straight red is 64 * 255 / 128 = 127.5, which is expected as 128
    // in the file.
    t->row(0)[1] = 0x80400000; // half-transparent, premultiplied 0x40 red
    t->row(1)[2] = 0x00000000; // transparent
    app.attach(std::make_shared<testing::LeafWidget>(&log, id));
    const fs::path png = fs::temp_directory_path() / ("wendo_capture_" + std::to_string(::getpid()) + ".png");
    app.captureAfterFrame(0, png);
    // The directory does not exist. The failure must not stop the run; it is collected in
    // captureErrors with its frame number.
    app.captureAfterFrame(1, "/nonexistent-dir/x.png");
    app.runFrames(2);
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> rgba = readPng(png, &w, &h);
    // A failed read leaves both sizes at 0, so these asserts also guard the access to the first 8
    // bytes below.
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8),
              (std::vector<uint8_t>{255, 0, 0, 255, 128, 0, 0, 128}));
    ASSERT_EQ(app.captureErrors().size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves whatever follows the path in the
    // message free to vary.
    EXPECT_EQ(app.captureErrors()[0].rfind("frame 1: cannot write /nonexistent-dir/x.png", 0), 0u)
        << app.captureErrors()[0];
    fs::remove(png);

    // The widget still shows this id after its texture is gone, so writing must report the missing
    // texture by id.
    textures::registry().remove(id);
    EXPECT_EQ(errorText(app.writeShownTexture(png)),
              "the shown texture " + std::to_string(id) + " does not exist");
}

TEST(Headless, WritingWithNothingShownIsAnError) {
    HeadlessApp app;
    app.runFrames(1);
    EXPECT_EQ(errorText(app.writeShownTexture("unused.png")), "no texture is shown");
}

// The timing listener is called for idle frames too. One callback is scheduled, which makes frame
// 0 draw; it does not reschedule itself, so frame 1 has nothing to do and reports drew as false.
TEST(Headless, ReportsATimingForEveryFrame) {
    HeadlessApp app;
    std::vector<headless::FrameTiming> timings;
    app.setFrameTimingListener([&](const headless::FrameTiming& t) { timings.push_back(t); });
    scheduleFrameCallback([](std::chrono::microseconds) {});
    app.runFrames(3);
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_TRUE(timings[0].drew);
    EXPECT_FALSE(timings[1].drew) << "nothing asked for frame 1";
    for (size_t i = 0; i < timings.size(); ++i) {
        EXPECT_EQ(timings[i].frame, int64_t(i));
        // Virtual time is the frame number over the rate, so frame 2 is at 2 / 60 s however long
        // the frames really took. CPU and wall times depend on the machine, hence the looser
        // checks on them.
        EXPECT_EQ(timings[i].virtualSeconds, double(i) / 60.0);
        EXPECT_GE(timings[i].cpuSeconds, 0.0);
        EXPECT_GE(timings[i].wallSeconds, 0.0);
    }
}

} // namespace
} // namespace toolkit
