/*
 * Settles a pickup's bullet type, shows it through the state machine, and lets pickup() succeed
 * once; a missing input costs only the animation.
 */
#include "pickup.hpp"

namespace wendo {

GameRandom& Pickup::random() {
    static GameRandom generator("pickup");
    return generator;
}

Pickup::Pickup(std::unique_ptr<kestro::Artboard> artboard, std::unique_ptr<kestro::StateMachine> stateMachine,
               const Vec2D& position, Scene& scene, std::optional<int> bulletType)
    : DynamicSceneObject(std::move(artboard), std::move(stateMachine), position, scene) {
    // A given type draws nothing from the shared generator, so such pickups leave the random
    // sequence unchanged.
    _bulletType = bulletType ? *bulletType : random().nextInt(2);
    if (auto color = this->stateMachine().number("numColor")) {
        color->setValue(static_cast<double>(_bulletType));
    }
    _pickInput = this->stateMachine().number("numPick");
}

bool Pickup::pickup() {
    if (_picked) {
        return false;
    }
    _picked = true;
    if (_pickInput) {
        _pickInput->setValue(1.0);
    }
    return true;
}

} // namespace wendo
