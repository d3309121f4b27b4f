#pragma once

// A running state machine, driving one artboard instance. It holds the artboard by shared pointer:
// the game releases the machine first, but if the artboard's handle goes first the machine keeps
// that (no longer reachable) artboard alive and keeps advancing it harmlessly until it is released.
//
// advance(seconds), per layer in order:
//   1. the current state's clock (and, during a mix, the outgoing state's clock) moves by seconds x
//      the state's speed; the mix moves by seconds;
//   2. transitions are taken while one applies, at most kMaxTransitionsPerAdvance per layer: the
//      current state's transitions in order, then the any state's (skipping those that lead to the
//      current state). A transition applies when all its conditions hold and, if it has an exit
//      time, the current state has reached it (see exitTimeReached). A trigger that lets a
//      transition through is spent for the rest of that layer's advance. A newly entered state
//      starts at time 0. Entering the exit state ends the layer: it applies nothing from then on.
//   3. the layer's pose is blended over the layers below (Pose::accumulate): the current state with
//      weight m and the outgoing one with 1 - m, m = mix time / mix duration.
// Then every trigger is cleared and the artboard commits the pose (world transforms updated).
//
// Exit time e of a transition, measured on the current state (d: the duration of its animation; for a
// blend, of its first entry's; the clock counts |seconds x speed| played since the state was entered):
//   - one-shot animations, and any animation when e >= 1: reached once the clock is at least e x d,
//     so e = 1 means "played to its end" (a one-shot is then done and holds its last frame);
//   - looping and ping-pong animations with e < 1: reached when the position within the current pass
//     is at least e x d, or when a pass ended during this advance;
//   - time-by-number states: reached when the input-driven position is at least e x d;
//   - entry and any states have no clock: always reached.
// Before the layers run, every slot the machine's animations key is reset to the model's value, so
// a property no state keys any more goes back to its setup value.

#include "animation_clock.hpp"
#include "model.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvo::runtime {

class ArtboardInstance;

inline constexpr int kMaxTransitionsPerAdvance = 32;

class StateMachineInstance {
public:
    // `machine` must index artboard->model().stateMachines.
    StateMachineInstance(std::shared_ptr<ArtboardInstance> artboard, uint32_t machine);

    ArtboardInstance& artboard() { return *_artboard; }
    const std::shared_ptr<ArtboardInstance>& sharedArtboard() const { return _artboard; }
    const model::StateMachine& model() const { return *_model; }

    // Index of the first input named `name` of that kind, or -1.
    int32_t findInput(std::string_view name, model::InputKind kind) const;
    // Number inputs hold 32-bit floats; boolean inputs hold 0 or 1; triggers read 1 while fired.
    float inputValue(uint32_t input) const { return _inputs[input].value; }
    void setNumber(uint32_t input, float value);
    void setBoolean(uint32_t input, bool value);
    void fire(uint32_t input);

    void advance(float seconds);

    // Puts the machine back into the state a new instance of it starts in (inputs at their
    // defaults, every layer before its entry), keeping its storage. The artboard is not touched.
    void reset();

    // For tests and tools: the layer's current state (-1 once it has ended in the exit state).
    int32_t currentState(uint32_t layer) const;

private:
    struct InputState {
        float value = 0;
        bool fired = false;
    };

    // Playback of one state: one clock for an animation state, one per entry for a blend.
    struct StatePlayback {
        int32_t state = -1;
        std::vector<AnimationClock> clocks;
    };

    struct LayerState {
        StatePlayback current;
        StatePlayback outgoing; // state < 0: no mix
        float mixTime = 0;
        float mixDuration = 0;
        bool started = false;
        bool ended = false;
        std::vector<uint8_t> spentTriggers; // per input
    };

    void resetInputs();
    void advanceLayer(uint32_t layer, float seconds);
    void advancePlayback(const model::Layer& layer, StatePlayback& playback, float seconds);
    bool takeTransition(uint32_t layerIndex);
    bool transitionApplies(const model::Transition& transition, const model::Layer& layer,
                           const LayerState& state) const;
    bool exitTimeReached(const model::Layer& layer, const StatePlayback& playback, float exitTime) const;
    void enterState(const model::Layer& layer, StatePlayback& playback, int32_t state);
    void applyPlayback(const model::Layer& layer, const StatePlayback& playback, float weight);

    std::shared_ptr<ArtboardInstance> _artboard;
    const model::StateMachine* _model;
    std::vector<InputState> _inputs;
    std::vector<LayerState> _layers;
    std::vector<uint32_t> _resetSlots; // every slot of every animation a state uses
};

} // namespace orvo::runtime
