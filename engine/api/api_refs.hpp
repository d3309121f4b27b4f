#pragma once

// What component and input handles stand for: a part of an artboard or state machine instance. The
// owner holds them weakly; one handle per part (a repeated lookup returns it), and deleting the
// owner's handle also removes the handles of its parts (EngineState::parts), so a part handle used
// after its owner's release is reported as stale.

#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"

#include <cstdint>
#include <memory>

namespace orvo::api {

struct ComponentRef {
    std::weak_ptr<runtime::ArtboardInstance> artboard;
    uint32_t node = 0;
};

struct InputRef {
    std::weak_ptr<runtime::StateMachineInstance> machine;
    uint32_t input = 0;
    model::InputKind kind = model::InputKind::boolean;
};

} // namespace orvo::api
