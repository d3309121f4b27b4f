/*
 * Plays a state machine on an artboard instance. Each advance puts the machine's slots back to the
 * model's values, then takes the layers in order: move the clocks, take transitions, blend the
 * current and outgoing states into the pose. After the last layer it clears fired triggers and
 * commits the pose. Layers share the inputs and the pose, while each keeps its own playbacks, mix
 * times and spent triggers. Inputs set between advances have no effect until the next one.
 */
#include "state_machine_instance.hpp"

#include "artboard_instance.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::runtime {

namespace {

using model::StateKind;

// No tolerance is applied, so `equal` on a computed number needs exactly the same value. With a
// NaN on either side only `notEqual` holds.
bool compare(float value, model::ConditionOp op, float operand) {
    switch (op) {
    case model::ConditionOp::equal:
        return value == operand;
    case model::ConditionOp::notEqual:
        return value != operand;
    case model::ConditionOp::less:
        return value < operand;
    case model::ConditionOp::lessOrEqual:
        return value <= operand;
    case model::ConditionOp::greater:
        return value > operand;
    case model::ConditionOp::greaterOrEqual:
        return value >= operand;
    }
    return false;
}

} // namespace

// `at` throws std::out_of_range when the artboard has no such machine. _model points into the
// artboard's model and relies on the shared _artboard to keep it alive.
StateMachineInstance::StateMachineInstance(std::shared_ptr<ArtboardInstance> artboard, uint32_t machine)
    : _artboard(std::move(artboard)), _model(&_artboard->model().stateMachines.at(machine)) {
    _inputs.resize(_model->inputs.size());
    resetInputs();
    _layers.resize(_model->layers.size());
    const size_t animationCount = _artboard->model().animations.size();
    // Marks the animations that some state can play, to find the slots this machine may write.
    std::vector<uint8_t> used(animationCount, 0);
    for (size_t l = 0; l < _model->layers.size(); ++l) {
        _layers[l].spentTriggers.assign(_inputs.size(), 0);
        // A plain animation state needs one clock and a blend state one per entry, so the largest
        // blend in the layer sets the capacity.
        size_t clocks = 1;
        for (const model::State& state : _model->layers[l].states) {
            if (state.kind == StateKind::animation || state.kind == StateKind::timeByNumber) {
                assert(state.animation < animationCount);
                used[state.animation] = 1;
            } else if (state.kind == StateKind::blend1D) {
                for (const model::BlendEntry& entry : state.blend) {
                    assert(entry.animation < animationCount);
                    used[entry.animation] = 1;
                }
                clocks = std::max(clocks, state.blend.size());
            }
        }
        // Whole, so that entering a state allocates nothing while the machine plays.
        _layers[l].current.clocks.reserve(clocks);
        // Both playbacks need the room, since a timed transition swaps them.
        _layers[l].outgoing.clocks.reserve(clocks);
    }
    // Collects the slots of the used animations, each once. Slots outside this list are not reset
    // by advance, so they keep what was written to them elsewhere.
    std::vector<uint8_t> slotUsed(_artboard->pose().slotCount(), 0);
    for (size_t a = 0; a < animationCount; ++a) {
        if (!used[a]) {
            continue;
        }
        for (uint32_t slot : _artboard->pose().slotsOf(static_cast<uint32_t>(a))) {
            if (!slotUsed[slot]) {
                slotUsed[slot] = 1;
                _resetSlots.push_back(slot);
            }
        }
    }
}

void StateMachineInstance::resetInputs() {
    for (size_t i = 0; i < _inputs.size(); ++i) {
        const model::Input& input = _model->inputs[i];
        InputState state;
        if (input.kind == model::InputKind::number) {
            state.value = input.defaultValue;
        } else if (input.kind == model::InputKind::boolean) {
            // Brought to exactly 0 or 1 because conditions compare it as a number: a default of 5
            // would otherwise fail `equal` 1.
            state.value = input.defaultValue != 0 ? 1.0f : 0.0f;
        }
        _inputs[i] = state;
    }
}

// Puts the inputs and layers back to where the next advance enters the entry states again. The
// pose is left as it is until that advance. Clearing the clocks keeps their capacity, so playing
// again needs no new storage.
void StateMachineInstance::reset() {
    resetInputs();
    for (LayerState& layer : _layers) {
        layer.current.state = -1;
        layer.current.clocks.clear();
        layer.outgoing.state = -1;
        layer.outgoing.clocks.clear();
        layer.mixTime = 0;
        layer.mixDuration = 0;
        layer.started = false;
        layer.ended = false;
        std::fill(layer.spentTriggers.begin(), layer.spentTriggers.end(), 0);
    }
}

// The kind is part of the match, so a number and a boolean may share a name; among equals the
// first is returned.
int32_t StateMachineInstance::findInput(std::string_view name, model::InputKind kind) const {
    for (size_t i = 0; i < _model->inputs.size(); ++i) {
        if (_model->inputs[i].kind == kind && _model->inputs[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void StateMachineInstance::setNumber(uint32_t input, float value) {
    assert(input < _inputs.size());
    _inputs[input].value = value;
}

void StateMachineInstance::setBoolean(uint32_t input, bool value) {
    assert(input < _inputs.size());
    _inputs[input].value = value ? 1.0f : 0.0f;
}

// The flag stays set until the end of the next advance, so firing twice before it counts once.
void StateMachineInstance::fire(uint32_t input) {
    assert(input < _inputs.size());
    _inputs[input].fired = true;
    _inputs[input].value = 1;
}

// An ended layer still holds the index of the state it left, so `ended` has to be tested first.
int32_t StateMachineInstance::currentState(uint32_t layer) const {
    assert(layer < _layers.size());
    return _layers[layer].ended ? -1 : _layers[layer].current.state;
}

void StateMachineInstance::advance(float seconds) {
    // A NaN or infinite step would stay in the running mix time. Taken as 0, it still lets
    // transitions and the pose be evaluated.
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    Pose& pose = _artboard->pose();
    // Without this, a slot that the new state does not key would keep its value from the last
    // advance, and the first layer would blend over its own earlier result.
    pose.resetToSetup(_resetSlots);
    for (uint32_t l = 0; l < _layers.size(); ++l) {
        advanceLayer(l, seconds);
        LayerState& layer = _layers[l];
        // An ended layer adds nothing, so its slots fall back to the other layers or to the
        // model's values.
        if (layer.ended) {
            continue;
        }
        const model::Layer& model = _model->layers[l];
        pose.beginLayer();
        if (layer.outgoing.state >= 0) {
            // mixDuration is above 0 here, because takeTransition leaves an outgoing state only
            // for a positive duration. At 0.1 s into a 0.4 s mix, `mix` is 0.25: the outgoing
            // state weighs 0.75 and the current one 0.25.
            const float mix = std::clamp(layer.mixTime / layer.mixDuration, 0.0f, 1.0f);
            applyPlayback(model, layer.outgoing, 1 - mix);
            applyPlayback(model, layer.current, mix);
        } else {
            applyPlayback(model, layer.current, 1);
        }
        pose.endLayer();
    }
    // Cleared after the last layer, so one firing can drive a transition in several layers. A
    // trigger that no transition used is dropped here too.
    for (InputState& input : _inputs) {
        if (input.fired) {
            input.fired = false;
            input.value = 0;
        }
    }
    _artboard->commitPose();
}

// The first advance enters the entry state without playing its seconds. Later ones move the clocks
// before testing transitions, so an exit time reached in this step counts at once. A state entered
// by a transition gets fresh clocks, and no time left over from the step is carried into it.
void StateMachineInstance::advanceLayer(uint32_t index, float seconds) {
    LayerState& layer = _layers[index];
    const model::Layer& model = _model->layers[index];
    if (layer.ended) {
        return;
    }
    // Spent marks last for one advance, so a trigger fired again since then can be used again.
    std::fill(layer.spentTriggers.begin(), layer.spentTriggers.end(), 0);
    if (!layer.started) {
        layer.started = true;
        enterState(model, layer.current, static_cast<int32_t>(model.entry));
    } else {
        advancePlayback(model, layer.current, seconds);
        if (layer.outgoing.state >= 0) {
            advancePlayback(model, layer.outgoing, seconds);
            layer.mixTime += seconds;
            if (!(layer.mixTime < layer.mixDuration)) {
                layer.outgoing.state = -1;
            }
        }
    }
    // Repeating lets a layer pass through several states in one advance, such as from the entry
    // state into an animation, before anything is posed. The cap ends the loop when unconditional
    // transitions lead round in a circle.
    for (int taken = 0; taken < kMaxTransitionsPerAdvance && !layer.ended; ++taken) {
        if (!takeTransition(index)) {
            break;
        }
    }
}

// Only animation and blend1D states get clocks. A timeByNumber state takes its time from the
// input, and the other kinds play nothing.
void StateMachineInstance::enterState(const model::Layer& layer, StatePlayback& playback, int32_t state) {
    playback.state = state;
    playback.clocks.clear();
    const model::State& s = layer.states[static_cast<size_t>(state)];
    const auto& animations = _artboard->model().animations;
    if (s.kind == StateKind::animation) {
        AnimationClock clock;
        const model::Animation& animation = animations[s.animation];
        // A one-shot played backwards starts from its end.
        if (s.speed < 0 && animation.loop == model::LoopMode::oneShot) {
            clock.phase = animation.duration;
            clock.time = animation.duration;
        }
        playback.clocks.push_back(clock);
    } else if (s.kind == StateKind::blend1D) {
        // Clock i belongs to blend entry i. The clear above makes each of them new, even when a
        // state is entered again.
        playback.clocks.resize(s.blend.size());
    }
}

void StateMachineInstance::advancePlayback(const model::Layer& layer, StatePlayback& playback,
                                           float seconds) {
    const model::State& s = layer.states[static_cast<size_t>(playback.state)];
    const auto& animations = _artboard->model().animations;
    if (s.kind == StateKind::animation) {
        const model::Animation& animation = animations[s.animation];
        playback.clocks[0].advance(seconds * s.speed, animation.duration, animation.loop);
    } else if (s.kind == StateKind::blend1D) {
        // The clocks of entries without weight run too, so an animation that gains weight later
        // joins in mid-play and not at its beginning.
        for (size_t i = 0; i < s.blend.size(); ++i) {
            const model::Animation& animation = animations[s.blend[i].animation];
            playback.clocks[i].advance(seconds * s.speed, animation.duration, animation.loop);
        }
    }
}

// Takes at most one transition and tells whether it did. The current state's own come first, in
// listed order; the any state's are tried only when none of those applies.
bool StateMachineInstance::takeTransition(uint32_t index) {
    LayerState& layer = _layers[index];
    const model::Layer& model = _model->layers[index];
    const int32_t current = layer.current.state;
    const model::Transition* chosen = nullptr;
    for (const model::Transition& t : model.states[static_cast<size_t>(current)].transitions) {
        if (transitionApplies(t, model, layer)) {
            chosen = &t;
            break;
        }
    }
    if (chosen == nullptr && model.any >= 0 && model.any != current) {
        for (const model::Transition& t : model.states[static_cast<size_t>(model.any)].transitions) {
            // The any state may not re-enter the current state, otherwise a condition that stays
            // true would restart it again and again.
            if (static_cast<int32_t>(t.to) != current && transitionApplies(t, model, layer)) {
                chosen = &t;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    // Marks the triggers used up for this layer only. If two states lead to each other on one
    // trigger, a firing then moves the layer once instead of back and forth within the advance.
    // `fired` stays set for the layers still to come.
    for (const model::Condition& c : chosen->conditions) {
        if (_model->inputs[c.input].kind == model::InputKind::trigger) {
            layer.spentTriggers[c.input] = 1;
        }
    }
    const model::State& target = model.states[chosen->to];
    // Reaching an exit state ends the layer at once, whatever duration the transition has.
    if (target.kind == StateKind::exit) {
        layer.ended = true;
        layer.outgoing.state = -1;
        return true;
    }
    // During a mix, a further timed transition drops the older outgoing state: the swap moves the
    // current state into its place, and enterState overwrites the other playback.
    if (chosen->duration > 0) {
        // The two playbacks trade places, so that each keeps its clocks' storage.
        std::swap(layer.outgoing, layer.current);
        layer.mixTime = 0;
        layer.mixDuration = chosen->duration;
    } else {
        layer.outgoing.state = -1;
    }
    enterState(model, layer.current, static_cast<int32_t>(chosen->to));
    return true;
}

// An unknown target or input index makes a transition one that is not taken. An empty condition
// list passes, leaving only the exit time to hold it back.
bool StateMachineInstance::transitionApplies(const model::Transition& transition, const model::Layer& layer,
                                             const LayerState& state) const {
    if (transition.to >= layer.states.size()) {
        return false;
    }
    for (const model::Condition& c : transition.conditions) {
        if (c.input >= _inputs.size()) {
            return false;
        }
        const InputState& input = _inputs[c.input];
        if (_model->inputs[c.input].kind == model::InputKind::trigger) {
            if (!input.fired || state.spentTriggers[c.input]) {
                return false;
            }
        } else if (!compare(input.value, c.op, c.value)) {
            return false;
        }
    }
    // The exit time is measured on the layer's current state, also for a transition that belongs
    // to the any state.
    return transition.exitTime < 0 || exitTimeReached(layer, state.current, transition.exitTime);
}

bool StateMachineInstance::exitTimeReached(const model::Layer& layer, const StatePlayback& playback,
                                           float exitTime) const {
    const model::State& s = layer.states[static_cast<size_t>(playback.state)];
    const auto& animations = _artboard->model().animations;
    if (s.kind == StateKind::timeByNumber) {
        const model::Animation& animation = animations[s.animation];
        // The time is worked out from the input as in applyPlayback: input 0.5 with timeScale 2
        // gives 1 s, which reaches exitTime 0.5 of a 2 s animation.
        const float time = wrapTime(static_cast<double>(_inputs[s.input].value) * s.timeScale,
                                    animation.duration, animation.loop);
        return time >= exitTime * animation.duration;
    }
    // A state that plays nothing has no time to wait for, so its exit time counts as reached. The
    // empty test also catches a blend without entries before front() is called.
    if ((s.kind != StateKind::animation && s.kind != StateKind::blend1D) || playback.clocks.empty()) {
        return true;
    }
    // A blend is timed by its first entry, whichever entries have weight at the moment.
    const model::Animation& animation =
        animations[s.kind == StateKind::animation ? s.animation : s.blend.front().animation];
    const AnimationClock& clock = playback.clocks.front();
    const double duration = animation.duration;
    const double target = static_cast<double>(exitTime) * duration;
    // `elapsed` runs on across loops, so an exitTime of 1 or more spans whole passes: 2.5 on a 2 s
    // loop waits for 5 s.
    if (animation.loop == model::LoopMode::oneShot || exitTime >= 1) {
        return clock.elapsed >= target;
    }
    // A step into a new pass has gone by the mark even if it lands short of it. With duration 2
    // and exitTime 0.75 the mark is 1.5: going from 1.4 to 2.1 raises the pass from 0 to 1, though
    // only 0.1 of the new pass has played.
    const double pass = std::floor(clock.elapsed / duration);
    const double previousPass = std::floor(clock.previousElapsed / duration);
    return pass > previousPass || clock.elapsed - pass * duration >= target;
}

// Adds to the open layer, so it must run between beginLayer and endLayer. Entry, any and exit
// states add nothing, so a mix that starts from the entry state fades in over the values
// underneath.
void StateMachineInstance::applyPlayback(const model::Layer& layer, const StatePlayback& playback,
                                         float weight) {
    const model::State& s = layer.states[static_cast<size_t>(playback.state)];
    Pose& pose = _artboard->pose();
    const auto& animations = _artboard->model().animations;
    switch (s.kind) {
    case StateKind::animation:
        pose.accumulate(s.animation, playback.clocks[0].time, weight);
        break;
    case StateKind::timeByNumber: {
        const model::Animation& animation = animations[s.animation];
        const double time = static_cast<double>(_inputs[s.input].value) * s.timeScale;
        pose.accumulate(s.animation, wrapTime(time, animation.duration, animation.loop), weight);
        break;
    }
    case StateKind::blend1D: {
        if (s.blend.empty()) {
            break;
        }
        const float value = _inputs[s.input].value;
        size_t upper = 0;
        // Finds the first entry above the value, which relies on the entries being sorted. A value
        // equal to an entry's falls on the lower side and gives that entry the full weight.
        while (upper < s.blend.size() && s.blend[upper].value <= value) {
            ++upper;
        }
        // Outside the range the nearest end plays alone, where extrapolating would need a negative
        // weight.
        if (upper == 0 || upper == s.blend.size()) {
            const size_t only = upper == 0 ? 0 : s.blend.size() - 1;
            pose.accumulate(s.blend[only].animation, playback.clocks[only].time, weight);
            break;
        }
        const size_t lower = upper - 1;
        const float span = s.blend[upper].value - s.blend[lower].value;
        // Entries at 0 and 10 with an input of 4 give t = 0.4, so the lower takes 0.6 of the
        // weight and the upper 0.4. The two shares add up to `weight`, as a single animation
        // would.
        const float t = span > 0 ? (value - s.blend[lower].value) / span : 0.0f;
        pose.accumulate(s.blend[lower].animation, playback.clocks[lower].time, weight * (1 - t));
        pose.accumulate(s.blend[upper].animation, playback.clocks[upper].time, weight * t);
        break;
    }
    default:
        break;
    }
}

} // namespace orvo::runtime
