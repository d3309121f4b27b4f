#pragma once

// The player's hero. He walks down the road under the on-screen joystick: a small pull aims, a larger
// pull fires, a large pull walks and fires while it steers sideways. Pickups arm him; zombies that
// touch him hurt him, and the fifth touch kills him and puts a death animation in his place. A health
// bar follows his helmet with a little lag. The scene advances him among the characters every frame and
// forwards the joystick's pointer events to him; he is in neither tree nor the scene's object set.

#include "aabb_tree.hpp"
#include "dynamic_scene_object.hpp"
#include "game_random.hpp"
#include "projectile.hpp"
#include "toolkit/stopwatch.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace wendo {

class ZombieSceneObject;

// Index order is observable: the scene compares states by index.
enum class HeroState { idle, aiming, firing, walkingAndFiring, dead };

enum class HeroWeapon { none, machineGun, railGun };

std::string_view heroWeaponName(HeroWeapon weapon);

class Hero final : public DynamicSceneObject {
public:
    // The health bar's offset from the hero's position (plus the helmet's offset).
    static constexpr Vec2D healthTargetOffset{-240.0, -150.0};
    static constexpr double machineGunCooldown = 0.028;
    static constexpr double railGunCooldown = 0.44;
    static constexpr double pickupCooldown = 0.3;
    static constexpr int overlayFrames = 11;
    static constexpr size_t maxSpareShotWords = 32;
    static constexpr size_t maxSpareProjectiles = 64;
    // What prepareShots() makes: the machine gun fires two shots every other frame at 60 Hz, each
    // with a word shown for overlayFrames frames and a streak flying for half a second.
    static constexpr size_t preparedShotWords = 24;
    static constexpr size_t preparedMachineGunShots = 40;
    static constexpr size_t preparedRailGunShots = 2;

    // The artboards and machines belong to the level's loaded assets: the hero never releases them.
    Hero(kestro::Artboard& characterArtboard, kestro::Artboard& healthBarArtboard,
         kestro::StateMachine& healthBarMachine, kestro::StateMachine& characterMachine,
         const Vec2D& position, Scene& scene);
    ~Hero() override;

    // One step: health bar, aim, velocity, end fence and road edges, contact test, firing, shots, death.
    bool advance(double seconds) override;
    bool doesDraw() const override { return !_dead; }
    void draw(kestro::Renderer& renderer) override;
    // Releases the comic words and projectiles; the artboards stay with the level's assets.
    void dispose() override;

    HeroState state() const { return _dead ? HeroState::dead : _currentState; }

    // Positions in logical pixels of the view; the delta is not used.
    void onPointerDown(const Vec2D& position);
    void onPointerMove(const Vec2D& position, const Vec2D& delta);
    void onPointerUp();

    void showBubble();
    void hideBubble();

    // Holds or releases the two real-time gates (contact test, head pops) with the game's pause, so
    // that a paused level resumes exactly where it stopped.
    void setPaused(bool paused);

    // The scene's frame: the shots' strokes under the view transform, and the top layer's machines
    // (the health bar while alive, then every comic word still on screen).
    void drawProjectiles(kestro::Renderer& renderer);
    void addBatchMachines(std::vector<kestro::StateMachine*>& list);

    // Fills the spare shot words and projectiles up to what the fastest firing keeps in flight, at
    // level load, so that firing makes no engine instances, paths or objects. Draws no random number.
    void prepareShots();

    // Set by the level's assembly to the y of the end fence.
    void setEndY(double endY) { _endY = endY; }
    double endY() const { return _endY; }

    bool dead() const { return _dead; }
    double deathTime() const { return _deathTime; }
    double hitsTaken() const { return _hitsTaken; }
    int kills() const { return _kills; }
    // Incremented by a zombie's killing damage.
    void addKill() { ++_kills; }
    HeroWeapon weapon() const { return _weapon; }
    double fireCooldown() const { return _fireCooldown; }
    double targetAim() const { return _targetAim; }
    double currentAim() const { return _currentAim; }
    const Vec2D& velocity() const { return _velocity; }
    const Vec2D& targetVelocity() const { return _targetVelocity; }
    const Vec2D& healthPosition() const { return _healthPosition; }
    const std::optional<Vec2D>& pointerOrigin() const { return _pointerOrigin; }
    ZombieSceneObject* lastAttacker() const { return _lastAttacker; }
    kestro::Component* muzzle() const { return _muzzle.get(); }
    kestro::Component* helmet() const { return _helmet.get(); }
    const kestro::Artboard& healthBarArtboard() const { return *_healthBarArtboard; }
    const std::vector<std::unique_ptr<Projectile>>& projectiles() const { return _projectiles; }
    size_t overlayCount() const { return _overlayEffects.size(); }

    // The hero unit's generator.
    static GameRandom& random();

private:
    // One comic word over the scene for a few frames; owns its artboard and machine.
    struct OverlayEffect {
        std::unique_ptr<kestro::Artboard> artboard;
        std::unique_ptr<kestro::StateMachine> stateMachine;
        Mat2D transform;
        int frames = 0;
        // The text on the artboard (one of the static word lists).
        std::string_view word;
        void dispose();
    };

    void _advanceHealthBar(double seconds);
    void _steer(double seconds);
    void _testContacts();
    bool _handleContact(SceneObject& object, const AABB& heroBox);
    void _fire(double seconds);
    void _advanceProjectiles(double seconds);
    double _rayTest(const RaySegment& segment, SceneObject& object);
    void _popHead(const ZombieSceneObject& zombie);
    void _die();
    void _addShotWord(HeroWeapon weapon, const Mat2D& muzzle);
    // A shot word's artboard and machine, started afresh: a spare (one showing `word` if there is
    // one, so that its text need not be laid out again) or a new instance. False when the asset
    // lacks them (reported).
    bool _takeShotWord(std::string_view word, OverlayEffect& effect);
    bool _newShotWord(OverlayEffect& effect);
    void _addProjectile(std::unique_ptr<Projectile> fresh, Projectile* spare);
    // A finished projectile of the given kind kept for the next shot, or nullptr.
    template <typename Kind>
    Kind* _spareProjectile();
    void _setWalk(bool walking);

    kestro::Artboard* _healthBarArtboard;
    kestro::StateMachine* _healthBarMachine;
    std::unique_ptr<kestro::TriggerInput> _healthHitTrigger;
    Vec2D _healthPosition;
    std::unique_ptr<kestro::NumberInput> _aimInput;
    std::unique_ptr<kestro::TriggerInput> _fireTrigger;
    std::unique_ptr<kestro::TriggerInput> _hitLeftTrigger;
    std::unique_ptr<kestro::TriggerInput> _hitRightTrigger;
    std::unique_ptr<kestro::NumberInput> _walkInput;
    std::unique_ptr<kestro::NumberInput> _colorInput;
    std::unique_ptr<kestro::BooleanInput> _bubbleInput;
    std::unique_ptr<kestro::Component> _helmet;
    std::unique_ptr<kestro::Component> _muzzle;
    double _targetAim = 0.0;
    double _currentAim = 0.0;
    double _endY = 0.0;
    HeroWeapon _weapon = HeroWeapon::none;
    std::vector<std::unique_ptr<Projectile>> _projectiles;
    std::optional<Vec2D> _pointerOrigin;
    Vec2D _velocity{0.0, 0.0};
    Vec2D _targetVelocity{0.0, 0.0};
    HeroState _currentState = HeroState::idle;
    double _fireCooldown = 0.0;
    toolkit::Stopwatch _contactStopwatch;
    ZombieSceneObject* _lastAttacker = nullptr;
    double _hitsTaken = 0.0;
    bool _dead = false;
    double _deathTime = 0.0;
    std::unique_ptr<kestro::TriggerInput> _deathTrigger;
    toolkit::Stopwatch _headStopwatch;
    int _kills = 0;
    std::vector<OverlayEffect> _overlayEffects;
    // Shot words whose effect has ended, kept for the next shots: a gun fires several times a
    // second, and a new artboard and machine cost the engine their instances, draw cache and
    // outlines. A spare is reset before it is shown again.
    std::vector<OverlayEffect> _spareShotWords;
    // Projectiles that have outlived their lifetime, with their paths, kept for the next shots.
    std::vector<std::unique_ptr<Projectile>> _spareProjectiles;
    // What the current shot's ray test met; kept between shots so that stepping allocates nothing.
    std::vector<SceneObject*> _hits;
    bool _rayStopsAtFirstHit = false;
};

} // namespace wendo
