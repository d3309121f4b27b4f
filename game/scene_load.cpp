// Loading a level and laying it out. Scene::load fetches the level's seven files one after another,
// looks up every artboard and state machine the level is built from, checks what the actors will need
// during play, and hands everything to the private constructor, which lays out the road, the scenery,
// the pickups, the zombies and the two markers. A load either yields a complete level or releases what
// it obtained and yields nothing.

#include "scene.hpp"

#include "asset_diagnosis.hpp"
#include "pickup.hpp"
#include "static_scene_object.hpp"
#include "toolkit/binding.hpp"
#include "zombie.hpp"

#include <array>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace wendo {

// Drives a level's loading as a chain of callbacks and then builds the level from what they
// gathered. SceneLoader::fetch and receive alternate over levelAssets; after each file takeFrom
// records its artboards and machines in this struct, and after the last one checkPlayAssets,
// fetchHud and finish follow. The struct's `loaded` list owns the files and the artboards and
// machines added to it, while the raw pointers only borrow them, so they hold good when the list
// moves into the Scene. A failed lookup throws an AssetError, which receive turns into a call of
// fail. Inside the constructor, _layRoad needs the hero, and the fence needs the end line that
// _layRoad sets.
struct Scene::Assembly {
    std::unique_ptr<LoadedAssets> loaded = std::make_unique<LoadedAssets>();
    kestro::File* characterFile = nullptr;
    kestro::Artboard* characterArtboard = nullptr;
    kestro::StateMachine* characterMachine = nullptr;
    kestro::Artboard* healthBarArtboard = nullptr;
    kestro::StateMachine* healthBarMachine = nullptr;
    kestro::Artboard* joystickArtboard = nullptr;
    kestro::StateMachine* joystickMachine = nullptr;
    kestro::Artboard* fenceArtboard = nullptr;
    kestro::StateMachine* fenceMachine = nullptr;
    kestro::Artboard* entryArtboard = nullptr;
    kestro::StateMachine* entryMachine = nullptr;
    kestro::File* zombiesFile = nullptr;
    kestro::File* bulletsFile = nullptr;
    kestro::File* backgroundFile = nullptr;
    kestro::Artboard* road1Artboard = nullptr;
    kestro::Artboard* road2Artboard = nullptr;
    kestro::Artboard* road1ShadowsArtboard = nullptr;
    kestro::Artboard* road2ShadowsArtboard = nullptr;
    std::vector<kestro::Artboard*> treeArtboards;
    std::vector<kestro::Artboard*> cloudsArtboards;
    std::vector<kestro::Artboard*> rockArtboards;
    // Owned here and not by `loaded`, so both SceneLoader::fail and Scene::dispose have to dispose
    // of it separately.
    std::unique_ptr<kestro::StateMachine> bushMachine;
    std::unique_ptr<Hud> hud;
};

namespace {

// The order is a contract with takeFrom, whose cases are positions in this array: moving an entry
// means moving its case too.
constexpr std::array<const char*, 7> levelAssets = {
    Scene::characterAsset, Scene::healthBarAsset, Scene::joystickAsset,   Scene::endAsset,
    Scene::zombiesAsset,   Scene::bulletsAsset,   Scene::backgroundAsset,
};

// Spares of each flying piece made at load: about as many as the first fight knocks off before the
// first of them lands, rests and leaves.
constexpr int sparePiecesPerKind = 12;

// A level asset that is missing something: which asset, and what.
class AssetError : public std::runtime_error {
public:
    AssetError(std::string_view assetName, const std::string& reason)
        : std::runtime_error(reason), asset(assetName) {}
    // A copy, so the name outlives the view it was built from while the error travels up to
    // receive.
    std::string asset;
};

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The caller owns the artboard it gets and never sees a null one; `asset` and `name` end up in the
// error if the lookup fails.
std::unique_ptr<kestro::Artboard> requireArtboard(kestro::File& file, std::string_view asset,
                                                  std::string_view name) {
    auto artboard = file.artboard(name);
    if (!artboard) {
        throw AssetError(asset, "no artboard " + quoted(name));
    }
    return artboard;
}

// `name` only serves the error message: the machine taken is the artboard's default one, whatever
// it is called.
std::unique_ptr<kestro::StateMachine> requireMachine(kestro::Artboard& artboard, std::string_view asset,
                                                     std::string_view name) {
    auto machine = artboard.defaultStateMachine();
    if (!machine) {
        throw AssetError(asset, "artboard " + quoted(name) + " has no default state machine");
    }
    return machine;
}

// A throw-away instance of an artboard and its machine, made only to check what play will ask of them.
struct Probe {
    std::unique_ptr<kestro::Artboard> artboard;
    std::unique_ptr<kestro::StateMachine> machine;
    // Both this and `name` are views, so the strings behind them must outlive the probe.
    std::string_view asset;
    std::string_view name;

    // The members are initialised in the order they are declared, so `artboard` already holds the
    // instance when requireMachine reads it; `found` is empty by then. Declaring `machine` first
    // would dereference a null pointer.
    Probe(std::unique_ptr<kestro::Artboard> found, std::string_view assetName, std::string_view artboardName)
        : artboard(std::move(found)), machine(requireMachine(*artboard, assetName, artboardName)),
          asset(assetName), name(artboardName) {}
    // The machine goes before the artboard it was made from.
    ~Probe() {
        machine->dispose();
        artboard->dispose();
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Only the presence of the input is checked here, as in the two checks below; no value is set.
    void number(std::string_view input) const {
        if (!machine->number(input)) {
            fail("number", input);
        }
    }
    void boolean(std::string_view input) const {
        if (!machine->boolean(input)) {
            fail("boolean", input);
        }
    }
    void trigger(std::string_view input) const {
        if (!machine->trigger(input)) {
            fail("trigger", input);
        }
    }
    // Builds the text the player's log will show: for number("Pose") on the first male zombie it
    // is: no number input "Pose" in "Male Zombie 1".
    [[noreturn]] void fail(std::string_view kind, std::string_view input) const {
        throw AssetError(asset,
                         "no " + std::string(kind) + " input " + quoted(input) + " in " + quoted(name));
    }
};

// The probe of a piece play does without: nothing when `file` lacks the artboard, and an asset error
// when the artboard is there without its state machine.
std::unique_ptr<Probe> probeIfPresent(kestro::File& file, std::string_view asset, std::string_view name) {
    auto artboard = file.artboard(name);
    return artboard ? std::make_unique<Probe>(std::move(artboard), asset, name) : nullptr;
}

// The artboard stays with the caller; only the machine made for the check is disposed of.
void checkMachineOf(kestro::Artboard& artboard, std::string_view asset, std::string_view name) {
    auto machine = requireMachine(artboard, asset, name);
    machine->dispose();
}

// What play cannot do without: the hero's "Pew", the inputs of every zombie, head and limb artboard the
// zombies file has, and the tree, cloud and bullets machines. The pieces play skips when they are
// missing are not required: "Death" (the hero then dies without a death marker), a zombie artboard
// (none of that kind is placed), "Head" (no head pops) and "Arm", "Leg" or "Leg bone" (none of that
// piece is knocked off).
void checkPlayAssets(Scene::Assembly& a) {
    {
        // The block ends the probe's life at once, so its instance is gone before the zombies are
        // probed.
        const Probe pew(requireArtboard(*a.characterFile, Scene::characterAsset, "Pew"),
                        Scene::characterAsset, "Pew");
    }
    for (const char* kind : {"Male Zombie ", "Female Zombie "}) {
        // Two kinds times eight numbers gives sixteen names, from "Male Zombie 1" to "Female
        // Zombie 8"; those the file lacks are passed over.
        for (int n = 1; n <= 8; ++n) {
            // Declared outside the probe's scope because the probe keeps only a view of it.
            const std::string name = kind + std::to_string(n);
            if (const auto zombie = probeIfPresent(*a.zombiesFile, Scene::zombiesAsset, name)) {
                zombie->number("Pose");
                zombie->number("Hit");
                zombie->boolean("IsDeath");
                zombie->boolean("Death_2");
                zombie->trigger("Bullet_1");
                zombie->trigger("Bullet_2");
                zombie->trigger("Bullet_3");
            }
        }
    }
    if (const auto head = probeIfPresent(*a.zombiesFile, Scene::zombiesAsset, "Head")) {
        head->number("numRot2D");
        head->number("numRot3D");
    }
    for (const char* name : {"Arm", "Leg", "Leg bone"}) {
        if (const auto piece = probeIfPresent(*a.zombiesFile, Scene::zombiesAsset, name)) {
            piece->number("numAmount");
            piece->trigger("End");
        }
    }
    // The lists were filled by `numbered`, which counts from 1, so index 0 is reported as
    // "Tree_1".
    for (size_t i = 0; i < a.treeArtboards.size(); ++i) {
        checkMachineOf(*a.treeArtboards[i], Scene::backgroundAsset, "Tree_" + std::to_string(i + 1));
    }
    for (size_t i = 0; i < a.cloudsArtboards.size(); ++i) {
        checkMachineOf(*a.cloudsArtboards[i], Scene::backgroundAsset, "Cloud_" + std::to_string(i + 1));
    }
    // A bullets file without a default artboard only loses its pickups; one with an artboard but no
    // machine could not show them.
    if (auto bullets = a.bulletsFile->defaultArtboard()) {
        checkMachineOf(*bullets, Scene::bulletsAsset, "the default artboard");
        // This artboard was made for the check alone and is in no release list, so it is disposed
        // of here; _pickupArtboard asks the file for another one per pickup.
        bullets->dispose();
    }
}

// The returned reference stays owned by the load list, which is why the assembly can keep plain
// pointers to it. The frame origin is touched only when the caller passes false.
kestro::Artboard& addArtboard(Scene::Assembly& a, kestro::File& file, std::string_view asset,
                              std::string_view name, bool frameOrigin = true) {
    auto artboard = requireArtboard(file, asset, name);
    if (!frameOrigin) {
        artboard->setFrameOrigin(false);
    }
    return a.loaded->add(std::move(artboard));
}

kestro::StateMachine& addMachine(Scene::Assembly& a, kestro::Artboard& artboard, std::string_view asset,
                                 std::string_view name) {
    return a.loaded->add(requireMachine(artboard, asset, name));
}

// Appends prefix1 to prefixN in order, so "Tree_" with a count of 4 gives Tree_1 to Tree_4. One
// missing number fails the load, and the error names the background asset whatever file is passed.
void numbered(Scene::Assembly& a, kestro::File& file, const char* prefix, int count,
              std::vector<kestro::Artboard*>& into) {
    for (int i = 1; i <= count; ++i) {
        into.push_back(&addArtboard(a, file, Scene::backgroundAsset, prefix + std::to_string(i), false));
    }
}

// The lookups of one asset, in the order the level is built from them.
void takeFrom(Scene::Assembly& a, size_t index, kestro::File& file) {
    const char* asset = levelAssets[index];
    switch (index) {
    case 0:
        a.characterFile = &file;
        a.characterArtboard = &addArtboard(a, file, asset, "Character");
        a.characterMachine = &addMachine(a, *a.characterArtboard, asset, "Character");
        break;
    case 1:
        a.healthBarArtboard = &addArtboard(a, file, asset, "health_bar");
        a.healthBarMachine = &addMachine(a, *a.healthBarArtboard, asset, "health_bar");
        break;
    case 2:
        a.joystickArtboard = &addArtboard(a, file, asset, "joystick", false);
        a.joystickMachine = &addMachine(a, *a.joystickArtboard, asset, "joystick");
        break;
    case 3:
        a.fenceArtboard = &addArtboard(a, file, asset, "Fence", false);
        a.fenceMachine = &addMachine(a, *a.fenceArtboard, asset, "Fence");
        a.entryArtboard = &addArtboard(a, file, asset, "Entry", false);
        a.entryMachine = &addMachine(a, *a.entryArtboard, asset, "Entry");
        break;
    case 4:
        a.zombiesFile = &file;
        // No artboard is looked up yet: zombies are made from the file one by one in _layRoad, and
        // checkPlayAssets probes what they need.
        break;
    case 5:
        a.bulletsFile = &file;
        break;
    case 6: {
        a.backgroundFile = &file;
        a.road1Artboard = &addArtboard(a, file, asset, "Road_1");
        a.road2Artboard = &addArtboard(a, file, asset, "Road_2");
        a.road1ShadowsArtboard = &addArtboard(a, file, asset, "Road_1_Shadows");
        a.road2ShadowsArtboard = &addArtboard(a, file, asset, "Road_2_Shadows");
        numbered(a, file, "Tree_", 4, a.treeArtboards);
        numbered(a, file, "Cloud_", 3, a.cloudsArtboards);
        numbered(a, file, "Rock_", 4, a.rockArtboards);
        auto bush = requireArtboard(file, asset, "Small Bush");
        // Taken while `bush` still owns the artboard, as the move below empties it. Unlike the
        // trees' machines this one may be null, and its users test for that.
        a.bushMachine = bush->defaultStateMachine();
        bush->setFrameOrigin(false);
        // The bush joins the four rocks, so _layRoad picks it like a rock, one choice among five.
        a.rockArtboards.push_back(&a.loaded->add(std::move(bush)));
        break;
    }
    default:
        assert(false && "takeFrom: no such level asset");
    }
}

} // namespace

// The asynchronous side of Scene::load: one job per load, alive while an asset request holds it.
struct SceneLoader {
    // The callbacks hold it through a shared pointer, so the assembly outlives the function that
    // asked for a file and goes away with the last callback.
    struct Job {
        Scene::LoadCompletion done;
        Scene::LoadFailure failed;
        Scene::Assembly assembly;
        // Set when the job is made, before the first request, so the reported load time covers the
        // requests, the checks and the building of the level.
        std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    };

    static void fetch(std::shared_ptr<Job> job, size_t index) {
        // The lambda copies the shared pointer, which keeps the job alive until the answer
        // arrives.
        toolkit::rootBundle().load(
            levelAssets[index], [job, index](toolkit::AssetResult result) { receive(job, index, result); });
    }

    // Indices 0 to 5 request the next file and return; index 6 falls through to the checks and
    // then the HUD. An AssetError from any step inside the try block ends the load in `fail`, so
    // no further file is requested.
    static void receive(const std::shared_ptr<Job>& job, size_t index, const toolkit::AssetResult& result) {
        try {
            const char* asset = levelAssets[index];
            if (!result.ok()) {
                throw AssetError(asset, "cannot be read (" + result.error() + ")");
            }
            std::unique_ptr<kestro::File> decoded = kestro::decodeFFIOrvoFile(*result);
            if (!decoded) {
                throw AssetError(asset, unloadableReason(*result));
            }
            // The file enters the load list before its lookups run, so if takeFrom throws, the
            // release in `fail` covers the file as well.
            takeFrom(job->assembly, index, job->assembly.loaded->add(std::move(decoded)));
            if (index + 1 < levelAssets.size()) {
                fetch(job, index + 1);
                return;
            }
            checkPlayAssets(job->assembly);
        } catch (const AssetError& error) {
            fail(*job, error);
            return;
        }
        // Reached only when the seven files are in and the checks have passed.
        fetchHud(job);
    }

    // The hints are not needed to play: a HUD file that cannot be used is named on stderr and the
    // level starts without it.
    static void fetchHud(std::shared_ptr<Job> job) {
        toolkit::rootBundle().load(Hud::asset, [job](toolkit::AssetResult result) {
            // Filled by whichever branch fails, and printed only if no HUD came out of it.
            std::string reason;
            if (!result.ok()) {
                reason = "cannot be read (" + result.error() + ")";
            } else if (std::unique_ptr<kestro::File> file = kestro::decodeFFIOrvoFile(*result)) {
                job->assembly.hud = Hud::make(std::move(file), reason);
            } else {
                reason = unloadableReason(*result);
            }
            if (!job->assembly.hud) {
                std::fprintf(stderr, "%s: %s; the level shows no hints\n", Hud::asset, reason.c_str());
            }
            // Runs with or without a HUD: the Scene then gets a null `hud`, which _drawLayers and
            // dispose test for.
            finish(*job);
        });
    }

    // What was obtained is released first, then the problem is printed, emitted as an event and
    // passed to the callbacks.
    static void fail(Job& job, const AssetError& error) {
        // The bush machine is in no release list; it goes first, before its artboard.
        if (job.assembly.bushMachine) {
            // Set only once takeFrom has reached the bush in the last file, so a failure in an
            // earlier file finds it null.
            job.assembly.bushMachine->dispose();
            job.assembly.bushMachine.reset();
        }
        job.assembly.loaded->release();
        printAssetProblem(error.asset, error.what());
        GameEvent event;
        event.kind = GameEventKind::loadFailed;
        event.asset = error.asset;
        event.reason = error.what();
        emitGameEvent(event);
        // The failure callback is optional, unlike `done`, which load asserts.
        if (job.failed) {
            job.failed(error.asset, error.what());
        }
        // A failed load still completes, with a null level and after `failed`, so a caller waiting
        // on `done` hears back either way.
        job.done(nullptr);
    }

    static void finish(Job& job) {
        // Plain `new`, because std::make_unique could not reach the private constructor.
        std::unique_ptr<Scene> scene(new Scene(job.assembly));
        GameEvent event;
        event.kind = GameEventKind::level;
        // Read before the scene is moved into `done` below; afterwards the pointer here is null.
        event.counts = scene->levelCounts();
        event.loadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - job.began).count();
        emitGameEvent(event);
        job.done(std::move(scene));
    }
};

// `done` is required and receives the level or null; `failed` may be left empty. The load event
// goes out before the first file is requested.
void Scene::load(LoadCompletion done, LoadFailure failed) {
    assert(done && "load: no completion");
    GameEvent event;
    event.kind = GameEventKind::load;
    emitGameEvent(event);
    auto job = std::make_shared<SceneLoader::Job>();
    job->done = std::move(done);
    job->failed = std::move(failed);
    SceneLoader::fetch(std::move(job), 0);
}

// Delegates to the default constructor first, then takes over the assembly. The steps below depend
// on their order: the zombies file and the hero must be set before _layRoad uses them.
Scene::Scene(Assembly& a) : Scene() {
    // Only the owner changes: the artboards and machines that `a` points to stay where they are
    // and can still be used through it below.
    releaseLoaded = std::move(a.loaded);
    characterFile = a.characterFile;
    zombiesFile = a.zombiesFile;
    joystickArtboard = a.joystickArtboard;
    joystickMachine = a.joystickMachine;
    bushMachine = std::move(a.bushMachine);
    hud = std::move(a.hud);

    // These three and the cursor are not among the things checkPlayAssets requires, so each use
    // tests them for null and skips what is absent.
    joystickActiveInput = joystickMachine->boolean("joystickActive");
    shootingOnInput = joystickMachine->boolean("shootingOn");
    arrowOnInput = joystickMachine->boolean("arrowOn");
    joystickCursor = joystickArtboard->component("cursor");

    const AABB road1 = a.road1Artboard->bounds();
    // The middle of a road box that begins at the origin. With a height of 1000, segment 0 is
    // placed at -1000 and segment 1 at -2, so the hero starts at 500, well into segment 1.
    const Vec2D heroStart(road1.width() / 2.0, road1.height() / 2.0);
    _character = std::make_unique<Hero>(*a.characterArtboard, *a.healthBarArtboard, *a.healthBarMachine,
                                        *a.characterMachine, heroStart, *this);

    // The same shadow artboard is passed for each segment of its kind, so Scene::draw advances
    // just these two animations, and only if the file has them.
    road1Breeze = a.road1ShadowsArtboard->animationNamed("Breeze");
    road2Breeze = a.road2ShadowsArtboard->animationNamed("Breeze");

    // Drives the choice of trees, clouds and rocks, the tree and rock positions and the number of
    // pickups per segment; cloud and pickup positions use random() instead. Adding or reordering
    // draws changes what the later ones get.
    GameRandom local("assembly");
    // One machine per artboard, not per tree placed: the trees share four artboards, so a frame
    // advances four machines however many trees stand along the road.
    for (kestro::Artboard* artboard : a.treeArtboards) {
        treeMachines.push_back(artboard->defaultStateMachine());
        assert(treeMachines.back() && "checked by load");
    }
    for (kestro::Artboard* artboard : a.cloudsArtboards) {
        cloudMachines.push_back(artboard->defaultStateMachine());
        assert(cloudMachines.back() && "checked by load");
    }
    _layRoad(a, local);

    const Vec2D& start = _character->position();
    // Two pickups ahead of the hero, one to each side. A draw of 0.75 gives a spread of 125, which
    // puts the left one at start.x - 125 and the right one at start.x + 375; an `ahead` draw of
    // 0.5 adds 15 to the 300.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<kestro::StateMachine> machine;
        auto artboard = _pickupArtboard(*a.bulletsFile, machine);
        if (!artboard) {
            // Without a default artboard in the bullets file, nothing is placed and nothing is
            // counted.
            continue;
        }
        const double spread = (2.0 * random().nextDouble() - 1.0) * 250.0;
        const double ahead = random().nextDouble() * 30.0;
        const Vec2D at(start.x + (i == 0 ? -250.0 : 250.0) + spread, start.y + 300.0 + ahead);
        add(std::make_unique<Pickup>(std::move(artboard), std::move(machine), at, *this, i));
        ++_counts.pickups;
    }

    // Valid only after _layRoad, which sets the end line.
    const double endY = _character->endY();
    // `take` moves the artboard and the machine out of the release list, so the marker owns them
    // and they are not released twice. `ending` is a plain pointer to an object the level holds.
    ending = add(std::make_unique<Ending>(releaseLoaded->take(*a.fenceArtboard),
                                          releaseLoaded->take(*a.fenceMachine), Vec2D(0.0, endY), *this));
    beggining = add(std::make_unique<Beggining>(releaseLoaded->take(*a.entryArtboard),
                                                releaseLoaded->take(*a.entryMachine),
                                                Vec2D(0.0, start.y - 800.0), *this));
    // The zoom the first frames ease away from: before the start the target is 0.7 at a rate of
    // 0.3, so a frame of 0.1 seconds moves it from 0.5 to 0.506.
    setCamera(heroStart, 0.5);
}

// The artboard is the result and its machine comes back through `machine`, which is left alone
// when the result is null. Both belong to the caller, who passes them to the pickup.
std::unique_ptr<kestro::Artboard> Scene::_pickupArtboard(kestro::File& bulletsFile,
                                                         std::unique_ptr<kestro::StateMachine>& machine) {
    auto artboard = bulletsFile.defaultArtboard();
    if (!artboard) {
        return nullptr;
    }
    artboard->setFrameOrigin(false);
    machine = artboard->defaultStateMachine();
    assert(machine && "checked by load");
    return artboard;
}

// Ten road segments with their shadows, tree columns on both sides with rocks on the road, two bands
// of clouds, and pickups and zombies on segments 1 to 5; sets the hero's end line.
void Scene::_layRoad(Assembly& a, GameRandom& local) {
    const std::vector<kestro::Artboard*>& trees = a.treeArtboards;
    const std::vector<kestro::Artboard*>& clouds = a.cloudsArtboards;
    const std::vector<kestro::Artboard*>& rocks = a.rockArtboards;
    auto pick = [&local](const std::vector<kestro::Artboard*>& list) -> kestro::Artboard& {
        // nextInt gets the list's size as its bound, so the list must not be empty; here they hold
        // four trees, three clouds and five rocks.
        return *list[static_cast<size_t>(local.nextInt(static_cast<int>(list.size())))];
    };
    const double h1 = a.road1Artboard->bounds().height();
    // `u` is the road's cursor and the other four belong to the side columns. Each column is
    // filled until it passes `u` and keeps its overshoot for the next segment, so the spacing runs
    // on across the road joints.
    double u = -h1, treeLeft = -h1, cloudLeft = -h1, cloudRight = -h1, treeRight = -h1;
    double zombieEnd = 0.0;
    for (int j = 0; j < 10; ++j) {
        const bool even = j % 2 == 0;
        kestro::Artboard& road = even ? *a.road1Artboard : *a.road2Artboard;
        kestro::Artboard& shadows = even ? *a.road1ShadowsArtboard : *a.road2ShadowsArtboard;
        // Shadow and road share one position, since _drawShadows places the shadow by its own
        // position.
        add(std::make_unique<ShadowSceneObject>(shadows, Vec2D(0.0, u)));
        add(std::make_unique<StaticSceneObject>(road, Vec2D(0.0, u)));
        _counts.shadows++;
        _counts.roads++;
        const AABB box = road.bounds();
        const double w = box.width(), h = box.height();
        // Leaves out 700 units of the road's width, as the rocks do with a margin of 350 on each
        // side.
        const Vec2D spawnArea(w - 700.0, h);
        // Neighbouring segments overlap by 2 units, which leaves no gap between them. From here on
        // `u` is where the next segment starts: with heights of 1000 it goes from -1000 to -2,
        // then to 996.
        u += h - 2.0;

        while (treeLeft < u) {
            kestro::Artboard& tree = pick(trees);
            const double x = local.nextDouble() * 30.0 - 80.0;
            add(std::make_unique<TreeSceneObject>(tree, Vec2D(x, treeLeft)));
            _counts.trees++;
            // Just over half a tree's height, so the trees in a column overlap: a tree 500 high
            // puts the next one 260 further on. The height must be positive for the loop to end.
            treeLeft += 0.52 * tree.bounds().height();
            for (int r = 0; r < 3; ++r) {
                kestro::Artboard& rock = pick(rocks);
                const double rx = 350.0 + local.nextDouble() * (w - 700.0);
                // The cursor has already moved on, so the three rocks lie within 100 units of
                // where the next left tree will stand. The right column adds no rocks.
                const double ry = treeLeft + (2.0 * local.nextDouble() - 1.0) * 100.0;
                add(std::make_unique<StaticSceneObject>(rock, Vec2D(rx, ry)));
                _counts.rocks++;
            }
        }
        // Lays rows of three clouds, 500 units apart, outward from `x`: the left band starts at
        // -250, -750 and -1250, and each cloud is then shifted by up to 50 units either way.
        auto cloudRow = [&](double& cursor, double x, double step) {
            while (cursor < u) {
                double cx = x;
                for (int c = 0; c < 3; ++c) {
                    kestro::Artboard& cloud = pick(clouds);
                    const double dx = random().nextDouble() * 100.0 - 50.0;
                    const double dy = random().nextDouble() * 100.0 - 50.0;
                    add(std::make_unique<CloudSceneObject>(cloud, Vec2D(cx + dx, cursor + dy)));
                    _counts.clouds++;
                    cx += step;
                }
                cursor += 500.0;
            }
        };
        cloudRow(cloudLeft, -250.0, -500.0);
        // The right band needs its own cursor: the left call has already moved its cursor past
        // `u`, so sharing it would lay no clouds here.
        cloudRow(cloudRight, w + 250.0, 500.0);
        while (treeRight < u) {
            kestro::Artboard& tree = pick(trees);
            add(std::make_unique<TreeSceneObject>(tree,
                                                  Vec2D(w + local.nextDouble() * 30.0 + 80.0, treeRight)));
            _counts.trees++;
            treeRight += 0.52 * tree.bounds().height();
        }

        // The first segment and the last four get scenery only.
        if (j < 1 || j > 5) {
            continue;
        }
        // nextInt(3) yields 0 to 2, so a segment tries for two to four pickups.
        const int pickups = local.nextInt(3) + 2;
        for (int p = 0; p < pickups; ++p) {
            std::unique_ptr<kestro::StateMachine> machine;
            auto artboard = _pickupArtboard(*a.bulletsFile, machine);
            if (!artboard) {
                continue;
            }
            const double px = random().nextDouble() * (w - 700.0);
            // Counted from the advanced `u`: with heights of 1000, the pass for j = 1 spreads its
            // pickups between 996 and 1996.
            const double py = u + random().nextDouble() * h;
            add(std::make_unique<Pickup>(std::move(artboard), std::move(machine), Vec2D(px, py), *this));
            _counts.pickups++;
        }
        for (int z = 0; z < 200; ++z) {
            // May yield nothing, as when the file lacks the artboard of that kind, so 200 is the
            // number of tries per segment and the count holds only those made.
            if (auto zombie = ZombieSceneObject::make(*zombiesFile, spawnArea, *this, u)) {
                add(std::move(zombie));
                _counts.zombies++;
            }
        }
        // Ends as the value from the pass for j = 5, which is 4988 with heights of 1000.
        zombieEnd = u;
    }
    // One and a half road heights past the last zombie segment's cursor: 4988 + 1500 = 6488 in the
    // same example. The constructor places the fence at this line.
    _character->setEndY(zombieEnd + 1.5 * h1);
    _character->prepareShots();
    // Reserved before the spares are prepared, so keeping up to maxSpares of them does not
    // reallocate the list.
    _spares.reserve(maxSpares);
    prepareSparePieces(*this, *zombiesFile, sparePiecesPerKind);
    // Room for every piece a fight knocks off, so that adding one does not rehash the set.
    objects.reserve(objects.size() + 256);
    // Comes last here because it sizes the lists by the objects laid so far.
    _reserveDrawLists(objects.size());
}

} // namespace wendo
