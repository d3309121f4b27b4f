#pragma once

// A small file for named-function tests: artboard "hero" (a state machine with one input of each
// kind, an animation "walk", components "arm" and text run "Bubble") and artboard "rock" (nothing
// animated).

#include "api/engine_state.hpp"
#include "test_models.hpp"

namespace orvo::testing {

inline std::shared_ptr<const model::File> heroFile() {
    using model::InputKind;
    using model::StateKind;
    model::Artboard hero = artboard(
        "hero", 200, 100, {group("body", -1, 50, 50), group("arm", 0, 10, 0), textRun("Bubble", "hi", 0)});
    hero.originX = 0.5f;
    hero.originY = 1;
    hero.animations.push_back(pose("idle", 0, 50));
    hero.animations.push_back(ramp("walk", 0, 1, model::LoopMode::loop));
    model::StateMachine machine;
    machine.name = "State Machine 1";
    machine.inputs = {input("aim", InputKind::number), input("Bubble", InputKind::boolean),
                      input("fire", InputKind::trigger)};
    model::Layer layer;
    layer.states = {state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 0, {transition(2, {when(1, model::ConditionOp::equal, 1)})}),
                    state(StateKind::animation, 1)};
    machine.layers.push_back(layer);
    hero.stateMachines.push_back(machine);
    return fileOf({hero, artboard("rock", 30, 20, {group("stone")})});
}

} // namespace orvo::testing
