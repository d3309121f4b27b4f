// The game painter against the recording engine: menu loading, fades, the overlay and press handling.

#include "fake_engine_test.hpp"
#include "hero.hpp"
#include "main.hpp"
#include "scene.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

namespace wendo {
namespace {

using kestro::testing::Arg;
using kestro::testing::bytesOf;
using kestro::testing::Call;
using kestro::testing::fake;

// Most tests paint at this size. The expected matrices in the cover test are worked out from its
// 800 x 600, so changing it changes those numbers.
const toolkit::Size frameSize{800.0, 600.0};

// A headless binding whose asset folder holds (or lacks) "assets/intro.orvo". The recording engine
// accepts any bytes, so the file's contents do not matter.
class PainterTest : public kestro::testing::FakeEngineTest {
protected:
    // The folder's name holds the test's own name, so no test of this fixture finds asset files
    // another one wrote. The "assets" subfolder is made here because an ofstream creates no
    // directories.
    void SetUp() override {
        FakeEngineTest::SetUp();
        _base = std::filesystem::temp_directory_path() /
                ("wendo-painter-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_base / "assets");
    }
    // Teardown runs against the order of creation. The painter goes while the app it was made
    // under still exists, and the folder is deleted only when nothing is left that could read from
    // it.
    void TearDown() override {
        _painter.reset();
        _app.reset();
        std::filesystem::remove_all(_base);
        FakeEngineTest::TearDown();
    }

    void writeIntro() { std::ofstream(_base / "assets" / "intro.orvo") << "intro"; }
    // The menu's file and the seven level files; the recording engine gives every artboard this box.
    void writeLevel() {
        writeIntro();
        // These constants are paths relative to the asset base, so they are joined to _base
        // directly, without the "assets" part that writeIntro adds by hand.
        for (const char* asset :
             {Scene::characterAsset, Scene::healthBarAsset, Scene::joystickAsset, Scene::endAsset,
              Scene::zombiesAsset, Scene::bulletsAsset, Scene::backgroundAsset}) {
            std::ofstream(_base / asset) << "orvo";
        }
        fake().setBounds({0, 0, 1200, 900});
    }

    // Makes the painter and lets the asset bundle deliver (or fail to deliver) the menu file.
    WendoPainter& start() {
        // Starting again replaces the earlier pair, painter first. Asset files and scripted engine
        // results have to be in place before this call, because the single frame at its end is the
        // one in which the menu file is delivered and loaded.
        _painter.reset();
        _app.reset();
        toolkit::headless::HeadlessConfig config;
        config.assetBase = _base;
        _app = std::make_unique<toolkit::headless::HeadlessApp>(config);
        _painter = std::make_unique<WendoPainter>();
        _app->runFrames(1);
        return *_painter;
    }

    void paint(double seconds, toolkit::Size size = frameSize) { _painter->paint(size, seconds); }
    // Eight frames of 5/64 s: half a fade, to the exact bit.
    void halfFade() {
        // A whole fade takes 1.25 s, and 8 x 0.078125 is 0.625. 5/64 has an exact binary form, so
        // the sum carries no rounding error, which a step of 0.1 would bring in.
        for (int i = 0; i < 8; ++i) {
            paint(0.078125);
        }
    }
    // `seconds` of game time in frames of a tenth of a second at most.
    void run(double seconds, toolkit::Size size = frameSize) {
        constexpr double step = 0.1;
        // Repeated subtraction of 0.1 leaves a rounding remainder. The 1e-9 limit keeps that
        // remainder from becoming one more tiny frame. run(0.94) paints nine frames of 0.1 s and
        // one of about 0.04 s; run(0.0) paints none.
        for (double left = seconds; left > 1e-9; left -= step) {
            paint(std::min(left, step), size);
        }
    }

    // Brings a level through the menu's fade-out and its load; the level is fading in on return.
    Scene* enterLevel(WendoPainter& painter) {
        // Two seconds outlast the 1.25 s fade-in. The wait is needed because the menu does not
        // take a press while it is fading.
        run(2.0);
        painter.onPointerDown({});
        // The first of these frames turns the press into a fade-out, and the frame that completes
        // the fade-out begins the load.
        run(2.0);
        // Painting does not deliver assets, only the app's own frames do. The limit of ten keeps a
        // load that never ends from hanging the test.
        for (int i = 0; i < 10 && painter.loading(); ++i) {
            _app->runFrames(1);
        }
        // Null when the load failed or did not finish, so callers assert on the result before
        // using it.
        return painter.levelScene();
    }

    std::filesystem::path _base;
    // Declared before the painter, so even without TearDown the members would be destroyed in the
    // right order, painter first.
    std::unique_ptr<toolkit::headless::HeadlessApp> _app;
    std::unique_ptr<WendoPainter> _painter;
};

TEST_F(PainterTest, StartsOpaqueAndFadesInOnceTheMenuArrives) {
    writeIntro();
    WendoPainter& painter = start();
    EXPECT_TRUE(painter.hasIntroFile());
    EXPECT_EQ(painter.fade(), WendoFade::fadeIn);
    EXPECT_EQ(painter.opacity(), 1.0);
    halfFade();
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.5);
    // Seven frames cover the second half of the 1.25 s. The opacity is compared with zero without
    // a tolerance, so the end of a fade must set it exactly and not leave a rounding remainder.
    run(0.625);
    EXPECT_EQ(painter.opacity(), 0.0);
    EXPECT_EQ(painter.fade(), WendoFade::complete);
}

// M (the home page hands keys to the painter) switches the sound off and on and shows the notice for its
// animation's length; a held key's repeats and other keys do nothing. A window without the focus is muted
// whatever M says, and the game's pause holds the mixer.
TEST_F(PainterTest, MTogglesTheSoundWithANoticeAndAnInactiveWindowIsMuted) {
    writeIntro();
    // Written before the start but read only after M is pressed: the next test shows that a
    // missing notice is reported at that point and not during the start.
    std::ofstream(_base / WendoPainter::soundNoticeAsset) << "orvo";
    WendoPainter& painter = start();
    toolkit::Binding& binding = _app->binding();
    // The mixer is what the player hears, while painter.sound() holds what M chose. The test reads
    // both, because they differ when the window loses the focus.
    const toolkit::audio::Mixer& mixer = binding.mixer();
    EXPECT_FALSE(mixer.muted());

    painter.onKey(toolkit::KeyEvent{toolkit::KeyPhase::down, toolkit::Key::m, false});
    EXPECT_TRUE(painter.sound().muted());
    EXPECT_TRUE(mixer.muted());
    // The countdown starts at its full length with the key press, before the notice's file has
    // arrived.
    EXPECT_EQ(painter.noticeSeconds(), WendoPainter::noticeDuration);
    // The last field marks a repeat from a held key. If repeats counted, holding M would flip the
    // sound back and forth.
    painter.onKey(toolkit::KeyEvent{toolkit::KeyPhase::down, toolkit::Key::m, true});
    painter.onKey(toolkit::KeyEvent{toolkit::KeyPhase::down, toolkit::Key::other, false});
    EXPECT_TRUE(painter.sound().muted());
    _app->runFrames(1); // the notice's file arrives
    run(1.0);
    EXPECT_NEAR(painter.noticeSeconds(), WendoPainter::noticeDuration - 1.0, 1e-9);
    // The two seconds together reach past the notice's duration, and the countdown stops at
    // exactly zero instead of going negative.
    run(1.0);
    EXPECT_EQ(painter.noticeSeconds(), 0.0);

    painter.onKey(toolkit::KeyEvent{toolkit::KeyPhase::down, toolkit::Key::m, false});
    EXPECT_FALSE(mixer.muted());
    // Losing the focus mutes the mixer but leaves the player's own choice alone. That is why the
    // sound comes back with the focus here, with no second press of M.
    binding.setWindowActive(false);
    EXPECT_TRUE(mixer.muted());
    EXPECT_FALSE(painter.sound().muted());
    binding.setWindowActive(true);
    EXPECT_FALSE(mixer.muted());

    painter.sound().setPaused(true);
    EXPECT_TRUE(mixer.paused());
    painter.sound().setPaused(false);
    // The volume is given in percent and reaches the mixer as a factor: 40 becomes 0.4.
    painter.sound().setVolume(40);
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 0.4f);
}

TEST_F(PainterTest, AMissingSoundNoticeIsOneLineAndTheSoundStillToggles) {
    writeIntro();
    WendoPainter& painter = start();
    ::testing::internal::CaptureStderr();
    painter.onKey(toolkit::KeyEvent{toolkit::KeyPhase::down, toolkit::Key::m, false});
    _app->runFrames(1);
    // Several frames are painted while the notice is still due. Since the captured text is
    // compared as a whole, a message repeated in each frame would fail the test.
    run(0.5);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "assets/sound_notice.orvo: cannot be read (asset not found: assets/sound_notice.orvo)\n");
    EXPECT_TRUE(painter.sound().muted());
}

TEST_F(PainterTest, AMissingMenuFileLeavesTheFadeComplete) {
    ::testing::internal::CaptureStderr();
    // The capture has to begin before this call, because the failed read is reported inside the
    // frame that start() runs.
    WendoPainter& painter = start();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the beginning of the text, so this is a test for a
    // prefix. The rest of the message is left open, and the newline count below holds it to one
    // line.
    EXPECT_EQ(printed.rfind("assets/intro.orvo: cannot be read (", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_FALSE(painter.hasIntroFile());
    EXPECT_EQ(painter.fade(), WendoFade::complete);
    // The read failed before there were any bytes, so the engine was never asked to parse a file.
    EXPECT_TRUE(fake().callsNamed("loadOrvoFile").empty());
}

TEST_F(PainterTest, AFileTheEngineRejectsLeavesTheFadeComplete) {
    writeIntro();
    // The next load returns the null handle. The file can be read but the engine refuses it, and
    // the painter must then not look for artboards in it.
    fake().scriptHandles("loadOrvoFile", {0});
    WendoPainter& painter = start();
    EXPECT_FALSE(painter.hasIntroFile());
    EXPECT_EQ(painter.fade(), WendoFade::complete);
    EXPECT_TRUE(fake().callsNamed("orvoFileArtboardNamed").empty());
}

TEST_F(PainterTest, APressWithoutAMenuStillStartsTheFadeOut) {
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "file rejected by the engine" : "file missing");
        // Each round installs the recording engine again, so the scripted rejection and the
        // recorded faults belong to one case only.
        fake().install();
        if (fileExists) {
            writeIntro();
            fake().scriptHandles("loadOrvoFile", {0});
        }
        WendoPainter& painter = start();
        // A press only records the request. The fade changes in the next painted frame, which also
        // clears the request.
        painter.onPointerDown({});
        EXPECT_TRUE(painter.startRequested());
        paint(0.016);
        EXPECT_EQ(painter.fade(), WendoFade::fadeOut);
        EXPECT_FALSE(painter.startRequested());
        // The opacity is already 1, so the next frame completes the fade-out.
        paint(0.016);
        EXPECT_EQ(painter.fade(), WendoFade::complete);
        EXPECT_EQ(painter.opacity(), 1.0);
        // In the first round there is no such file; remove then returns false without throwing.
        std::filesystem::remove(_base / "assets" / "intro.orvo");
        // Everything is released before the faults are read, so mistakes made during the release
        // are counted as well.
        _painter.reset();
        _app.reset();
        EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
    }
}

TEST_F(PainterTest, APressFiresTheButtonTriggerOnce) {
    writeIntro();
    WendoPainter& painter = start();
    run(2.0);
    ASSERT_EQ(painter.fade(), WendoFade::complete);
    fake().clearCalls(); // the load checked that the trigger exists
    painter.onPointerDown({});
    // No frame is painted between the two presses, so the first request is still pending when the
    // second press comes.
    painter.onPointerDown({}); // already requested: not taken again
    EXPECT_EQ(fake().callsNamed("stateMachineInstanceTrigger").size(), 1u);
    EXPECT_EQ(fake().callsNamed("fireTrigger").size(), 1u);
    const Call lookup = fake().callsNamed("stateMachineInstanceTrigger").front();
    // The input's name is the last argument of the lookup, so this checks which trigger was fired
    // and not only that one was.
    EXPECT_EQ(lookup.args.back(), Arg{std::string("Pressed")});
}

TEST_F(PainterTest, APressDuringAFadeIsNotTakenByTheMenu) {
    writeIntro();
    WendoPainter& painter = start();
    // 0.1 s of the 1.25 s fade leaves the opacity at about 0.92, well inside the fade-in.
    paint(0.1);
    ASSERT_EQ(painter.fade(), WendoFade::fadeIn);
    painter.onPointerDown({});
    EXPECT_FALSE(painter.startRequested());
    EXPECT_TRUE(fake().callsNamed("fireTrigger").empty());
}

TEST_F(PainterTest, AFrameAdvancesTheGameByItsOwnSecondsAndABrokenReadingByNone) {
    struct Case {
        double elapsed;
        double advanced;
    };
    // Long frames pass through uncut, even an hour. Only readings that are no forward step in
    // time, which are negative, NaN or infinite ones, become zero, so one of them cannot spoil the
    // sums kept from frame to frame.
    const Case cases[] = {{2.0, 2.0},
                          {0.05, 0.05},
                          {3600.0, 3600.0},
                          {0.0, 0.0},
                          {-1.0, 0.0},
                          {std::nan(""), 0.0},
                          {std::numeric_limits<double>::infinity(), 0.0},
                          {-std::numeric_limits<double>::infinity(), 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(WendoPainter::frameSeconds(c.elapsed), c.advanced);
    }
}

TEST_F(PainterTest, ATwoSecondFrameCompletesAFadeInOneStep) {
    writeIntro();
    WendoPainter& painter = start();
    ASSERT_EQ(painter.fade(), WendoFade::fadeIn);
    paint(2.0);
    EXPECT_EQ(painter.opacity(), 0.0);
    EXPECT_EQ(painter.fade(), WendoFade::complete);
    painter.onPointerDown({});
    // A frame of zero seconds still acts on the pending press. It begins the fade-out without
    // moving it on, so the two seconds that follow meet the fade at its very start.
    paint(0.0);
    ASSERT_EQ(painter.fade(), WendoFade::fadeOut);
    ::testing::internal::CaptureStderr(); // the level's files are missing
    // This one frame completes the fade-out and begins the load. No app frame runs afterwards, so
    // the missing files have not been reported to the painter yet and loading() is still true.
    paint(2.0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(painter.opacity(), 1.0);
    EXPECT_EQ(painter.fade(), WendoFade::complete);
    EXPECT_TRUE(painter.loading());
}

TEST_F(PainterTest, TheOverlayPathIsBuiltOnlyWhenTheSizeChangesAndNeverWhileTransparent) {
    writeIntro();
    WendoPainter& painter = start();
    // Two frames of equal size need one path between them, yet each draws it, because the overlay
    // is not fully transparent.
    paint(0.1);
    paint(0.1);
    EXPECT_EQ(fake().callsNamed("makeEmptyRenderPath").size(), 1u);
    EXPECT_EQ(fake().callsNamed("drawPath").size(), 2u);
    // A new size costs one new path. Both kinds of path creation are counted, so each build
    // accounts for one call of either kind.
    paint(0.1, toolkit::Size{1024.0, 768.0});
    EXPECT_EQ(fake().callsNamed("makeEmptyRenderPath").size(), 2u);
    EXPECT_EQ(fake().callsNamed("makeRenderPath").size(), 2u);
    EXPECT_EQ(painter.overlaySize(), (toolkit::Size{1024.0, 768.0}));

    // With the 0.3 s painted above this makes 1.24 s of 1.25, an opacity of about 0.008. The
    // overlay is barely visible but is still drawn.
    run(0.94, toolkit::Size{1024.0, 768.0});
    ASSERT_GT(painter.opacity(), 0.0);
    const size_t drawn = fake().callsNamed("drawPath").size();
    paint(0.1, toolkit::Size{640.0, 480.0}); // the fade completes: transparent, nothing built or drawn
    EXPECT_EQ(painter.opacity(), 0.0);
    EXPECT_EQ(fake().callsNamed("makeEmptyRenderPath").size(), 2u);
    EXPECT_EQ(fake().callsNamed("drawPath").size(), drawn);
}

TEST_F(PainterTest, AFirstFrameOfSizeZeroStillBuildsTheOverlayPath) {
    writeIntro();
    start();
    // A remembered size of zero must not pass for "already built". The first frame builds a path
    // even for an empty area, and the second finds the size unchanged and reuses it.
    paint(0.1, toolkit::Size{0.0, 0.0});
    EXPECT_EQ(fake().callsNamed("makeEmptyRenderPath").size(), 1u);
    EXPECT_EQ(fake().callsNamed("drawPath").size(), 1u);
    paint(0.1, toolkit::Size{0.0, 0.0});
    EXPECT_EQ(fake().callsNamed("makeEmptyRenderPath").size(), 1u);
    EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
}

TEST_F(PainterTest, HalfOpacityGivesTheOverlayColourWithAlpha128) {
    writeIntro();
    start();
    halfFade();
    // The paint may be updated more than once on the way down, so only the last update describes
    // the overlay at half opacity.
    const std::vector<Call> updates = fake().callsNamed("updatePaint");
    ASSERT_FALSE(updates.empty());
    const Call& last = updates.back();
    EXPECT_EQ(last.args[1], Arg{uint64_t{0x02}}); // only the colour changed
    // 0.5 x 255 is 127.5, which rounds to 128 or 0x80. The alpha is the top byte of the colour
    // word, and the three zero bytes below it are black.
    EXPECT_EQ(last.bytes, bytesOf(uint32_t{0x80000000}));
}

TEST_F(PainterTest, TheMenuIsDrawnWithCoverThenTheButtonWithNone) {
    writeIntro();
    // A square artboard in a 4:3 frame makes the two fits differ: cover has to scale and crop it,
    // none leaves it at its own size.
    fake().setBounds({0, 0, 400, 400});
    start();
    fake().clearCalls();
    paint(0.5);
    std::vector<std::string> drawing;
    // Only these five calls are kept, so the overlay's path and paint calls do not disturb the
    // expected order. Both machines advance before either artboard is drawn, and each artboard has
    // its own save and restore so that its transform does not reach the next.
    for (const std::string& name : fake().callNames()) {
        if (name == "stateMachineInstanceAdvance" || name == "save" || name == "transform" ||
            name == "artboardDraw" || name == "restore") {
            drawing.push_back(name);
        }
    }
    EXPECT_THAT(drawing, ::testing::ElementsAre("stateMachineInstanceAdvance", "stateMachineInstanceAdvance",
                                                "save", "transform", "artboardDraw", "restore", "save",
                                                "transform", "artboardDraw", "restore"));
    // The last two numbers of each matrix are the translation. Cover scales 400 to 800, so y
    // starts at (600 - 800) / 2 = -100. The button keeps its size and starts at x = (800 - 400) /
    // 2 = 200 and y = 0.875 x (600 - 400) = 175.
    const std::vector<Call> transforms = fake().callsNamed("transform");
    // cover: 800 x 600 from 400 x 400 scales by 2, content centred at (400, 300).
    EXPECT_EQ(transforms[0].args, (std::vector<Arg>{2.0f, 0.0f, 0.0f, 2.0f, 0.0f, -100.0f}));
    // none with alignment (0, 0.75): 400 x 400 unscaled, its 87.5 % point on the frame's.
    EXPECT_EQ(transforms[1].args, (std::vector<Arg>{1.0f, 0.0f, 0.0f, 1.0f, 200.0f, 175.0f}));
}

// A menu file without one of the pieces the menu needs is as broken as a missing one: one line on
// stderr, the handler told, everything the menu took released (only the overlay paint stays).
TEST_F(PainterTest, AMenuFileMissingAPieceIsReportedAndReleased) {
    // The handles are the results of successive calls of the named function, and 0 stands for "not
    // found". {0x9001, 0} therefore lets the lookup of "Screen" succeed and the one of "button"
    // fail.
    struct Case {
        const char* function;
        std::vector<uint64_t> handles;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"orvoFileArtboardNamed", {0}, "assets/intro.orvo: no artboard \"Screen\"\n"},
        {"orvoArtboardStateMachineDefault",
         {0},
         "assets/intro.orvo: artboard \"Screen\" has no default state machine\n"},
        {"orvoFileArtboardNamed", {0x9001, 0}, "assets/intro.orvo: no artboard \"button\"\n"},
        {"orvoArtboardStateMachineDefault",
         {0x9002, 0},
         "assets/intro.orvo: artboard \"button\" has no default state machine\n"},
        {"stateMachineInstanceTrigger",
         {0},
         "assets/intro.orvo: no trigger input \"Pressed\" in \"button\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake().install();
        writeIntro();
        fake().scriptHandles(c.function, c.handles);
        std::vector<std::string> told;
        // The handler captures a local vector by reference. The previous handler is put back below
        // before that vector goes out of scope, or a later failure would write into a dead object.
        const MenuFailureHandler previous =
            setMenuFailureHandler([&told](const std::string& message) { told.push_back(message); });
        ::testing::internal::CaptureStderr();
        WendoPainter& painter = start();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        setMenuFailureHandler(previous);
        EXPECT_EQ(printed, c.line);
        ASSERT_EQ(told.size(), 1u);
        // The handler gets the same text as stderr, without the line break.
        EXPECT_EQ(told.front() + "\n", c.line);
        EXPECT_FALSE(painter.hasIntroFile());
        EXPECT_EQ(painter.fade(), WendoFade::complete);
        EXPECT_EQ(fake().liveCount(), 1u); // the overlay's paint
        // After a failed load a frame must neither advance nor draw any part of the menu,
        // including pieces that were found before the failing one.
        fake().clearCalls();
        paint(0.1);
        EXPECT_TRUE(fake().callsNamed("artboardDraw").empty());
        EXPECT_TRUE(fake().callsNamed("stateMachineInstanceAdvance").empty());
        _painter.reset();
        _app.reset();
        EXPECT_EQ(fake().liveCount(), 0u);
        EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
    }
}

TEST_F(PainterTest, DestroyingThePainterReleasesMachinesBeforeArtboardsBeforeTheFile) {
    writeIntro();
    start();
    // Calls from the load are dropped, so the list below holds only what the destructor does.
    fake().clearCalls();
    _painter.reset();
    std::vector<std::string> releases;
    for (const std::string& name : fake().callNames()) {
        // Matches names that begin with "delete". No frame has been painted, so there is no
        // overlay path among the releases. Machines depend on artboards and artboards on the file,
        // so each goes before what it was made from.
        if (name.rfind("delete", 0) == 0) {
            releases.push_back(name);
        }
    }
    EXPECT_THAT(releases, ::testing::ElementsAre("deleteRenderPaint", "deleteStateMachineInstance",
                                                 "deleteStateMachineInstance", "deleteArtboardInstance",
                                                 "deleteArtboardInstance", "deleteOrvoFile"));
    EXPECT_EQ(fake().liveCount(), 0u);
}

TEST_F(PainterTest, PressesWhileALevelLoadsAreIgnoredAndAFailedLoadFadesBackToTheMenu) {
    writeIntro(); // the level's assets are missing
    WendoPainter& painter = start();
    run(2.0);
    painter.onPointerDown({});
    // Begins the fade-out without advancing it.
    paint(0.0);
    ::testing::internal::CaptureStderr();
    run(2.0); // the fade-out completes and the load begins
    EXPECT_TRUE(painter.loading());
    EXPECT_EQ(painter.gameState(), WendoGameState::mainMenu);
    // The game is still in the mainMenu state here, so the state alone does not decide whether a
    // press counts; the load in progress has to block it.
    painter.onPointerDown({});
    EXPECT_FALSE(painter.startRequested());
    _app->runFrames(1); // the first asset's error arrives
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("assets/wendo_v3.orvo: cannot be read (", 0), 0u) << printed;
    EXPECT_FALSE(painter.loading());
    // A failed load leaves no half-made level behind, and the black screen fades back in to the
    // menu instead of staying opaque.
    EXPECT_EQ(painter.levelScene(), nullptr);
    EXPECT_EQ(painter.gameState(), WendoGameState::mainMenu);
    EXPECT_EQ(painter.fade(), WendoFade::fadeIn);
    // The menu names the file too, in its "Notice" line, until the next press.
    EXPECT_EQ(painter.levelFailure() + "\n", printed);
    // In these calls the second argument is the name of the text and the third its content. The
    // player sees a shorter sentence than the line on stderr.
    const std::vector<Call> texts = fake().callsNamed("artboardSetText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[1], Arg{std::string("Notice")});
    EXPECT_EQ(texts[0].args[2], Arg{std::string("assets/wendo_v3.orvo cannot be used")});
    run(2.0);
    // Clearing just before a single frame makes the count below the number of artboards in one
    // frame.
    fake().clearCalls();
    paint(0.0);
    EXPECT_EQ(fake().callsNamed("artboardDraw").size(), 3u); // title screen, button, notice
    painter.onPointerDown({});                               // the menu takes presses again
    EXPECT_TRUE(painter.startRequested());
    // The press itself drops the failure, so the next frame already draws one artboard less.
    EXPECT_TRUE(painter.levelFailure().empty());
    fake().clearCalls();
    paint(0.0);
    EXPECT_EQ(fake().callsNamed("artboardDraw").size(), 2u);
}

TEST_F(PainterTest, ALevelIsStartedAfterItsFadeInAndDisposedBeforeTheMenuReturns) {
    writeLevel();
    WendoPainter& painter = start();
    run(2.0);
    painter.onPointerDown({});
    paint(0.0);
    run(2.0);
    for (int i = 0; i < 10 && painter.loading(); ++i) {
        _app->runFrames(1);
    }
    Scene* level = painter.levelScene();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(painter.gameState(), WendoGameState::scene);
    EXPECT_EQ(painter.fade(), WendoFade::fadeIn);
    // 1.2 s of the 1.25 s fade-in. The level is on screen but has not started, and the next frame
    // of 0.1 s crosses the end.
    run(1.2);
    EXPECT_FALSE(level->started);
    paint(0.1); // the fade-in completes: the level starts in this frame
    EXPECT_TRUE(level->started);
    // The level asks to be left through this flag. The painter sees it in its next frame and
    // answers with a fade-out.
    level->exitRequested = true;
    paint(0.016);
    EXPECT_EQ(painter.fade(), WendoFade::fadeOut);
    // Even with the 0.016 s frame before it this stays below 1.25 s, so the level still exists
    // until the next frame.
    run(1.2);
    fake().clearCalls();
    paint(0.1); // the fade-out completes: the level is released before anything is drawn
    EXPECT_EQ(painter.levelScene(), nullptr);
    EXPECT_EQ(painter.gameState(), WendoGameState::mainMenu);
    EXPECT_EQ(painter.fade(), WendoFade::fadeIn);
    // No batch draw in the frame that released the level: the menu is already what is drawn.
    EXPECT_TRUE(fake().callsNamed("stateMachineInstanceBatchAdvanceAndRender").empty());
    _painter.reset();
    EXPECT_EQ(fake().liveCount(), 0u);
}

// A stall (a suspended laptop, a debugger) arrives as one frame of two seconds, and the game moves on by
// all of it. In every state the rules still hold for so long a step: a fade completes and its opacity
// stays within 0 to 1, the hero fires one burst at most, and the camera stays finite.
TEST_F(PainterTest, ATwoSecondFrameKeepsEveryStateWithinItsRules) {
    writeLevel();
    WendoPainter& painter = start();
    std::vector<std::string> visited;
    // Takes a snapshot, paints one frame of two seconds and compares. The state's name goes into
    // the trace, so a failure tells which stall it came from.
    auto stall = [&](const std::string& state) {
        SCOPED_TRACE(state);
        visited.push_back(state);
        const double opacity = painter.opacity();
        const WendoGameState gameState = painter.gameState();
        Scene* level = painter.levelScene();
        const Vec2D heroAt = level ? level->hero().position() : Vec2D(0.0, 0.0);
        const size_t shots = level ? level->hero().projectiles().size() : 0;
        const WendoFade fade = painter.fade();
        paint(2.0);
        // The fade as it was before the frame decides the expected opacity: a fade-in must end at
        // 0 and a fade-out at 1. With no fade running the opacity must not move.
        if (fade != WendoFade::complete) {
            EXPECT_EQ(painter.opacity(), fade == WendoFade::fadeIn ? 0.0 : 1.0);
        } else {
            EXPECT_EQ(painter.opacity(), opacity);
        }
        EXPECT_GE(painter.opacity(), 0.0);
        EXPECT_LE(painter.opacity(), 1.0);
        // The long frame may have released the level or brought in another. The old pointer is
        // then only compared, never followed, and the hero's checks are skipped.
        if (level == nullptr || painter.levelScene() != level || gameState != WendoGameState::scene) {
            return;
        }
        const Hero& hero = level->hero();
        // 500 px/s over 2 s gives the limit of 1000; the small addition allows for rounding.
        EXPECT_LE(std::abs(hero.position().y - heroAt.y), 1000.0 + 1e-9); // 500 px/s at most
        EXPECT_LE(hero.projectiles().size(), shots + 2);                  // a machine-gun burst is two shots
        for (double v : {level->cameraPosition.x, level->cameraPosition.y, level->cameraOffset.x,
                         level->cameraOffset.y, level->cameraZoom}) {
            EXPECT_TRUE(std::isfinite(v));
        }
    };
    stall("menu fading in");
    run(2.0);
    stall("menu");
    painter.onPointerDown({});
    paint(0.0);
    ASSERT_EQ(painter.fade(), WendoFade::fadeOut);
    stall("menu fading out");
    // The stall above completed the fade-out and began the load. These frames only pass time,
    // since paint() delivers no assets, so the painter is still loading afterwards.
    run(2.0);
    ASSERT_TRUE(painter.loading());
    stall("loading");
    for (int i = 0; i < 10 && painter.loading(); ++i) {
        _app->runFrames(1);
    }
    ASSERT_NE(painter.levelScene(), nullptr);
    stall("level fading in");
    // The stall already completed the fade-in. These ordinary frames let the started level run on
    // before the idle stall.
    run(2.0);
    ASSERT_TRUE(painter.levelScene()->started);
    const Hero& hero = painter.levelScene()->hero();
    stall("idle");
    toolkit::PointerEvent press;
    press.localPosition = toolkit::Offset{400.0, 300.0};
    painter.onPointerDown(press);
    // The pull is the distance from the press to the pointer, and it alone chooses the hero's
    // state: 20 px aims, 60 px fires, 150 px walks and fires.
    for (const auto& [pull, state, name] :
         {std::tuple{20.0, HeroState::aiming, "aiming"}, std::tuple{60.0, HeroState::firing, "firing"},
          std::tuple{150.0, HeroState::walkingAndFiring, "walking"}}) {
        toolkit::PointerEvent move;
        move.localPosition = toolkit::Offset{400.0, 300.0 + pull};
        painter.onPointerMove(move);
        // Half a second of ordinary frames first, so the stall hits a hero already settled in the
        // state and not one just entering it.
        run(0.5);
        EXPECT_EQ(hero.state(), state) << name;
        stall(name);
    }
    painter.onPointerUp({});
    painter.levelScene()->exitRequested = true;
    paint(0.016);
    ASSERT_EQ(painter.fade(), WendoFade::fadeOut);
    stall("level fading out");
    // The stall completed the level's fade-out, so this time goes into the menu's own fade-in.
    run(2.0);
    EXPECT_EQ(painter.gameState(), WendoGameState::mainMenu);
    // Six stalls before the pulls, three in the loop and one at the end. The count shows that none
    // was passed over.
    EXPECT_EQ(visited.size(), 10u);
    EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
}

TEST_F(PainterTest, MovesAndReleasesOnTheMenuReachNothing) {
    writeLevel();
    WendoPainter& painter = start();
    run(2.0);
    fake().clearCalls();
    toolkit::PointerEvent event;
    event.localPosition = toolkit::Offset{100.0, 100.0};
    painter.onPointerMove(event);
    painter.onPointerUp(event);
    // Not a single engine call of any kind, so the events neither reach a level nor make the menu
    // do work.
    EXPECT_TRUE(fake().calls().empty());
    EXPECT_FALSE(painter.startRequested());
    EXPECT_EQ(painter.levelScene(), nullptr);
}

TEST_F(PainterTest, EventsDuringTheLevelsFadesReachTheLevel) {
    writeLevel();
    WendoPainter& painter = start();
    Scene* level = enterLevel(painter);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(painter.fade(), WendoFade::fadeIn);
    toolkit::PointerEvent press;
    press.localPosition = toolkit::Offset{300.0, 200.0};
    painter.onPointerDown(press); // before start the level itself ignores it
    EXPECT_FALSE(level->joystickOrigin.has_value());
    // enterLevel returns at the start of the fade-in, so 1.3 s is just past its 1.25 s and the
    // level has started.
    run(1.3);
    ASSERT_TRUE(level->started);

    level->exitRequested = true;
    paint(0.016);
    ASSERT_EQ(painter.fade(), WendoFade::fadeOut);
    // A level that is fading out is still started and still takes input: the press sets the
    // joystick's origin, and a pull of zero length only aims.
    painter.onPointerDown(press);
    EXPECT_EQ(*level->joystickOrigin, Vec2D(300.0, 200.0));
    EXPECT_EQ(level->hero().state(), HeroState::aiming);
    toolkit::PointerEvent move = press;
    // 100 px below the press, far enough for the hero to walk as well as fire.
    move.localPosition = toolkit::Offset{300.0, 300.0};
    painter.onPointerMove(move);
    EXPECT_EQ(level->hero().state(), HeroState::walkingAndFiring);
    painter.onPointerUp(move);
    EXPECT_FALSE(level->joystickOrigin.has_value());
    EXPECT_EQ(level->hero().state(), HeroState::idle);
}

TEST_F(PainterTest, ALevelOverBeforeItsFadeInEndsStartsAndThenFadesOut) {
    writeLevel();
    WendoPainter& painter = start();
    Scene* level = enterLevel(painter);
    ASSERT_NE(level, nullptr);
    // The request comes while the level is still fading in. It must not turn the fade around
    // halfway: the fade-in runs to its end, the level starts, and only the frame after that begins
    // the fade-out.
    level->exitRequested = true;
    run(1.2);
    EXPECT_EQ(painter.fade(), WendoFade::fadeIn);
    EXPECT_FALSE(level->started);
    paint(0.1); // completes the fade-in: the level starts in this frame
    EXPECT_TRUE(level->started);
    EXPECT_EQ(painter.fade(), WendoFade::complete);
    paint(0.016);
    EXPECT_EQ(painter.fade(), WendoFade::fadeOut);
}

} // namespace
} // namespace wendo
