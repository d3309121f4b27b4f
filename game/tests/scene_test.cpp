// The level against the recording engine: loading and its failures, the assembled layout, the frame's
// camera, passes and layers, input, the markers, and the registry.

#include "fake_engine_test.hpp"
#include "level_view.hpp"
#include "scene.hpp"
#include "zombie.hpp"

#include "toolkit/headless/headless_app.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <unistd.h>

namespace wendo {
namespace {

using kestro::testing::Arg;
using kestro::testing::Call;
using kestro::testing::fake;

// The bounds the fake reports for an artboard, as min x, min y, max x, max y. An object placed at
// p therefore covers p to p + (1200, 900), and many positions and expected numbers below are
// worked out from this; a change here moves them all.
constexpr std::array<float, 4> artboardBox{0, 0, 1200, 900};
// Logical pixels, the unit of the pointer positions too. A test that wants device pixels gives
// load() another ratio.
const toolkit::Size viewSize{800.0, 600.0};

// The cast is to a reference, so a machine that is not backed by an engine handle throws
// std::bad_cast and the test fails, instead of a wrong handle being compared.
uint64_t handleOf(const kestro::StateMachine& machine) {
    return dynamic_cast<const kestro::OrvoFFIReference&>(machine).pointer();
}

uint64_t handleOf(const kestro::Artboard& artboard) {
    return dynamic_cast<const kestro::OrvoFFIReference&>(artboard).pointer();
}

// The machines of the frame's characters batch (its first batch draw), in order.
std::vector<uint64_t> charactersBatch() {
    // Looks only at what was recorded since the last clearCalls(), so a test clears the calls and
    // draws one frame before it asks.
    const std::vector<Call> calls = fake().callsNamed("stateMachineInstanceBatchAdvanceAndRender");
    std::vector<uint64_t> handles;
    if (calls.empty()) {
        return handles;
    }
    const std::vector<uint8_t>& bytes = calls.front().bytes;
    // The call carries the handles as raw bytes, eight for each machine: 24 bytes make three
    // handles. They are copied out with memcpy because a byte buffer may not be read through a
    // uint64_t pointer.
    handles.resize(bytes.size() / sizeof(uint64_t));
    std::memcpy(handles.data(), bytes.data(), handles.size() * sizeof(uint64_t));
    return handles;
}

// The position of the first call with this name and exactly these arguments, or the number of
// calls when there is none. A call that was not made thus sorts after every recorded one:
// EXPECT_LT(indexOfCall(...), x) fails for it whatever x is, and comparing with calls().size()
// tells whether it was made.
size_t indexOfCall(const std::string& name, const std::vector<Arg>& args) {
    const auto& calls = fake().calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == name && calls[i].args == args) {
            return i;
        }
    }
    return calls.size();
}

// Tells whether the artboard was drawn by itself since the last clearCalls(). Characters go
// through the batch call and do not show here; charactersBatch() is the one to ask for those.
bool drewArtboard(uint64_t artboard) {
    for (const Call& call : fake().callsNamed("artboardDraw")) {
        if (call.args[0] == Arg{artboard}) {
            return true;
        }
    }
    return false;
}

// As indexOfCall(), but whatever the arguments; it too returns the number of calls when nothing
// matches.
size_t indexOfFirst(const std::string& name) {
    const auto& calls = fake().calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == name) {
            return i;
        }
    }
    return calls.size();
}

// Keeps the kind of every event in order, but the details of the last failure and the last level
// only. The log lives as long as the test, so in a test that loads several times the counts add up
// over the loads.
struct EventLog final : GameObserver {
    void onGameEvent(const GameEvent& event) override {
        kinds.push_back(event.kind);
        if (event.kind == GameEventKind::loadFailed) {
            asset = event.asset;
            reason = event.reason;
        }
        if (event.kind == GameEventKind::level) {
            counts = event.counts;
        }
    }
    size_t count(GameEventKind kind) const {
        return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
    }
    std::vector<GameEventKind> kinds;
    std::string asset;
    std::string reason;
    LevelCounts counts;
};

// An object that asks to leave in its first frame.
class Leaver final : public DynamicSceneObject {
public:
    using DynamicSceneObject::DynamicSceneObject;
    // False is the request to leave: the scene then takes the object out of its registry and
    // releases its machine within the same draw.
    bool advance(double) override { return false; }
};

// A headless binding over a folder with the seven level assets (any bytes do for the recording engine)
// and a seeded game.
class SceneTest : public kestro::testing::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        fake().setBounds(artboardBox);
        // A fixed seed, so that the random parts of the level come out alike in every run.
        // TearDown takes it away again.
        GameRandom::seedAll(11);
        // The observer is global and `events` dies with the test, so the one before it is kept
        // here and put back in TearDown.
        previousObserver = setGameObserver(&events);
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folder, which TearDown deletes whole.
        _base = std::filesystem::temp_directory_path() /
                ("wendo-scene-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_base / "assets");
        // The seven level assets and the hints, as the game has them.
        for (const char* asset :
             {Scene::characterAsset, Scene::healthBarAsset, Scene::joystickAsset, Scene::endAsset,
              Scene::zombiesAsset, Scene::bulletsAsset, Scene::backgroundAsset, Hud::asset}) {
            // The stream is a temporary: it closes at the end of this statement, so the file is
            // complete before a load reads it.
            std::ofstream(_base / asset) << "orvo";
        }
    }
    // Lets go of everything that holds an engine object before the live count is taken: artboards
    // the test kept, the scene, the test's file, then the app. A test may have disposed of the
    // scene already, hence the check.
    void TearDown() override {
        _owned.clear();
        if (scene) {
            scene->dispose();
            scene.reset();
        }
        _file.reset();
        _app.reset();
        setGameObserver(previousObserver);
        GameRandom::seedAll(std::nullopt);
        std::filesystem::remove_all(_base);
        // Holds for every test of the fixture: whatever it takes from the engine it must give
        // back, so a leaked machine, artboard or file fails the test that leaked it.
        EXPECT_EQ(fake().liveCount(), 0u);
        FakeEngineTest::TearDown();
    }

    void makeApp(double ratio = 1.0) {
        toolkit::headless::HeadlessConfig config;
        config.assetBase = _base;
        config.devicePixelRatio = ratio;
        _app = std::make_unique<toolkit::headless::HeadlessApp>(config);
    }

    // Runs a load to its end; `scene` holds the level or nothing.
    void load(double ratio = 1.0) {
        // An app that exists is kept, so the ratio counts on the first load only. Tests that load
        // once per case run all their cases on the same app.
        if (!_app) {
            makeApp(ratio);
        }
        bool done = false;
        Scene::load([&](std::unique_ptr<Scene> result) {
            scene = std::move(result);
            done = true;
        });
        // The result arrives through the callback while the app runs frames, so frames are run
        // until it has come, 20 at most, and a load that hangs fails the test instead of blocking
        // it.
        for (int frame = 0; frame < 20 && !done; ++frame) {
            _app->runFrames(1);
        }
        // ASSERT leaves this helper only, not the test that called it. A failed load also ends
        // here normally, with `scene` null, so the tests check `scene` themselves before they use
        // it.
        ASSERT_TRUE(done);
    }

    // One frame of the level that lasts `seconds`. The time is given, not measured: draw(0.0)
    // applies the rules of a frame without moving anything on, while rules that go by the clock
    // need _app->runFrames() as well.
    void draw(double seconds) {
        kestro::FFIOrvoRenderer renderer = kestro::Renderer::make();
        scene->draw(renderer, seconds, viewSize);
    }

    static toolkit::PointerEvent at(double x, double y) {
        toolkit::PointerEvent event;
        event.localPosition = toolkit::Offset{x, y};
        return event;
    }

    // A fresh artboard and machine of their own, for objects the test places.
    std::pair<std::unique_ptr<kestro::Artboard>, std::unique_ptr<kestro::StateMachine>> instance() {
        // The caller answers for both halves. Either a dynamic object takes them, as in place(),
        // or, for static scenery, the test disposes of the machine and keeps the artboard in
        // _owned.
        auto artboard = file().artboard("piece");
        auto machine = artboard->defaultStateMachine();
        return {std::move(artboard), std::move(machine)};
    }

    // Decoded at the first call and kept, apart from the files the scene loads. Its handle belongs
    // to the fake then installed, so a test that installs the fake anew resets _file first.
    kestro::File& file() {
        if (!_file) {
            const uint8_t bytes[] = {1};
            _file = kestro::decodeFFIOrvoFile(bytes);
        }
        return *_file;
    }

    // Adds a T with an artboard and machine of its own; the scene owns it, and the pointer holds
    // until the scene removes it. `position` is the top left corner, not the middle: to centre an
    // object on a point, subtract (600, 450) from the point.
    template <typename T>
    T* place(const Vec2D& position) {
        auto [artboard, machine] = instance();
        return scene->add(std::make_unique<T>(std::move(artboard), std::move(machine), position, *scene));
    }

    // The visible world box of the frame just drawn.
    AABB visibleBox() const {
        const std::array<Vec2D, 4> corners = {Vec2D(0, 0), Vec2D(viewSize.width, 0),
                                              Vec2D(viewSize.width, viewSize.height),
                                              Vec2D(0, viewSize.height)};
        // The corners of the view are taken back into the world with the last frame's inverse
        // transform. The box goes stale as soon as a later frame moves or zooms the camera, so
        // tests that rely on it draw with no time passing.
        return AABB::fromPoints(corners, scene->inverseViewTransform);
    }

    EventLog events;
    GameObserver* previousObserver = nullptr;
    std::unique_ptr<Scene> scene;
    std::filesystem::path _base;
    std::unique_ptr<toolkit::headless::HeadlessApp> _app;
    std::unique_ptr<kestro::File> _file;
    // Artboards behind static scenery. Such an object is built on a reference and does not own its
    // artboard, so the test has to keep it while the scene may still draw it.
    std::vector<std::unique_ptr<kestro::Artboard>> _owned;
};

TEST_F(SceneTest, AFullLoadLaysOutTheWholeLevel) {
    load();
    ASSERT_NE(scene, nullptr);
    const LevelCounts& counts = scene->levelCounts();
    EXPECT_EQ(counts.roads, 10);
    EXPECT_EQ(counts.shadows, 10);
    // The number of pickups depends on the generator, so the test states its limits, 12 to 22, and
    // not the number that seed 11 happens to give.
    EXPECT_GE(counts.pickups, 2 + 10);
    EXPECT_LE(counts.pickups, 2 + 20);
    EXPECT_GT(counts.zombies, 0);
    EXPECT_LE(counts.zombies, 1000);
    EXPECT_EQ(events.count(GameEventKind::load), 1u);
    ASSERT_EQ(events.count(GameEventKind::level), 1u);
    EXPECT_EQ(events.counts.zombies, counts.zombies);

    // Road tiles overlap by 2: the first at -H1, the second at -2.
    std::vector<double> roads;
    // The classification is tested first so that the cast to StaticSceneObject is reached for
    // ground objects only. Width 1200 and x 0 then pick the road tiles out of the ground.
    for (const auto& [object, owned] : scene->objects) {
        if (object->classification() == SceneClassification::ground && object->bounds().width() == 1200.0 &&
            static_cast<StaticSceneObject*>(object)->position().x == 0.0) {
            roads.push_back(static_cast<StaticSceneObject*>(object)->position().y);
        }
    }
    // The registry is keyed by pointer, so its order says nothing about where the tiles lie.
    std::sort(roads.begin(), roads.end());
    ASSERT_GE(roads.size(), 2u);
    // A tile is 900 high and the next one begins 898 further on: -900, then -900 + 898 = -2.
    EXPECT_EQ(roads[0], -900.0);
    EXPECT_EQ(roads[1], -2.0);

    const Hero& hero = scene->hero();
    EXPECT_EQ(hero.position(), Vec2D(600.0, 450.0));
    ASSERT_NE(scene->ending, nullptr);
    ASSERT_NE(scene->beggining, nullptr);
    // The last zombie area starts at the end of segment 5: u = -900 + 6 x 898.
    EXPECT_EQ(scene->ending->position(), Vec2D(0.0, -900.0 + 6 * 898.0 + 1.5 * 900.0));
    // The fence stands at -900 + 5388 + 1350 = 5838, and the hero must hold the same y as his end,
    // or he and the level would disagree on where it is.
    EXPECT_EQ(hero.endY(), scene->ending->position().y);
    // The gate's top left corner is 800 above the hero's starting height: 450 - 800 = -350.
    EXPECT_EQ(scene->beggining->position(), Vec2D(0.0, 450.0 - 800.0));
    EXPECT_EQ(scene->cameraPosition, Vec2D(600.0, 450.0));
    EXPECT_EQ(scene->cameraZoom, 0.5);

    // Every native instance is released exactly once (the fake reports a second release as a fault).
    scene->dispose();
    scene.reset();
    // Counted after both dispose() and the destructor, so destroying a scene that is already
    // disposed must not report it again.
    EXPECT_EQ(events.count(GameEventKind::disposed), 1u);
}

TEST_F(SceneTest, AMissingEntryReleasesMachinesBeforeArtboardsBeforeFiles) {
    // Character, health_bar, joystick and Fence are found; Entry is not.
    fake().scriptHandles("orvoFileArtboardNamed", {0x9001, 0x9002, 0x9003, 0x9004, 0});
    ::testing::internal::CaptureStderr();
    load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "assets/end.orvo: no artboard \"Entry\"\n");
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(events.asset, "assets/end.orvo");
    EXPECT_EQ(events.reason, "no artboard \"Entry\"");

    std::vector<std::string> releases;
    for (const std::string& name : fake().callNames()) {
        // rfind at position 0 asks whether the name begins with "delete". Paints are left out
        // because their release has no place in the order tested here.
        if (name.rfind("delete", 0) == 0 && name != "deleteRenderPaint") {
            releases.push_back(name);
        }
    }
    // All machines go first, then all artboards, then all files: a machine plays on its artboard
    // and an artboard comes from its file, so nothing is released while something made from it
    // still lives. Releasing asset by asset would give the same twelve calls in an order that
    // fails.
    const std::vector<std::string> expected = {"deleteStateMachineInstance",
                                               "deleteStateMachineInstance",
                                               "deleteStateMachineInstance",
                                               "deleteStateMachineInstance",
                                               "deleteArtboardInstance",
                                               "deleteArtboardInstance",
                                               "deleteArtboardInstance",
                                               "deleteArtboardInstance",
                                               "deleteOrvoFile",
                                               "deleteOrvoFile",
                                               "deleteOrvoFile",
                                               "deleteOrvoFile"};
    EXPECT_EQ(releases, expected);
}

TEST_F(SceneTest, AFailedLoadNamesTheAssetAndWhatIsMissing) {
    struct Case {
        const char* name;
        // Runs after the fake is installed anew, since an earlier script would be lost, and gets
        // the asset folder for cases that break a file on disk.
        std::function<void(const std::filesystem::path&)> breakIt;
        // Only the beginning of the printed line. The case of the file that cannot be read stops
        // at the bracket because the reason inside it comes from the system.
        std::string line;
    };
    const std::vector<Case> cases = {
        {"zombie input", [](const auto&) { fake().scriptHandles("stateMachineInstanceNumber", {0}); },
         "assets/zombies_separate.orvo: no number input \"Pose\" in \"Male Zombie 1\"\n"},
        {"undecodable file",
         [](const auto&) {
             fake().scriptHandles("loadOrvoFile", {0x9001, 0});
         },
         "assets/hp_bar.orvo: is not an .orvo file (it does not begin with \"ORVO\")\n"},
        {"missing file",
         [](const std::filesystem::path& base) { std::filesystem::remove(base / Scene::bulletsAsset); },
         "assets/bullets.orvo: cannot be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts on a freshly installed fake, so the bounds have to be set again before
        // the load.
        fake().install();
        fake().setBounds(artboardBox);
        c.breakIt(_base);
        ::testing::internal::CaptureStderr();
        load();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.rfind(c.line, 0), 0u) << printed;
        // One newline: a failed load prints one line, however many assets were still to come.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
        EXPECT_EQ(scene, nullptr);
        EXPECT_EQ(fake().liveCount(), 0u);
        EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
        // Puts back the file that one case removes; for the others it writes the same bytes again.
        std::ofstream(_base / Scene::bulletsAsset) << "orvo";
    }
    // The log is not emptied between the cases, so it holds one failure for each of them.
    EXPECT_EQ(events.count(GameEventKind::loadFailed), cases.size());
}

TEST_F(SceneTest, TheCameraFollowsTheTableOfHeroStates) {
    load();
    ASSERT_NE(scene, nullptr);
    // A frame moves the zoom by seconds x rate of the way to its target, at most the whole way.
    // Here 10 x 0.3 = 3 is cut to 1, so the zoom lands on 0.7 and does not shoot past it.
    draw(10.0); // before start: towards 0.7 at rate 0.3
    EXPECT_DOUBLE_EQ(scene->cameraZoom, 0.7);
    EXPECT_EQ(scene->idleTime, 0.0);
    scene->start();

    // Counts the inputs set to true since the last clearCalls(). It cannot tell which inputs they
    // were, so each check clears the calls right before the frame it is about.
    auto truesSet = [] {
        size_t n = 0;
        for (const Call& call : fake().callsNamed("setBooleanValue")) {
            n += call.args[1] == Arg{true} ? 1 : 0;
        }
        return n;
    };
    draw(1.0); // idle, 1 s: the close row is not reached yet
    EXPECT_DOUBLE_EQ(scene->cameraZoom, 0.7);
    draw(1.5); // idle 2.5 s: close-up at rate 0.3
    EXPECT_DOUBLE_EQ(scene->idleTime, 2.5);
    // The idle time is now 1 + 1.5 = 2.5 s, which selects the close-up at 1.9. The frame covers
    // 1.5 x 0.3 = 0.45 of the way: 0.7 + 1.2 x 0.45 = 1.24.
    EXPECT_DOUBLE_EQ(scene->cameraZoom, 0.7 + (1.9 - 0.7) * 0.45);
    fake().clearCalls();
    draw(0.4); // 2.9 s: no bubble yet
    EXPECT_EQ(truesSet(), 0u);
    draw(0.2); // 3.1 s: the bubble shows
    EXPECT_EQ(truesSet(), 1u);

    struct Row {
        double pull;
        double zoom;
        size_t trues; // joystickActive stays true; then shootingOn and arrowOn
    };
    scene->onPointerDown(at(400, 300));
    // The pull is the distance in y from the press at (400, 300). Each frame lasts a second, long
    // enough to reach the zoom of its row whole, so a row does not depend on the one before it.
    const Row rows[] = {{20, 0.75, 0}, {60, 0.83, 1}, {120, std::nextafter(0.9, 0.0), 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pull);
        scene->onPointerMove(at(400, 300 + row.pull));
        // Cleared after the move, so that only what the frame itself writes is counted.
        fake().clearCalls();
        draw(1.0);
        EXPECT_EQ(scene->idleTime, 0.0);
        EXPECT_NEAR(scene->cameraZoom, row.zoom, 1e-15);
        EXPECT_EQ(truesSet(), row.trues);
    }
    // The double just under 0.9 is about 1e-16 away from it, well within the tolerance of 1e-15
    // above, so that check would let 0.9 itself pass. This one does not.
    EXPECT_LT(scene->cameraZoom, 0.9);
}

TEST_F(SceneTest, ShakeDecaysAndMovesTheCameraSidewaysOnly) {
    load();
    ASSERT_NE(scene, nullptr);
    scene->shake = 1.0;
    // A shake of 1 is used up in 0.2 s; half that time, below, leaves half of it.
    draw(0.2);
    EXPECT_EQ(scene->shake, 0.0);
    scene->shake = 1.0;
    draw(0.1);
    EXPECT_DOUBLE_EQ(scene->shake, 0.5);

    // With no time passing nothing eases, so only the shake moves the view.
    bool moved = false;
    // A single frame may shift the view by nothing, so twenty are drawn and one visible shift is
    // enough. The shake is set again for every frame to keep its strength the same.
    for (int i = 0; i < 20; ++i) {
        scene->shake = -1.0;
        draw(0.0);
        const double zoom = scene->cameraZoom * LevelView::of(viewSize).scale;
        // Where the x translation would be without a shake: the camera's x, scaled, brought to the
        // middle of the view. It is cast to float because the transform holds floats, and the y
        // below is compared exactly.
        const float still = static_cast<float>(-scene->cameraPosition.x * zoom + viewSize.width / 2.0);
        EXPECT_GE(scene->viewTransform[4], still); // the centre goes left, the world right
        EXPECT_EQ(scene->viewTransform[5],
                  static_cast<float>(-scene->cameraPosition.y * zoom + viewSize.height / 2.0));
        moved = moved || scene->viewTransform[4] > still;
    }
    EXPECT_TRUE(moved);
}

TEST_F(SceneTest, FinishedObjectsAreReleasedBeforeTheBatchDraw) {
    load();
    ASSERT_NE(scene, nullptr);
    Leaver* leaver = place<Leaver>(scene->hero().position());
    // Read before the frame, because the object is destroyed during it. Afterwards `leaver` serves
    // only as a key to look up and is not dereferenced.
    const uint64_t machine = handleOf(leaver->stateMachine());
    fake().clearCalls();
    draw(0.016);
    const size_t released = indexOfCall("deleteStateMachineInstance", {Arg{machine}});
    EXPECT_LT(released, indexOfFirst("stateMachineInstanceBatchAdvanceAndRender"));
    EXPECT_EQ(scene->objects.count(leaver), 0u);
    const std::vector<uint64_t> drawn = charactersBatch();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), machine), 0);
}

TEST_F(SceneTest, FallenZombiesLieBeneathStandingCharacters) {
    load();
    ASSERT_NE(scene, nullptr);
    const Vec2D hero = scene->hero().position();
    // Placed 60 lower on the screen than the hero. Going by height alone it would be drawn after
    // him and lie over him, so it comes first in the batch only because it is dead.
    auto* fallen = place<ZombieSceneObject>(hero + Vec2D(0.0, 60.0));
    // The bound keeps the loop finite should the damage not kill; the assertion after it tells the
    // two outcomes apart.
    for (int i = 0; i < 100 && !fallen->dead(); ++i) {
        fallen->damage(*scene->zombiesFile, false);
    }
    ASSERT_TRUE(fallen->dead());
    auto* standing = place<DynamicSceneObject>(hero + Vec2D(0.0, -60.0));
    fake().clearCalls();
    draw(0.0);
    const std::vector<uint64_t> drawn = charactersBatch();
    const auto position = [&](const kestro::StateMachine& m) {
        // A machine that is not in the batch gets the batch's size as its position.
        return std::find(drawn.begin(), drawn.end(), handleOf(m)) - drawn.begin();
    };
    // Makes sure the standing character was drawn at all, so that the comparisons below are
    // between real places.
    ASSERT_LT(position(standing->stateMachine()), static_cast<long>(drawn.size()));
    EXPECT_EQ(position(fallen->stateMachine()), 0);
    // Among the standing, the one higher on the screen is drawn first, so that the hero, 60 lower,
    // covers it.
    EXPECT_LT(position(standing->stateMachine()), position(scene->hero().stateMachine()));
}

TEST_F(SceneTest, ParallaxLayersAreQueriedWithTheVisibleBox) {
    load();
    ASSERT_NE(scene, nullptr);
    // The visible box comes from the last frame's transform, so one frame has to be drawn before
    // the objects can be placed by it.
    draw(0.0);
    const AABB visible = visibleBox();
    auto [outsideArtboard, m1] = instance();
    auto [insideArtboard, m2] = instance();
    // Artboards span (0, 0)-(1200, 900): one object ends 1 unit left of the box, one reaches 1 unit in.
    scene->add(std::make_unique<TreeSceneObject>(*outsideArtboard, Vec2D(visible[0] - 1201.0, visible[1])));
    // The left edge - 1199 + 1200 reaches 1 unit into the view, while the tree's -1201 + 1200
    // stops 1 unit short. Querying with a box that is even slightly too large or too small for
    // these layers would fail one of the two checks.
    scene->add(std::make_unique<CloudSceneObject>(*insideArtboard, Vec2D(visible[0] - 1199.0, visible[1])));
    fake().clearCalls();
    draw(0.0);
    EXPECT_FALSE(drewArtboard(handleOf(*outsideArtboard)));
    EXPECT_TRUE(drewArtboard(handleOf(*insideArtboard)));
    // Scenery needs no machine, so the two that came with the artboards are released by hand. The
    // artboards are kept, as the scene still refers to them.
    m1->dispose();
    m2->dispose();
    _owned.push_back(std::move(outsideArtboard));
    _owned.push_back(std::move(insideArtboard));
}

TEST_F(SceneTest, TheJoystickWorksInDevicePixelsAtRatioTwo) {
    load(2.0);
    ASSERT_NE(scene, nullptr);
    fake().clearCalls();
    scene->onPointerDown(at(100, 200)); // before start: ignored
    scene->onPointerMove(at(130, 200));
    scene->onPointerUp(at(130, 200));
    EXPECT_TRUE(fake().calls().empty());
    EXPECT_FALSE(scene->hero().pointerOrigin().has_value());

    scene->start();
    scene->onPointerDown(at(100, 200));
    // The joystick is drawn in device pixels, (100, 200) x 2, while its origin below stays in
    // logical ones. Mixing the two would put it in the wrong place on any screen with a ratio
    // other than 1.
    EXPECT_EQ(scene->joystickTransform.translation(), Vec2D(200.0, 400.0));
    EXPECT_EQ(*scene->joystickOrigin, Vec2D(100.0, 200.0));
    scene->onPointerMove(at(130, 200));
    const Call cursor = fake().callsNamed("componentSetLocalFromWorld").back();
    // Arguments 5 and 6 are the x and y of the cursor's translation. The pull is 130 - 100 = 30
    // logical pixels and is passed on as 30, not 60: the ratio is in the joystick's own transform
    // already.
    EXPECT_EQ(cursor.args[5], Arg{30.0f});
    EXPECT_EQ(cursor.args[6], Arg{0.0f});
    fake().clearCalls();
    scene->onPointerUp(at(130, 200));
    EXPECT_FALSE(scene->joystickOrigin.has_value());
    EXPECT_EQ(fake().callsNamed("setBooleanValue").back().args[1], Arg{false});
    // Release forgets the origin but leaves the joystick where it was, so it does not jump on the
    // screen.
    EXPECT_EQ(scene->joystickTransform.translation(), Vec2D(200.0, 400.0));
}

// A keyboard's or controller's pull works the joystick at its fixed spot through the hero's own
// rules; the same pull again does nothing, pointer moves and releases leave it alone, a pointer press
// takes the joystick back and the next changed pull takes it again.
TEST_F(SceneTest, ADevicePullWorksTheJoystickAtItsSpotUntilAPointerPresses) {
    load();
    ASSERT_NE(scene, nullptr);
    fake().clearCalls();
    scene->steer(Vec2D(0.0, 65.0)); // before start: ignored
    EXPECT_TRUE(fake().calls().empty());

    scene->start();
    // No frame has been drawn, yet the scene has a size to place the joystick by: the checks below
    // find it at the spot for 1280 x 720, which is 170 from the left edge and 190 from the bottom.
    const Vec2D spot = Scene::virtualJoystickSpot(toolkit::Size{1280.0, 720.0});
    EXPECT_EQ(spot, Vec2D(170.0, 530.0));
    scene->steer(Vec2D(0.0, 65.0));
    EXPECT_TRUE(scene->steeredByDevice());
    EXPECT_EQ(*scene->joystickOrigin, spot);
    EXPECT_EQ(scene->joystickTransform.translation(), spot);
    EXPECT_EQ(scene->hero().state(), HeroState::firing);
    const Call cursor = fake().callsNamed("componentSetLocalFromWorld").back();
    EXPECT_EQ(cursor.args[5], Arg{0.0f});
    EXPECT_EQ(cursor.args[6], Arg{65.0f});

    fake().clearCalls();
    // The same pull a second time must cause no engine call at all, as a held key would otherwise
    // write the inputs again and again.
    scene->steer(Vec2D(0.0, 65.0));
    scene->onPointerMove(at(400, 500));
    scene->onPointerUp(at(400, 500));
    EXPECT_TRUE(fake().calls().empty());
    EXPECT_EQ(scene->hero().state(), HeroState::firing);

    scene->steer(Vec2D(-130.0, 0.0)); // a longer pull, still from the same spot
    EXPECT_EQ(scene->hero().state(), HeroState::walkingAndFiring);
    // The sideways speed is three times the pull, 3 x -130 = -390; the 500 along y is there
    // although this pull has no y part.
    EXPECT_EQ(scene->hero().targetVelocity(), Vec2D(-390.0, 500.0));

    scene->onPointerDown(at(400, 300));
    EXPECT_FALSE(scene->steeredByDevice());
    EXPECT_EQ(*scene->joystickOrigin, Vec2D(400.0, 300.0));
    // A pull of 20 from the new origin only aims. The device's pull of 30 below aims too, so what
    // changes there is the origin, not the state.
    scene->onPointerMove(at(400, 320));
    EXPECT_EQ(scene->hero().state(), HeroState::aiming);
    scene->steer(Vec2D(30.0, 0.0));
    EXPECT_EQ(*scene->joystickOrigin, spot);
    EXPECT_EQ(scene->hero().state(), HeroState::aiming);
    scene->steer(std::nullopt);
    EXPECT_FALSE(scene->joystickOrigin.has_value());
    EXPECT_FALSE(scene->steeredByDevice());
    EXPECT_EQ(scene->hero().state(), HeroState::idle);
    fake().clearCalls();
    scene->steer(std::nullopt); // nothing held, nothing to release
    EXPECT_TRUE(fake().calls().empty());
}

// The still picture under the pause screen advances nothing: no machine moves, the camera and the
// hero stay where the last frame left them.
TEST_F(SceneTest, AStillDrawAdvancesNothing) {
    load();
    ASSERT_NE(scene, nullptr);
    scene->start();
    scene->onPointerDown(at(400, 300));
    // A pull of 150 sets the hero walking, so the frame that follows has motion in it. From a
    // level at rest, a still draw that did advance something might go unnoticed.
    scene->onPointerMove(at(400, 450));
    draw(0.25);
    const Vec2D camera = scene->cameraPosition;
    const Vec2D hero = scene->hero().position();
    const double zoom = scene->cameraZoom;
    fake().clearCalls();
    kestro::FFIOrvoRenderer renderer = kestro::Renderer::make();
    scene->drawStill(renderer, viewSize);
    EXPECT_EQ(scene->cameraPosition, camera);
    EXPECT_EQ(scene->cameraZoom, zoom);
    EXPECT_EQ(scene->hero().position(), hero);
    size_t advances = 0;
    for (const Call& call : fake().calls()) {
        // Without its first letter the word matches both "advance" and "Advance" within a call's
        // name.
        if (call.name.find("dvance") == std::string::npos) {
            continue;
        }
        ++advances;
        for (const Arg& arg : call.args) {
            // Handles and other arguments are of other types; a float in an advancing call is its
            // elapsed time, which has to be 0.
            if (std::holds_alternative<float>(arg)) {
                EXPECT_EQ(std::get<float>(arg), 0.0f) << describe(call);
            }
        }
    }
    EXPECT_GT(advances, 0u); // the batches still run (by no time), so the picture is drawn
}

TEST_F(SceneTest, APressOverASecondAfterDeathEndsTheLevel) {
    load();
    ASSERT_NE(scene, nullptr);
    scene->start();
    const Vec2D hero = scene->hero().position();
    // Artboards span (0, 0)-(1200, 900): these zombies are centred on the hero.
    for (int i = 0; i < 6; ++i) {
        // The first zombie is centred on the hero and each further one is 10 more to the right, so
        // that all of them touch him but no two share a place.
        place<ZombieSceneObject>(hero - Vec2D(600.0 - 10.0 * i, 450.0));
    }
    for (int i = 0; i < 200 && !scene->hero().dead(); ++i) {
        // The app's frames move the clock, the draw of no time lets the scene act on it. The
        // hero's time since death therefore stays at 0 until the draws of 0.5 and 1.0 s below.
        _app->runFrames(7); // the contact test runs at most every 100 ms of clock time
        draw(0.0);
    }
    ASSERT_TRUE(scene->hero().dead());
    EXPECT_EQ(events.count(GameEventKind::death), 1u);
    draw(0.5);
    scene->onPointerDown(at(300, 300)); // 0.5 s after death: the joystick as usual
    EXPECT_TRUE(scene->joystickOrigin.has_value());
    EXPECT_FALSE(scene->isOver());
    scene->onPointerUp(at(300, 300));
    draw(1.0);
    fake().clearCalls();
    scene->onPointerDown(at(300, 300)); // 1.5 s after it: the exit
    EXPECT_TRUE(scene->exitRequested);
    EXPECT_TRUE(scene->isOver());
    // The press that leaves the level must not switch the joystick on as well.
    EXPECT_TRUE(fake().callsNamed("setBooleanValue").empty());

    // A dead hero draws no joystick.
    fake().clearCalls();
    draw(0.016);
    EXPECT_FALSE(drewArtboard(handleOf(*scene->joystickArtboard)));
}

TEST_F(SceneTest, TheFenceCountsFromItsLineAndOnlyWhileInView) {
    load();
    ASSERT_NE(scene, nullptr);
    // The hero stands at y 450; a fence 900 high at y 150 has its line exactly there.
    auto* onTheLine = place<Ending>(Vec2D(0.0, 150.0));
    auto* outOfView = place<Ending>(Vec2D(100000.0, 149.0));
    // The line lies 300 below a fence's top: 149 + 300 = 449, just above the hero at 450, so this
    // fence counts. The one at 150 has its line at 450, and standing exactly on it does not count
    // yet.
    auto* passed = place<Ending>(Vec2D(0.0, 149.0));
    EXPECT_EQ(passed->fenceHeight(), 900.0);
    // The scene judges the end of the level by `ending`, so the fence made here takes the place of
    // the one that was loaded.
    scene->ending = passed;
    draw(0.25);
    EXPECT_EQ(onTheLine->endTime(), 0.0);
    EXPECT_EQ(outOfView->endTime(), 0.0);
    EXPECT_EQ(passed->endTime(), 0.25);
    EXPECT_TRUE(scene->reachedEnd());
    // 0.25 + 31 x 0.25 = 8.0. Quarters add up without rounding in binary, which is why the times
    // can be compared exactly. At 8 s the level still runs, and the next frame takes it past.
    for (int i = 0; i < 31; ++i) {
        draw(0.25);
    }
    EXPECT_EQ(passed->endTime(), 8.0);
    EXPECT_FALSE(scene->isOver());
    draw(0.25);
    EXPECT_TRUE(scene->isOver());
    // Reported once, when the line is crossed, and not again in the frames that follow.
    EXPECT_EQ(events.count(GameEventKind::endReached), 1u);
}

TEST_F(SceneTest, AFenceThatHasStartedCountsOnOutOfViewSoWalkingOnStillEndsTheLevel) {
    load();
    ASSERT_NE(scene, nullptr);
    auto* fence = place<Ending>(Vec2D(0.0, 149.0)); // its line is one unit above the hero
    scene->ending = fence;
    draw(0.25);
    ASSERT_EQ(fence->endTime(), 0.25);
    // The hero walks on: the fence leaves the view.
    fence->move(Vec2D(0.0, -100000.0));
    draw(0.25);
    ASSERT_FALSE(AABB::testOverlap(visibleBox(), fence->bounds()));
    // 0.25 with the fence in view, 0.25 after it left and 30 x 0.25 = 7.5 here make 8.0, the same
    // limit as for a fence that stays in view.
    for (int i = 0; i < 30; ++i) {
        draw(0.25);
    }
    EXPECT_EQ(fence->endTime(), 8.0);
    EXPECT_FALSE(scene->isOver());
    draw(0.25);
    EXPECT_TRUE(scene->isOver());
}

TEST_F(SceneTest, TheHintsSitAboveTheOverlayLayerAndBelowTheJoystick) {
    load();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->hud, nullptr);
    scene->start();
    fake().clearCalls();
    draw(0.016);
    const auto& calls = fake().calls();
    std::vector<size_t> draws;
    size_t lastBatch = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "artboardDraw") {
            draws.push_back(i);
        } else if (calls[i].name == "stateMachineInstanceBatchAdvanceAndRender") {
            lastBatch = i;
        }
    }
    // The kill counter and the gun hint, after the overlay batch; then the joystick.
    ASSERT_GE(draws.size(), 3u);
    // The last three single draws are the two hints and the joystick. If the third from the end
    // comes after the last batch, so do the other two.
    EXPECT_GT(draws[draws.size() - 3], lastBatch);
    EXPECT_EQ(calls[draws.back()].args[0], Arg{handleOf(*scene->joystickArtboard)});
}

TEST_F(SceneTest, TheGateOpensAtStart) {
    load();
    ASSERT_NE(scene, nullptr);
    fake().clearCalls();
    scene->start();
    const std::vector<Call> lookups = fake().callsNamed("stateMachineInstanceNumber");
    // Starting looks up one number input, the gate's own, and the last number written is 1, which
    // opens it.
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].args,
              (std::vector<Arg>{handleOf(scene->beggining->stateMachine()), std::string("numdoor")}));
    EXPECT_EQ(fake().callsNamed("setNumberValue").back().args[1], Arg{1.0f});
    EXPECT_EQ(events.count(GameEventKind::start), 1u);
}

// The registry, on an empty level.
class SceneRegistryTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Built directly and not loaded, so there is no hero, gate or scenery: what the registry
        // and the trees hold is what the test put there.
        scene = std::make_unique<Scene>();
    }
};

TEST_F(SceneRegistryTest, CharactersGetAMarginOfTenAndSceneryNone) {
    auto* mover = place<DynamicSceneObject>(Vec2D(5.0, 7.0));
    auto [artboard, machine] = instance();
    auto* ground = scene->add(std::make_unique<StaticSceneObject>(*artboard, Vec2D(5.0, 7.0)));
    // The bounds are (5, 7) to (1205, 907), and 10 on every side gives (-5, -3) to (1215, 917).
    // The margin lets a character move a little without its leaf in the tree being replaced;
    // scenery gets none.
    EXPECT_EQ(scene->dynamicTree.nodes()[mover->proxyId].aabb.values(),
              AABB::fromValues(-5.0, -3.0, 1215.0, 917.0).values());
    EXPECT_EQ(scene->staticTree.nodes()[ground->proxyId].aabb.values(), ground->bounds().values());
    machine->dispose();
    _owned.push_back(std::move(artboard));
}

TEST_F(SceneRegistryTest, RemoveDisposesOnceAndUnlinks) {
    auto* mover = place<DynamicSceneObject>(Vec2D(0.0, 0.0));
    // The handle and the proxy are copied first, because remove() destroys the object.
    const uint64_t machine = handleOf(mover->stateMachine());
    const int id = mover->proxyId;
    scene->remove(*mover);
    EXPECT_TRUE(scene->objects.empty());
    EXPECT_FALSE(fake().isLive(machine));
    bool found = false;
    scene->dynamicTree.query(AABB::fromValues(-1e6, -1e6, 1e6, 1e6), [&](int proxy, SceneObject*) {
        found = found || proxy == id;
        // True keeps the query going, so that the whole tree is searched for the old proxy.
        return true;
    });
    EXPECT_FALSE(found);
    scene->dispose(); // the removed object is not released again (the fake would report it)
}

TEST_F(SceneRegistryTest, MovingByZeroRefreshesBoundsAndTransform) {
    auto* mover = place<DynamicSceneObject>(Vec2D(10.0, 20.0));
    fake().setBounds({0, 0, 2000, 900}); // the artboard grew past its enlarged box
    fake().clearCalls();
    mover->move(Vec2D(0.0, 0.0));
    // The position stays (10, 20) and the size is read anew from the artboard: 10 + 2000 = 2010
    // and 20 + 900 = 920. A move by zero is thus the way to pick up an artboard that changed its
    // size.
    EXPECT_EQ(mover->bounds().values(), AABB::fromValues(10.0, 20.0, 2010.0, 920.0).values());
    ASSERT_EQ(fake().callsNamed("artboardSetRenderTransform").size(), 1u);
    // The leaf was made for 1210 + 10 = 1220 on the right and no longer holds the object, so it is
    // replaced. The new one reaches 100 beyond the bounds on that side, not 10.
    EXPECT_EQ(scene->dynamicTree.nodes()[mover->proxyId].aabb.values()[2], 2010.0f + 100.0f);
}

TEST_F(SceneRegistryTest, ARemovedPieceIsKeptAndRestartsAsANewOneWould) {
    // Everything a piece shows of its state, in one value to compare. A new field that changes
    // during flight belongs here too, or a reused piece could carry it over unnoticed.
    const auto state = [](const ArmSceneObject& limb) {
        return std::tuple(limb.position(), limb.velocity(), limb.spinSpeed(), limb.altitude(),
                          limb.verticalSpeed(), limb.scale(), limb.landed(), limb.restTime(),
                          limb.groundPosition(), limb.bounds().values(), limb.classification());
    };
    GameRandom::seedAll(5);
    ArmSceneObject* fresh = spawnLimb(*scene, file(), "Leg", Vec2D(30.0, 40.0));
    ASSERT_NE(fresh, nullptr);
    const auto started = state(*fresh);
    const uint64_t machine = handleOf(fresh->stateMachine());
    // Runs the piece until it asks to leave, so that its state has moved well away from the start
    // before it is kept.
    while (fresh->advance(0.1)) {
    }
    scene->remove(*fresh);
    EXPECT_TRUE(scene->objects.empty());
    EXPECT_EQ(scene->spareCount(), 1u);
    // Unlike other removed objects, a piece keeps its machine: it is set aside, not disposed of.
    EXPECT_TRUE(fake().isLive(machine));

    // Another kind does not take it.
    ASSERT_NE(spawnHead(*scene, file(), Vec2D(0.0, 0.0)), nullptr);
    EXPECT_EQ(scene->spareCount(), 1u);

    // The same seed as for the first spawn, since the head took numbers in between. A reused piece
    // has to draw the same numbers in the same order as a new one for the states to match.
    GameRandom::seedAll(5);
    fake().clearCalls();
    ArmSceneObject* reused = spawnLimb(*scene, file(), "Leg", Vec2D(30.0, 40.0));
    EXPECT_EQ(reused, fresh);
    EXPECT_EQ(state(*reused), started);
    EXPECT_EQ(scene->spareCount(), 0u);
    EXPECT_EQ(scene->objects.count(reused), 1u);
    EXPECT_EQ(scene->dynamicTree.nodes()[reused->proxyId].userData, reused);
    // No artboard or machine is looked up: saving that work is what the spare is for.
    EXPECT_TRUE(fake().callsNamed("orvoFileArtboardNamed").empty());
    EXPECT_TRUE(fake().callsNamed("orvoArtboardStateMachineDefault").empty());
    // Reset first, so that nothing set for the new start is undone.
    EXPECT_EQ(indexOfFirst("stateMachineInstanceReset"), 0u);
    EXPECT_LT(indexOfCall("artboardSetFrameOrigin", {handleOf(reused->artboard()), false}),
              fake().calls().size());
    scene->remove(*reused);
    scene->dispose(); // the spare is released once (the fake would report a second release)
}

// Pieces that play does without: a level loads without them and plays on, the hero dying, zombies
// dying and heads popping, until it is over.
TEST_F(SceneTest, ALevelLoadsAndPlaysWithoutThePiecesPlayDoesWithout) {
    std::vector<std::string> zombies;
    for (const char* kind : {"Male Zombie ", "Female Zombie "}) {
        for (int n = 1; n <= 8; ++n) {
            zombies.push_back(kind + std::to_string(n));
        }
    }
    std::vector<std::string> all = zombies;
    all.insert(all.end(), {"Death", "Head", "Arm", "Leg", "Leg bone"});
    struct Case {
        const char* name;
        std::vector<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"Death", {"Death"}},      {"Head", {"Head"}},         {"Arm", {"Arm"}},
        {"Leg", {"Leg"}},          {"Leg bone", {"Leg bone"}}, {"one zombie", {"Female Zombie 5"}},
        {"every zombie", zombies}, {"all of them", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the new fake comes in, because the file's handle belongs to the one installed for
        // the last case.
        _file.reset();
        fake().install();
        fake().setBounds(artboardBox);
        for (const std::string& name : c.missing) {
            fake().setMissing(name);
        }
        const auto lacks = [&c](const char* name) {
            return std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
        };
        ::testing::internal::CaptureStderr();
        load();
        // A piece that play can do without is passed over silently; nothing is printed for it.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(scene, nullptr);
        // The level is without zombies exactly when all 16 kinds are gone. The lists of the last
        // two cases have 16 and 21 names, the others one each, so the size of the list tells.
        EXPECT_EQ(scene->levelCounts().zombies == 0, c.missing.size() >= zombies.size());
        scene->start();

        const Vec2D hero = scene->hero().position();
        std::vector<ZombieSceneObject*> crowd;
        for (int i = 0; i < 6; ++i) {
            // These zombies come from the test's own file, so there is a crowd to kill the hero
            // even where the level has none.
            crowd.push_back(place<ZombieSceneObject>(hero - Vec2D(600.0 - 10.0 * i, 450.0)));
        }
        for (int i = 0; i < 200 && !scene->hero().dead(); ++i) {
            _app->runFrames(7);
            draw(0.0);
        }
        ASSERT_TRUE(scene->hero().dead());
        size_t markers = 0;
        for (const auto& [object, owned] : scene->objects) {
            // typeid compares the exact type. The marker is a plain DynamicSceneObject, and a
            // dynamic_cast would count the objects of every class derived from it as well.
            markers += typeid(*object) == typeid(DynamicSceneObject) ? 1 : 0;
        }
        EXPECT_EQ(markers, lacks("Death") ? 0u : 1u);

        size_t pieces = 0;
        for (ZombieSceneObject* zombie : crowd) {
            for (int call = 0; call < 20 && !zombie->dead(); ++call) {
                zombie->damage(*scene->zombiesFile, true);
            }
            EXPECT_TRUE(zombie->dead());
        }
        for (const auto& [object, owned] : scene->objects) {
            pieces += dynamic_cast<ArmSceneObject*>(object) != nullptr ? 1 : 0;
        }
        // Which limbs fly off varies, so the number is certain only when none of the three kinds
        // exists: it has to be 0.
        if (lacks("Arm") && lacks("Leg") && lacks("Leg bone")) {
            EXPECT_EQ(pieces, 0u);
        }
        EXPECT_EQ(spawnHead(*scene, *scene->zombiesFile, hero) == nullptr, lacks("Head"));
        // At most 22 x 0.5 = 11 s of play, so a level that does not end fails the check below
        // instead of looping on.
        for (int i = 0; i < 22 && !scene->isOver(); ++i) {
            draw(0.5);
        }
        EXPECT_TRUE(scene->isOver());
        // Released inside the loop, since each case checks for leaks on its own and the next one
        // installs a new fake.
        scene->dispose();
        scene.reset();
        _file.reset();
        EXPECT_EQ(fake().liveCount(), 0u);
        EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
    }
}

// What is there must be whole: a piece without its machine or an input that play asks for fails the
// load, as do the shot word and the zombies' inputs.
TEST_F(SceneTest, APieceThatIsThereButBrokenStillFailsTheLoad) {
    // Each row sets one of the first two fields and leaves the other null. The name alone would
    // not do: an artboard that is absent may be fine where the same artboard without a machine is
    // an error.
    struct Case {
        const char* missing;        // a name no lookup finds, or
        const char* withoutMachine; // an artboard without a default state machine
        std::string line;
    };
    const std::string zombies = "assets/zombies_separate.orvo: ";
    const Case cases[] = {
        {nullptr, "Head", zombies + "artboard \"Head\" has no default state machine\n"},
        {"numRot3D", nullptr, zombies + "no number input \"numRot3D\" in \"Head\"\n"},
        {"End", nullptr, zombies + "no trigger input \"End\" in \"Arm\"\n"},
        {nullptr, "Leg bone", zombies + "artboard \"Leg bone\" has no default state machine\n"},
        {nullptr, "Female Zombie 4", zombies + "artboard \"Female Zombie 4\" has no default state machine\n"},
        {"Bullet_3", nullptr, zombies + "no trigger input \"Bullet_3\" in \"Male Zombie 1\"\n"},
        {"Pew", nullptr, "assets/wendo_v3.orvo: no artboard \"Pew\"\n"},
        {nullptr, "Pew", "assets/wendo_v3.orvo: artboard \"Pew\" has no default state machine\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake().install();
        fake().setBounds(artboardBox);
        if (c.missing != nullptr) {
            fake().setMissing(c.missing);
        }
        if (c.withoutMachine != nullptr) {
            fake().setWithoutMachine(c.withoutMachine);
        }
        ::testing::internal::CaptureStderr();
        load();
        // Compared whole, so this also shows that nothing else is printed and that the line names
        // the artboard on which the input was asked for.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(scene, nullptr);
        EXPECT_EQ(fake().liveCount(), 0u);
        EXPECT_THAT(fake().faults(), ::testing::IsEmpty());
    }
}

TEST_F(SceneTest, TheLookAheadAndTheZoomReachTheirTargetsInOneLongEnoughFrame) {
    load();
    ASSERT_NE(scene, nullptr);
    draw(1.0); // before start there is no look-ahead
    EXPECT_EQ(scene->cameraOffset, Vec2D(0.0, 0.0));
    scene->start();
    // One second is just enough for the whole way and 1.75 s is more than enough. Both must land
    // on the same offset, so the share of the way has to be cut off at 1.
    for (double seconds : {1.0, 1.75}) {
        SCOPED_TRACE(seconds);
        scene->cameraOffset = Vec2D(0.0, 0.0);
        scene->idleTime = 0.0;
        draw(seconds); // idle, the idle time stays at 2 at most: the look-ahead row
        EXPECT_EQ(scene->cameraOffset, Vec2D(0.0, scene->viewSize.height / 3.9)); // the virtual view's
        // Back to 0, as idle time that adds up past 2 s would select the close-up and not the
        // look-ahead.
        scene->idleTime = 0.0;
    }
    draw(0.5);
    EXPECT_LT(scene->cameraOffset.y, scene->viewSize.height / 3.9 + 1e-9);
    scene->onPointerDown(at(400, 300)); // aiming: zoom 0.75 at rate 3
    // A third of a second at rate 3 is the whole way, so the zoom is exactly 0.75 and needs no
    // tolerance.
    draw(1.0 / 3.0);
    EXPECT_EQ(scene->cameraZoom, 0.75);
}

TEST_F(SceneTest, AimingResetsTheIdleTimeAndHidesTheBubble) {
    load();
    ASSERT_NE(scene, nullptr);
    scene->start();
    kestro::StateMachine& machine = scene->hero().stateMachine();
    // The input is looked up here only for its handle, by which the writes to the bubble are told
    // from those to the hero's other inputs.
    const uint64_t bubble =
        dynamic_cast<const kestro::OrvoFFIReference&>(*machine.boolean("Bubble")).pointer();
    const auto bubbleWrites = [bubble] {
        std::vector<bool> values;
        for (const Call& call : fake().callsNamed("setBooleanValue")) {
            if (call.args[0] == Arg{bubble}) {
                values.push_back(std::get<bool>(call.args[1]));
            }
        }
        return values;
    };
    draw(3.5);
    ASSERT_GT(scene->idleTime, 3.0);
    // One write in the whole list: the bubble is switched on once. After the press, below, it is
    // switched off once.
    EXPECT_EQ(bubbleWrites(), std::vector<bool>{true});
    fake().clearCalls();
    scene->onPointerDown(at(400, 300));
    draw(0.016);
    EXPECT_EQ(scene->idleTime, 0.0);
    EXPECT_EQ(bubbleWrites(), std::vector<bool>{false});
}

TEST_F(SceneTest, ADeadHeroHisHealthBarAndTheJoystickAreNotDrawn) {
    load();
    ASSERT_NE(scene, nullptr);
    scene->start();
    const Vec2D hero = scene->hero().position();
    for (int i = 0; i < 6; ++i) {
        place<ZombieSceneObject>(hero - Vec2D(600.0 - 10.0 * i, 450.0));
    }
    for (int i = 0; i < 200 && !scene->hero().dead(); ++i) {
        _app->runFrames(7);
        draw(0.0);
    }
    ASSERT_TRUE(scene->hero().dead());
    // A value of its own, so that both ways to go wrong show: counting on would give 1.266 and
    // resetting would give 0.
    scene->idleTime = 1.25;
    fake().clearCalls();
    draw(0.016);
    EXPECT_EQ(scene->idleTime, 1.25); // dead keeps the idle time
    const std::vector<Call> batches = fake().callsNamed("stateMachineInstanceBatchAdvanceAndRender");
    ASSERT_GE(batches.size(), 1u); // the characters, then the overlays if there are any
    const std::vector<uint64_t> characters = charactersBatch();
    EXPECT_EQ(std::count(characters.begin(), characters.end(), handleOf(scene->hero().stateMachine())), 0);
    // His death marker is the character in his place.
    bool markerDrawn = false;
    for (const auto& [object, owned] : scene->objects) {
        if (typeid(*object) == typeid(DynamicSceneObject)) {
            const uint64_t machine = handleOf(static_cast<DynamicSceneObject*>(object)->stateMachine());
            // The marker has to be in the batch exactly once; drawn twice it fails as surely as
            // not drawn.
            markerDrawn = std::count(characters.begin(), characters.end(), machine) == 1;
        }
    }
    EXPECT_TRUE(markerDrawn);
    // No health bar: with no shot words and nothing in the air, the overlay layer has nothing to draw.
    for (size_t i = 1; i < batches.size(); ++i) {
        EXPECT_TRUE(batches[i].bytes.empty());
    }
    EXPECT_FALSE(drewArtboard(handleOf(*scene->joystickArtboard)));
}

TEST_F(SceneTest, WithoutTheDoorAndTruckInputsTheMarkersOnlyCountTime) {
    // Set before the load, so that the level is built with both inputs absent. The load must still
    // succeed, as play can do without them.
    fake().setMissing("numdoor");
    fake().setMissing("NumTruck");
    load();
    ASSERT_NE(scene, nullptr);
    fake().clearCalls();
    scene->start();
    EXPECT_TRUE(fake().callsNamed("setNumberValue").empty());
    auto* passed = place<Ending>(Vec2D(0.0, 149.0)); // its line just above the hero (see the fence test)
    scene->ending = passed;
    fake().clearCalls();
    draw(0.25);
    EXPECT_EQ(passed->endTime(), 0.25);
    EXPECT_TRUE(scene->reachedEnd());
    // The fence did ask its machine for the input and found none. Without this check the test
    // would also pass if the fence had stopped asking.
    EXPECT_NE(indexOfCall("stateMachineInstanceNumber",
                          {Arg{handleOf(passed->stateMachine())}, Arg{std::string("NumTruck")}}),
              fake().calls().size());
}

TEST_F(SceneRegistryTest, AFreshObjectHasNoProxyAndItsArtboardsBoundsAtItsPosition) {
    auto [artboard, machine] = instance();
    // Lives on the stack and is not added to the scene, so the scene will not release it and the
    // test disposes of it at the end. Until an object is added its proxy is -1.
    DynamicSceneObject mover(std::move(artboard), std::move(machine), Vec2D(5.0, 7.0), *scene);
    EXPECT_EQ(mover.proxyId, -1);
    EXPECT_EQ(mover.bounds().values(), AABB::fromValues(5.0, 7.0, 1205.0, 907.0).values());
    auto [sceneryArtboard, sceneryMachine] = instance();
    const StaticSceneObject ground(*sceneryArtboard, Vec2D(-3.0, 2.0));
    EXPECT_EQ(ground.proxyId, -1);
    EXPECT_EQ(ground.bounds().values(), AABB::fromValues(-3.0, 2.0, 1197.0, 902.0).values());
    mover.dispose();
    sceneryMachine->dispose();
    _owned.push_back(std::move(sceneryArtboard));
}

TEST_F(SceneRegistryTest, AZeroMoveInsideTheEnlargedBoxLeavesTheTreeButRefreshesBoundsAndTransform) {
    auto* mover = place<DynamicSceneObject>(Vec2D(10.0, 20.0));
    const int id = mover->proxyId;
    const auto leaf = scene->dynamicTree.nodes()[id].aabb.values();
    // The new bounds, (10, 20) to (1205, 920), still lie within the leaf made at the start, (0,
    // 10) to (1220, 930). The tree therefore needs no change, and both the proxy and its box stay
    // as they were.
    fake().setBounds({0, 0, 1195, 900}); // the artboard shrank a little
    fake().clearCalls();
    mover->move(Vec2D(0.0, 0.0));
    EXPECT_EQ(mover->proxyId, id);
    EXPECT_EQ(scene->dynamicTree.nodes()[id].aabb.values(), leaf);
    EXPECT_EQ(mover->bounds().values(), AABB::fromValues(10.0, 20.0, 1205.0, 920.0).values());
    const std::vector<Call> transforms = fake().callsNamed("artboardSetRenderTransform");
    // The transform is written once even though neither position nor leaf changed, with the
    // position (10, 20) as its translation.
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(transforms[0].args[5], Arg{10.0f});
    EXPECT_EQ(transforms[0].args[6], Arg{20.0f});
}

} // namespace
} // namespace wendo
