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

    // Always true: the fence is never removed. The frame runs it while the fence is in view, and
    // once the count has started also while it is not (Scene::draw), so that a hero who walks on
    // past the truck still ends the level.
    bool advance(double seconds) override;

    // Height of the artboard's bounds at construction.
    double fenceHeight() const { return _fenceHeight; }
    // 0 until the hero has been seen past the end line, then the seconds since.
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
