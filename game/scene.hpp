#pragma once

// The level: the one object that holds everything a running level consists of. It owns the two AABB
// trees that index the scene objects by their bounds (the moving ones in dynamicTree, the scenery in
// staticTree), every registered object, the hero, the camera and view state, the on-screen joystick,
// the scenery animations, the shadow path and paint, and the level's loaded files, artboards and state
// machines. Loading and assembly, the frame, input and the lifecycle are separate source files of this
// unit (scene_load.cpp, scene_frame.cpp, scene_input.cpp).

#include "aabb_tree.hpp"
#include "beggining.hpp"
#include "ending.hpp"
#include "game_events.hpp"
#include "game_random.hpp"
#include "hero.hpp"
#include "hud.hpp"
#include "math/mat2d.hpp"
#include "math/vec2d.hpp"
#include "orvo_kestro.hpp"
#include "scenery.hpp"
#include "static_scene_object.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/pointer_event.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace wendo {

// What Scene::load obtained, in three release lists. release() disposes every state machine in list
// order, then every artboard, then every file; it runs once (later calls do nothing).
class LoadedAssets {
public:
    LoadedAssets() = default;
    LoadedAssets(const LoadedAssets&) = delete;
    LoadedAssets& operator=(const LoadedAssets&) = delete;
    ~LoadedAssets() { release(); }

    kestro::File& add(std::unique_ptr<kestro::File> file);
    kestro::Artboard& add(std::unique_ptr<kestro::Artboard> artboard);
    kestro::StateMachine& add(std::unique_ptr<kestro::StateMachine> machine);
    // Hands an artboard or machine over to a new owner (the level's gate and fence), so that it is
    // released exactly once.
    std::unique_ptr<kestro::Artboard> take(kestro::Artboard& artboard);
    std::unique_ptr<kestro::StateMachine> take(kestro::StateMachine& machine);

    void release();

    const std::vector<std::unique_ptr<kestro::File>>& files() const { return _files; }
    const std::vector<std::unique_ptr<kestro::Artboard>>& artboards() const { return _artboards; }
    const std::vector<std::unique_ptr<kestro::StateMachine>>& machines() const { return _machines; }

private:
    std::vector<std::unique_ptr<kestro::File>> _files;
    std::vector<std::unique_ptr<kestro::Artboard>> _artboards;
    std::vector<std::unique_ptr<kestro::StateMachine>> _machines;
};

class Scene {
public:
    using ObjectMap = std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>>;
    using ObjectNode = ObjectMap::node_type;
    // Removed objects kept for reuse, of all kinds together; enough for the pieces a fight has in the
    // air at once.
    static constexpr size_t maxSpares = 64;
    // Seconds after the hero's death from which a press returns to the menu.
    static constexpr double exitDelay = 1.0;
    static constexpr uint32_t shadowColor = 0x5524161B;
    static constexpr const char* characterAsset = "assets/wendo_v3.orvo";
    static constexpr const char* healthBarAsset = "assets/hp_bar.orvo";
    static constexpr const char* joystickAsset = "assets/wendo_joystick.orvo";
    static constexpr const char* endAsset = "assets/end.orvo";
    static constexpr const char* zombiesAsset = "assets/zombies_separate.orvo";
    static constexpr const char* bulletsAsset = "assets/bullets.orvo";
    static constexpr const char* backgroundAsset = "assets/wendo_background.orvo";

    // Completes later, on the UI thread, with an assembled level or with nullptr when an asset is
    // missing or malformed (everything obtained is released first, and the reason is reported).
    using LoadCompletion = std::function<void(std::unique_ptr<Scene>)>;
    // Told, before `done` gets nullptr, the asset that failed and what is wrong with it.
    using LoadFailure = std::function<void(const std::string& asset, const std::string& reason)>;
    static void load(LoadCompletion done, LoadFailure failed = {});

    // An empty level as a fresh record has it (no assets, no hero, nothing laid out): for tests and
    // tools that place objects themselves.
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Registers `object` in the tree its classification selects and takes ownership of it.
    template <typename T>
    T* add(std::unique_ptr<T> object) {
        T* raw = object.get();
        _register(std::move(object));
        return raw;
    }
    // Registers a spare from takeSpare() again, with the map node it had.
    SceneObject* add(ObjectNode node);
    // Unlinks the leaf of `object` and disposes it exactly once and forgets it, unless it has a
    // spareKind() and fewer than maxSpares are kept: then it is kept, undisposed, as a spare. Only for
    // registered objects.
    void remove(SceneObject& object);
    // Keeps `object`, which was never added, as a spare.
    void addSpare(std::unique_ptr<SceneObject> object);
    // A spare of `kind` with its map node, in no tree and no longer among the spares, or an empty node.
    ObjectNode takeSpare(std::string_view kind);
    size_t spareCount() const { return _spares.size(); }
    // Copies the position (the argument is not kept) and sets the zoom.
    void setCamera(const Vec2D& position, double zoom);

    // The frame: advances the level by `seconds` and draws it for `size` (device pixels), through the
    // virtual view of LevelView.
    void draw(kestro::Renderer& renderer, double seconds, toolkit::Size size);
    // Draws the level as the last draw() left it, advancing nothing and drawing no random number: the
    // picture under the pause screen.
    void drawStill(kestro::Renderer& renderer, toolkit::Size size);
    // Stops or restarts the level's real-time gates (the hero's stopwatches).
    void setPaused(bool paused);

    void start();
    void onPointerDown(const toolkit::PointerEvent& event);
    void onPointerMove(const toolkit::PointerEvent& event);
    void onPointerUp(const toolkit::PointerEvent& event);
    // A keyboard's or controller's pull (logical pixels from the joystick's centre), or nothing when
    // they hold nothing. The joystick then sits at a fixed spot, virtualJoystickSpot(), and the pull
    // works it and the hero as a pointer held there and moved by the pull would. A pointer press
    // takes the joystick back; the next changed pull takes it again. Repeating the same pull does
    // nothing.
    void steer(const std::optional<Vec2D>& pull);
    // Where the joystick sits while a device steers, in logical pixels of a view of `logicalSize`.
    static Vec2D virtualJoystickSpot(toolkit::Size logicalSize);
    bool steeredByDevice() const { return _steeringByDevice; }
    bool isOver() const;
    bool reachedEnd() const;
    // Releases every native instance the level holds, exactly once. The scene is not used afterwards.
    void dispose();

    // The scene unit's generator (cloud jitter, pickup positions, screen shake).
    static GameRandom& random();

    AABBTree<SceneObject> dynamicTree;
    AABBTree<SceneObject> staticTree;
    // Every object added and not yet removed, owned; the hero is not among them.
    ObjectMap objects;
    Mat2D viewTransform;
    Mat2D inverseViewTransform;
    Vec2D cameraPosition{0.0, 0.0};
    Vec2D cameraOffset{0.0, 0.0};
    std::vector<std::unique_ptr<kestro::StateMachine>> treeMachines;
    std::vector<std::unique_ptr<kestro::StateMachine>> cloudMachines;
    double cameraZoom = 1.0;
    std::unique_ptr<LoadedAssets> releaseLoaded;
    kestro::File* zombiesFile = nullptr;
    kestro::File* characterFile = nullptr;
    std::unique_ptr<Hero> _character;
    std::unique_ptr<kestro::Animation> road1Breeze;
    std::unique_ptr<kestro::Animation> road2Breeze;
    kestro::Artboard* joystickArtboard = nullptr;
    kestro::StateMachine* joystickMachine = nullptr;
    std::unique_ptr<kestro::BooleanInput> joystickActiveInput;
    std::unique_ptr<kestro::BooleanInput> shootingOnInput;
    std::unique_ptr<kestro::BooleanInput> arrowOnInput;
    std::unique_ptr<kestro::Component> joystickCursor;
    std::unique_ptr<kestro::StateMachine> bushMachine;
    Beggining* beggining = nullptr;
    Ending* ending = nullptr;
    bool exitRequested = false;
    double shake = 0.0;
    bool started = false;
    std::unique_ptr<kestro::RenderPath> shadowPath;
    std::unique_ptr<kestro::RenderPaint> shadowPaint;
    double idleTime = 0.0;
    // The frame's virtual view size (LevelView), in virtual pixels: what the camera's look-ahead and
    // the rail gun's reach are measured against.
    toolkit::Size viewSize{0.0, 0.0};
    std::optional<Vec2D> joystickOrigin;
    Mat2D joystickInverse;
    Mat2D joystickTransform;
    // The hints and kill counter; absent when the HUD file could not be loaded (the level plays on
    // without them).
    std::unique_ptr<Hud> hud;

    // The inputs of the private constructor, gathered by load(); nothing else can make a Scene of one.
    struct Assembly;

    Hero& hero() const { return *_character; }
    // What the assembly added, by kind.
    const LevelCounts& levelCounts() const { return _counts; }

private:
    friend struct SceneTestAccess;
    friend struct SceneLoader;

    // The joystick's press, drag and release, from a pointer or a device's pull.
    void _press(const Vec2D& origin);
    void _drag(const Vec2D& position, const Vec2D& delta);
    void _release();
    // The layers of the frame, with the visible lists of the last advance; machines move by `seconds`.
    void _drawLayers(kestro::Renderer& renderer, toolkit::Size size, const LevelView& view, double seconds);

    // The private constructor: fills the record, makes the hero and lays out the whole level.
    explicit Scene(Assembly& assembly);
    void _register(std::unique_ptr<SceneObject> object);
    void _createProxy(SceneObject& object);
    AABBTree<SceneObject>& _treeFor(SceneClassification classification);

    // Layout steps of the assembly.
    void _layRoad(Assembly& assembly, GameRandom& local);
    void _addPickup(kestro::File& bulletsFile, const Vec2D& position, std::optional<int> bulletType);
    std::unique_ptr<kestro::Artboard> _pickupArtboard(kestro::File& bulletsFile,
                                                      std::unique_ptr<kestro::StateMachine>& machine);

    // Frame steps.
    struct CameraTarget {
        Vec2D lookAhead{0.0, 0.0};
        double zoom = 0.0;
        double rate = 0.0;
    };
    CameraTarget _cameraTarget(double seconds, double height);
    void _placeCamera(double seconds, toolkit::Size size, double viewScale, const CameraTarget& target);
    void _gatherVisible(const AABB& visible);
    void _advanceVisible(double seconds);
    void _advancePass(const std::vector<DynamicSceneObject*>& pass,
                      std::vector<kestro::StateMachine*>& machines, double seconds);
    void _drawShadows(kestro::Renderer& renderer);
    Hud::Status _hudStatus() const;
    void _reserveDrawLists(size_t objectCount);
    void _drawParallax(kestro::Renderer& renderer, toolkit::Size size, const Vec2D& factors,
                       SceneClassification layer);

    LevelCounts _counts{};
    bool _disposed = false;
    // A device's pull works the joystick (not a pointer), and the pull last applied.
    bool _steeringByDevice = false;
    std::optional<Vec2D> _devicePull;
    // Removed objects that have a spareKind(), undisposed, with their map nodes.
    std::vector<ObjectNode> _spares;

    // The frame's lists, kept between frames so that a steady frame allocates nothing.
    std::vector<StaticSceneObject*> _grounds;
    std::vector<StaticSceneObject*> _shadows;
    std::vector<DynamicSceneObject*> _characters;
    std::vector<DynamicSceneObject*> _fallen;
    std::vector<DynamicSceneObject*> _flyers;
    std::vector<DynamicSceneObject*> _finished;
    std::vector<kestro::StateMachine*> _drawMachines;
    std::vector<kestro::StateMachine*> _overlayMachines;
    std::vector<kestro::StateMachine*> _sceneryMachines;
    // The frame's query met the end fence.
    bool _endingVisible = false;
};

} // namespace wendo
