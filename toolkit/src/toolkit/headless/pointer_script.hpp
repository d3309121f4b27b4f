#pragma once

#include "toolkit/device_input.hpp"
#include "toolkit/pointer_event.hpp"
#include "wendo/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

// One scripted keyboard, controller or focus event at virtual time `time` seconds.
struct ScriptedDeviceEvent {
    double time = 0.0;
    std::variant<KeyEvent, GamepadEvent, FocusEvent> event;
    friend bool operator==(const ScriptedDeviceEvent& a, const ScriptedDeviceEvent& b) = default;
};

// A script's pointer events and its device events, each in the script's order.
struct InputScript {
    std::vector<ScriptedPointer> pointers;
    std::vector<ScriptedDeviceEvent> devices;
};

// Parses a pointer script: one event per line, "TIME PHASE X Y [mouse|touch [DEVICE]]", where TIME is
// seconds (>= 0), PHASE is down, move, up or cancel, X and Y are logical pixels. "TIME up" and
// "TIME cancel" without a position act on the mouse where the script last put it. Blank lines and text
// after '#' are ignored. Fails with "line N: reason" for the first bad line.
wendo::Result<std::vector<ScriptedPointer>> parsePointerScript(std::string_view text);

// Parses a script of pointer lines (as parsePointerScript) and device lines:
//   "TIME key down|up NAME"                  NAME: left right up down w a s d m p space enter escape shift
//   "TIME pad axis NAME VALUE [DEVICE]"      NAME: leftx lefty rightx righty lefttrigger righttrigger;
//                                            VALUE -1..1 (triggers 0..1)
//   "TIME pad button NAME down|up [DEVICE]"  NAME: a b x y back start leftshoulder rightshoulder
//                                            leftstick rightstick dpup dpdown dpleft dpright
//   "TIME pad connected|disconnected [DEVICE]"
//   "TIME focus lost|gained|minimised|restored"
// Fails with "line N: reason" for the first bad line.
wendo::Result<InputScript> parseInputScript(std::string_view text);

} // namespace toolkit::headless
