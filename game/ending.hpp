#pragma once

// The fence at the end of the road. Once the hero is seen past its end line it drives the truck away
// ("NumTruck") and counts the seconds since; the scene reads that count to tell that the end was
// reached and, later, that the level is over.

#include "dynamic_scene_object.hpp"

namespace wendo {

class Ending final : public DynamicSceneObject {
public:
    Ending(std::unique_ptr<kestro::Artboard> artboard, std::unique_ptr<kestro::StateMachine> stateMachine,
           const Vec2D& position, Scene& scene);

    // Always true: the fence is never removed. Runs only while the fence is in view, so its clock is
    // frozen while it is not.
    bool advance(double seconds) override;

    // Height of the artboard's bounds at construction.
    double fenceHeight() const { return _fenceHeight; }
    // 0 until the hero has passed the end line, then the visible seconds since.
    double endTime() const { return _endTime; }
    double endLine() const { return position().y + _fenceHeight / 3.0; }

private:
    // The height is measured before the base takes the artboard.
    Ending(double fenceHeight, std::unique_ptr<kestro::Artboard>&& artboard,
           std::unique_ptr<kestro::StateMachine>&& stateMachine, const Vec2D& position, Scene& scene);

    double _fenceHeight = 0.0;
    double _endTime = 0.0;
};

} // namespace wendo
