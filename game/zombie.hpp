#pragma once

// Zombies and the pieces that fly off them. A zombie sways while it shuffles up the road, chases the
// living hero within 600 world units and turns away from him once he is dead. Shots call damage():
// bullet holes, hit looks, now and then a limb knocked off, and finally death with a comic word and the
// level's kill count written on it. Heads fly towards the camera and grow until they vanish; arms and
// legs are thrown up, spin, land, rest and vanish.

#include "dynamic_scene_object.hpp"
#include "game_random.hpp"

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace wendo {

class ZombieSceneObject final : public DynamicSceneObject {
public:
    static constexpr double chaseDistance = 600.0;
    static constexpr double speed = 100.0;
    static constexpr double fastSpeed = 250.0;
    // Kill words, in the order their random index picks them.
    static const std::array<std::string_view, 14> railGunWords;
    static const std::array<std::string_view, 12> machineGunWords;

    // One of the sixteen zombie artboards of `file` on a free spot of `area` (width, height) below
    // `top`, or nullptr when the artboard is missing. The caller adds it to the scene.
    static std::unique_ptr<ZombieSceneObject> make(kestro::File& file, const Vec2D& area, Scene& scene,
                                                   double top);

    // `name` is the artboard's, for the report of a missing input. A zombie whose machine lacks one of
    // the required inputs ("Pose", "Hit", "IsDeath", "Death_2", "Bullet_1" to "Bullet_3") is reported
    // once and stays inert: it neither moves nor takes damage.
    ZombieSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                      std::unique_ptr<kestro::StateMachine> stateMachine, const Vec2D& position, Scene& scene,
                      std::string_view name = "zombie");

    // Always true: a zombie stays in the world, dead or alive.
    bool advance(double seconds) override;
    // True when the zombie is dead after the call, except that a bullet-hole hit reports `dead` as it
    // was. `file` gives the knocked-off pieces their artboards.
    bool damage(kestro::File& file, bool byRailGun);

    bool dead() const { return _dead; }
    bool fast() const { return _fast; }
    double homeX() const { return _homeX; }
    double wanderTime() const { return _wanderTime; }
    int bulletIndex() const { return _bulletIndex; }
    // Whether every required input was found.
    bool complete() const { return _complete; }
    kestro::TriggerInput* hitLeftTrigger() const { return _hitLeftTrigger.get(); }
    kestro::TriggerInput* hitRightTrigger() const { return _hitRightTrigger.get(); }

    // The class's own generator, shared by every zombie.
    static GameRandom& random();

private:
    std::unique_ptr<kestro::NumberInput> _poseInput;
    std::unique_ptr<kestro::NumberInput> _hitInput;
    std::unique_ptr<kestro::BooleanInput> _isDeathInput;
    std::unique_ptr<kestro::BooleanInput> _death2Input;
    std::unique_ptr<kestro::TriggerInput> _hitLeftTrigger;
    std::unique_ptr<kestro::TriggerInput> _hitRightTrigger;
    std::array<std::unique_ptr<kestro::TriggerInput>, 3> _bulletTriggers;
    int _bulletIndex = 0;
    double _wanderTime = 0.0;
    // Within chase distance of the living hero at the last advance.
    bool _chasing = false;
    double _homeX = 0.0;
    bool _fast = false;
    bool _dead = false;
    bool _complete = false;
};

// A severed head: flies straight on, spinning, and grows (towards the camera) until it is removed.
// The scene keeps a removed head as a spare for the next one.
class HeadSceneObject final : public DynamicSceneObject {
public:
    static constexpr std::string_view kind = "Head";

    // Looks up the inputs; restart() before the scene adds it.
    HeadSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                    std::unique_ptr<kestro::StateMachine> stateMachine, Scene& scene);

    // Starts the machine and artboard again as new instances and flies off from `position` with speeds
    // drawn from zombiePartsRandom(), the same draws in the same order every time.
    void restart(const Vec2D& position);

    SceneClassification classification() const override { return SceneClassification::sky; }
    std::string_view spareKind() const override { return kind; }
    Mat2D renderTransform() const override;
    bool advance(double seconds) override;
    void draw(kestro::Renderer& renderer) override;

    double scale() const { return _scale; }
    const Vec2D& velocity() const { return _velocity; }
    double rot2DSpeed() const { return _rot2DSpeed; }
    double rot3DSpeed() const { return _rot3DSpeed; }
    // Whether "numRot2D" and "numRot3D" were found; an incomplete head asks to be removed at once.
    bool complete() const { return _rot2DInput && _rot3DInput; }

private:
    double _scale = 1.0;
    std::unique_ptr<kestro::NumberInput> _rot2DInput;
    std::unique_ptr<kestro::NumberInput> _rot3DInput;
    std::unique_ptr<kestro::BooleanInput> _directionInput;
    double _rot2DSpeed = 0.0;
    double _rot3DSpeed = 0.0;
    Vec2D _velocity{0.0, 0.0};
};

// A severed arm or leg: thrown up, spins, lands, rests for two seconds and is removed. Drawn in the
// sky pass while high in the air and among the characters otherwise. The scene keeps a removed one as
// a spare for the next piece of its artboard.
class ArmSceneObject final : public DynamicSceneObject {
public:
    // World units per unit of altitude.
    static constexpr double altitudeScale = 512.8;

    // `kind` is the artboard's name and must outlive the piece (a literal). Looks up the inputs;
    // restart() before the scene adds it.
    ArmSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                   std::unique_ptr<kestro::StateMachine> stateMachine, Scene& scene, std::string_view kind);

    // Starts the machine and artboard again as new instances and throws the piece up from `position`
    // with a spin and speed drawn from zombiePartsRandom(), the same draws in the same order every time.
    void restart(const Vec2D& position);

    SceneClassification classification() const override;
    std::string_view spareKind() const override { return _kind; }
    Mat2D renderTransform() const override;
    bool advance(double seconds) override;
    void draw(kestro::Renderer& renderer) override;

    double altitude() const { return _altitude; }
    double verticalSpeed() const { return _verticalSpeed; }
    double spinSpeed() const { return _spinSpeed; }
    double scale() const { return _scale; }
    bool landed() const { return _landed; }
    double restTime() const { return _restTime; }
    const Vec2D& groundPosition() const { return _groundPosition; }
    const Vec2D& velocity() const { return _velocity; }
    // Whether "numAmount" and "End" were found; an incomplete arm asks to be removed at once.
    bool complete() const { return _amountInput && _endTrigger; }

private:
    std::unique_ptr<kestro::NumberInput> _amountInput;
    std::unique_ptr<kestro::TriggerInput> _endTrigger;
    std::unique_ptr<kestro::BooleanInput> _directionInput;
    std::string_view _kind;
    double _spinSpeed = 0.0;
    double _altitude = 0.0;
    double _verticalSpeed = 6.0;
    Vec2D _velocity{0.0, 0.0};
    Vec2D _groundPosition{0.0, 0.0};
    double _scale = 1.0;
    bool _landed = false;
    double _restTime = 0.0;
};

// The zombie unit's generator, shared by every head and arm.
GameRandom& zombiePartsRandom();

// Restart a spare of the artboard `name` ("Head"; "Arm", "Leg" or "Leg bone", a literal) at `position`,
// or make the piece from `file`, and add it to `scene`. A missing artboard gives nullptr; an artboard
// without a state machine, or a piece without its required inputs, is reported once and gives nullptr
// as well.
HeadSceneObject* spawnHead(Scene& scene, kestro::File& file, const Vec2D& position);
ArmSceneObject* spawnLimb(Scene& scene, kestro::File& file, std::string_view name, const Vec2D& position);

// Gives `scene` `perKind` spares of every piece `file` has, so that the first pieces of a fight make no
// instances. Draws nothing from zombiePartsRandom() and reports nothing.
void prepareSparePieces(Scene& scene, kestro::File& file, int perKind);

} // namespace wendo
