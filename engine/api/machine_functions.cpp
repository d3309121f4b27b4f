// State machine and input functions: "stateMachineInstanceAdvance", "stateMachineInstanceReset",
// "stateMachineInstanceBoolean",
// "stateMachineInstanceNumber", "stateMachineInstanceTrigger", "setBooleanValue", "setNumberValue",
// "getNumberValue", "fireTrigger", "stateMachineInstanceBatchAdvance".

#include "api_refs.hpp"
#include "engine_state.hpp"
#include "frame_stages.hpp"
#include "orvo_api.hpp"

namespace orvo::api {

namespace {

Handle findInput(Handle machine, const char* name, model::InputKind kind, const char* function) {
    EngineState& state = engineState();
    std::shared_ptr<runtime::StateMachineInstance> instance = state.machines.share(machine, function);
    if (instance == nullptr || name == nullptr) {
        return 0;
    }
    const int32_t index = instance->findInput(name, kind);
    if (index < 0) {
        return 0;
    }
    // An input index names one input of one kind, so the kind needs no place in the key.
    const auto input = static_cast<uint32_t>(index);
    return state.partOf(machine, HandleKind::input, input, state.inputs, [&] {
        auto ref = std::make_shared<InputRef>();
        ref->machine = instance;
        ref->input = input;
        ref->kind = kind;
        return ref;
    });
}

// The machine behind an input handle of the expected kind, or null (reported).
std::shared_ptr<runtime::StateMachineInstance> resolveInput(Handle input, model::InputKind kind,
                                                            const char* function, uint32_t* index) {
    const InputRef* ref = engineState().inputs.get(input, function);
    if (ref == nullptr) {
        return nullptr;
    }
    if (ref->kind != kind) {
        reportBadHandle(function, input, "input of another kind");
        return nullptr;
    }
    *index = ref->input;
    return ref->machine.lock();
}

} // namespace

void stateMachineInstanceAdvance(Handle machine, float seconds) {
    const frame_stages::Scope stage(frame_stages::Stage::engineAdvance);
    if (runtime::StateMachineInstance* instance =
            engineState().machines.get(machine, "stateMachineInstanceAdvance")) {
        instance->advance(seconds);
    }
}

// The machine and the artboard it drives start again as new instances of them would, so that the
// game can reuse both (with their handles, parts and draw cache) for a new object of the same kind.
void stateMachineInstanceReset(Handle machine) {
    if (runtime::StateMachineInstance* instance =
            engineState().machines.get(machine, "stateMachineInstanceReset")) {
        instance->reset();
        instance->artboard().reset();
    }
}

Handle stateMachineInstanceBoolean(Handle machine, const char* name) {
    return findInput(machine, name, model::InputKind::boolean, "stateMachineInstanceBoolean");
}

Handle stateMachineInstanceNumber(Handle machine, const char* name) {
    return findInput(machine, name, model::InputKind::number, "stateMachineInstanceNumber");
}

Handle stateMachineInstanceTrigger(Handle machine, const char* name) {
    return findInput(machine, name, model::InputKind::trigger, "stateMachineInstanceTrigger");
}

void setBooleanValue(Handle input, bool value) {
    uint32_t index = 0;
    if (auto machine = resolveInput(input, model::InputKind::boolean, "setBooleanValue", &index)) {
        machine->setBoolean(index, value);
    }
}

void setNumberValue(Handle input, float value) {
    uint32_t index = 0;
    if (auto machine = resolveInput(input, model::InputKind::number, "setNumberValue", &index)) {
        machine->setNumber(index, value);
    }
}

float getNumberValue(Handle input) {
    uint32_t index = 0;
    if (auto machine = resolveInput(input, model::InputKind::number, "getNumberValue", &index)) {
        return machine->inputValue(index);
    }
    return 0;
}

void fireTrigger(Handle input) {
    uint32_t index = 0;
    if (auto machine = resolveInput(input, model::InputKind::trigger, "fireTrigger", &index)) {
        machine->fire(index);
    }
}

void stateMachineInstanceBatchAdvance(const Handle* machines, uint64_t count, float seconds) {
    if (machines == nullptr) {
        return;
    }
    const frame_stages::Scope stage(frame_stages::Stage::engineAdvance);
    const EngineState& state = engineState();
    for (uint64_t i = 0; i < count; ++i) {
        if (runtime::StateMachineInstance* instance =
                state.machines.get(machines[i], "stateMachineInstanceBatchAdvance")) {
            instance->advance(seconds);
        }
    }
}

} // namespace orvo::api
