#pragma once

#include "toolkit/pointer_event.hpp"
#include "wendo/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::headless {

// One scripted contact change: at virtual time `time` seconds, `phase` at logical (x, y).
struct ScriptedPointer {
    double time = 0.0;
    PointerPhase phase = PointerPhase::down;
    Offset position;
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    int64_t device = 0;
    friend bool operator==(const ScriptedPointer& a, const ScriptedPointer& b) = default;
};

// Parses a pointer script: one event per line, "TIME PHASE X Y [mouse|touch [DEVICE]]", where TIME is
// seconds (>= 0), PHASE is down, move, up or cancel, X and Y are logical pixels. "TIME up" and
// "TIME cancel" without a position act on the mouse where the script last put it. Blank lines and text
// after '#' are ignored. Fails with "line N: reason" for the first bad line.
wendo::Result<std::vector<ScriptedPointer>> parsePointerScript(std::string_view text);

} // namespace toolkit::headless
