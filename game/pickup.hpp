#pragma once

// A supply of ammunition lying on the road: walking over it gives the hero a weapon by its bullet type
// (0 rail gun, 1 machine gun). A taken pickup stays where it is; its animation shows that it is gone.

#include "dynamic_scene_object.hpp"
#include "game_random.hpp"

#include <memory>
#include <optional>

namespace wendo {

class Pickup final : public DynamicSceneObject {
public:
    // Without a bullet type the pickup chooses 0 or 1 at random. Shows its type through "numColor".
    Pickup(std::unique_ptr<kestro::Artboard> artboard, std::unique_ptr<kestro::StateMachine> stateMachine,
           const Vec2D& position, Scene& scene, std::optional<int> bulletType = std::nullopt);

    // True the first time only; plays the pick-up ("numPick" = 1).
    bool pickup();

    int bulletType() const { return _bulletType; }
    bool picked() const { return _picked; }

    // The pickup unit's generator (random bullet types).
    static GameRandom& random();

private:
    // Looked up once: the pick-up is played through it.
    std::unique_ptr<kestro::NumberInput> _pickInput;
    int _bulletType = 0;
    bool _picked = false;
};

} // namespace wendo
