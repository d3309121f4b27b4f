#pragma once

#include "toolkit/geometry.hpp"

#include <chrono>
#include <cstdint>
#include <functional>

namespace toolkit {

enum class PointerDeviceKind { mouse, touch };
enum class PointerPhase { down, move, up, cancel };

// What a backend reports: one device contact in logical window coordinates. `device` tells contacts of
// the same kind apart (0 for the mouse, the finger id for touch).
struct PointerData {
    PointerPhase phase = PointerPhase::down;
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    int64_t device = 0;
    Offset position;
    std::chrono::microseconds timeStamp{0};
};

// What a listener receives. Positions and deltas are logical pixels; `local*` are relative to the
// listener's box. `pointer` is unique per contact: every down gets a new id, kept until its up or cancel.
// Moves are only reported while the contact is down.
struct PointerEvent {
    PointerPhase phase = PointerPhase::down;
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    int64_t pointer = 0;
    int64_t device = 0;
    Offset position;
    Offset delta;
    Offset localPosition;
    Offset localDelta;
    std::chrono::microseconds timeStamp{0};
};

using PointerEventCallback = std::function<void(const PointerEvent& event)>;

} // namespace toolkit
