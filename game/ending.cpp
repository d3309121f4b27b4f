/*
 * Runs the end of a level: each step past the end line sets the truck's input and adds to a clock,
 * whose first positive value is reported as an event.
 */
#include "ending.hpp"

#include "game_events.hpp"
#include "scene.hpp"

namespace wendo {

// The target constructor takes rvalue references, so nothing is moved before the height is read.
Ending::Ending(std::unique_ptr<kestro::Artboard> artboard, std::unique_ptr<kestro::StateMachine> stateMachine,
               const Vec2D& position, Scene& scene)
    : Ending(artboard->bounds().height(), std::move(artboard), std::move(stateMachine), position, scene) {}

Ending::Ending(double fenceHeight, std::unique_ptr<kestro::Artboard>&& artboard,
               std::unique_ptr<kestro::StateMachine>&& stateMachine, const Vec2D& position, Scene& scene)
    : DynamicSceneObject(std::move(artboard), std::move(stateMachine), position, scene),
      _fenceHeight(fenceHeight) {}

bool Ending::advance(double seconds) {
    if (!(scene().hero().position().y > endLine())) {
        return true;
    }
    if (auto truck = stateMachine().number("NumTruck")) {
        truck->setValue(1.0);
    }
    // A zero-length step leaves the clock at 0, so the event waits for a positive one.
    const bool first = !(_endTime > 0.0);
    _endTime += seconds;
    if (first && _endTime > 0.0) {
        GameEvent event;
        event.kind = GameEventKind::endReached;
        emitGameEvent(event);
    }
    return true;
}

} // namespace wendo
