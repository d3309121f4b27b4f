/*
 * Turns the text of an input script into lists of timed pointer and device events. Both public
 * parsers run the same line loop, which cuts off comments, splits the line into fields and sends
 * it down the device or the pointer branch; only parseInputScript lets the device branch be taken.
 * Parsing stops at the first bad line and the failure carries its number, so a caller gets the
 * whole script or none of it. Events keep the order of their lines; nothing here sorts them by
 * time.
 */
#include "toolkit/headless/pointer_script.hpp"

#include <cassert>

#include <charconv>
#include <cmath>
#include <sstream>

namespace toolkit::headless {

namespace {

// Splits on runs of spaces, tabs and carriage returns, so text with CRLF line ends parses the
// same. The views point into the caller's text and stay valid only as long as it does.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// The whole field must be a number: "1.5s" leaves a rest and is refused. from_chars ignores the
// locale and takes no leading plus sign, but it does accept "inf" and "nan", which the finite
// check turns away.
std::optional<double> number(std::string_view s) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<PointerPhase> phase(std::string_view s) {
    if (s == "down") {
        return PointerPhase::down;
    }
    if (s == "move") {
        return PointerPhase::move;
    }
    if (s == "up") {
        return PointerPhase::up;
    }
    if (s == "cancel") {
        return PointerPhase::cancel;
    }
    return std::nullopt;
}

// The integer must fill the whole field, and a value too large for int64_t is refused through ec.
std::optional<int64_t> deviceNumber(std::string_view s) {
    int64_t device = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), device);
    if (ec != std::errc() || end != s.data() + s.size() || device < 0) {
        return std::nullopt;
    }
    return device;
}

// The second field alone decides, so a malformed device line is reported in terms of its own
// format rather than as a bad pointer phase.
bool isDeviceLine(const std::vector<std::string_view>& f) {
    return f.size() >= 2 && (f[1] == "key" || f[1] == "pad" || f[1] == "focus");
}

// A key, pad or focus line (fields after the time); the reason when it is malformed.
std::string parseDeviceLine(const std::vector<std::string_view>& f, ScriptedDeviceEvent& out) {
    // Error messages quote fields that may be absent; those read as empty instead of indexing past
    // the end.
    auto word = [&](size_t i) { return i < f.size() ? std::string(f[i]) : std::string(); };
    if (f[1] == "focus") {
        const std::optional<FocusEvent> focus = f.size() == 3 ? focusEventNamed(f[2]) : std::nullopt;
        if (!focus) {
            return "expected \"TIME focus lost|gained|minimised|restored\"";
        }
        out.event = *focus;
        return {};
    }
    if (f[1] == "key") {
        const std::optional<Key> key = f.size() == 4 ? keyNamed(f[3]) : std::nullopt;
        // key is empty unless there are exactly four fields, so testing it first keeps f[2] from
        // being read on a shorter line.
        if (!key || (f[2] != "down" && f[2] != "up")) {
            return "expected \"TIME key down|up NAME\" with NAME one of left right up down w a s d m p space "
                   "enter escape shift, got \"" +
                   word(2) + " " + word(3) + "\"";
        }
        out.event = KeyEvent{f[2] == "down" ? KeyPhase::down : KeyPhase::up, *key, false};
        return {};
    }
    GamepadEvent pad;
    // Index of the optional device field, which sits right after the fields of the chosen form:
    // "0.5 pad axis leftx 1 2" sets it to 5, and f[5] makes the device 2.
    size_t deviceField = 0;
    if (f.size() >= 3 && (f[2] == "connected" || f[2] == "disconnected")) {
        pad.kind = f[2] == "connected" ? GamepadEvent::Kind::connected : GamepadEvent::Kind::disconnected;
        deviceField = 3;
    } else if (f.size() >= 5 && f[2] == "axis") {
        const std::optional<GamepadAxis> axis = gamepadAxisNamed(f[3]);
        const std::optional<double> value = number(f[4]);
        if (!axis || !value || *value < -1.0 || *value > 1.0) {
            return "expected \"TIME pad axis NAME VALUE [DEVICE]\" with NAME one of leftx lefty rightx "
                   "righty lefttrigger righttrigger and VALUE from -1 to 1, got \"" +
                   word(3) + " " + word(4) + "\"";
        }
        pad.kind = GamepadEvent::Kind::axis;
        pad.axis = *axis;
        pad.value = *value;
        deviceField = 5;
    } else if (f.size() >= 5 && f[2] == "button") {
        const std::optional<GamepadButton> button = gamepadButtonNamed(f[3]);
        if (!button || (f[4] != "down" && f[4] != "up")) {
            return "expected \"TIME pad button NAME down|up [DEVICE]\", got \"" + word(3) + " " + word(4) +
                   "\"";
        }
        pad.kind = GamepadEvent::Kind::button;
        pad.button = *button;
        pad.pressed = f[4] == "down";
        deviceField = 5;
    } else {
        return "expected \"TIME pad axis NAME VALUE\", \"TIME pad button NAME down|up\" or \"TIME pad "
               "connected|disconnected\"";
    }
    if (f.size() > deviceField + 1) {
        return "too many fields after the pad event";
    }
    // When the field is left out, pad.device keeps the default of GamepadEvent.
    if (f.size() == deviceField + 1) {
        const std::optional<int64_t> device = deviceNumber(f[deviceField]);
        if (!device) {
            return "device must be an integer >= 0, got \"" + std::string(f[deviceField]) + "\"";
        }
        pad.device = *device;
    }
    out.event = pad;
    return {};
}

// Both parsers: device lines are taken only when `devicesAllowed`.
wendo::Result<InputScript> parseScript(std::string_view text, bool devicesAllowed) {
    InputScript script;
    std::vector<ScriptedPointer>& events = script.pointers;
    // Follows the order of lines, not their times; until a mouse line sets it, it holds a default
    // Offset.
    Offset lastMousePosition;
    size_t lineNumber = 0;
    size_t start = 0;
    // On the last line find gives npos, min cuts that to the text's size, and start ends one past
    // it, which stops the loop. For two one-letter lines joined by a newline (size 3), start goes
    // 0, 2, 4.
    while (start <= text.size()) {
        const size_t newline = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, newline - start);
        start = newline + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> f = fields(line);
        if (f.empty()) {
            continue;
        }
        auto refuse = [&](const std::string& why) {
            return wendo::fail("line " + std::to_string(lineNumber) + ": " + why);
        };
        // When devices are not allowed, a key line falls through to the pointer checks and fails
        // there, since "key" is no phase.
        if (devicesAllowed && isDeviceLine(f)) {
            ScriptedDeviceEvent d;
            const std::optional<double> time = number(f[0]);
            if (!time || *time < 0.0) {
                return refuse("time must be a number of seconds >= 0, got \"" + std::string(f[0]) + "\"");
            }
            d.time = *time;
            if (std::string why = parseDeviceLine(f, d); !why.empty()) {
                return refuse(why);
            }
            script.devices.push_back(d);
            continue;
        }
        // Two fields are enough only for up and cancel; "0.5 down" is refused by the count below,
        // so f[2] and f[3] exist wherever a position is read.
        const bool releaseOnly = f.size() == 2 && (f[1] == "up" || f[1] == "cancel");
        if ((f.size() < 4 && !releaseOnly) || f.size() > 6) {
            return refuse(
                "expected \"TIME PHASE X Y [mouse|touch [DEVICE]]\" (X Y may be left out for up and cancel)");
        }
        ScriptedPointer e;
        const std::optional<double> time = number(f[0]);
        if (!time || *time < 0.0) {
            return refuse("time must be a number of seconds >= 0, got \"" + std::string(f[0]) + "\"");
        }
        e.time = *time;
        const std::optional<PointerPhase> p = phase(f[1]);
        if (!p) {
            return refuse("phase must be down, move, up or cancel, got \"" + std::string(f[1]) + "\"");
        }
        e.phase = *p;
        if (releaseOnly) {
            // A bare release lifts the mouse where it last was.
            e.position = lastMousePosition;
            events.push_back(e);
            continue;
        }
        const std::optional<double> x = number(f[2]);
        const std::optional<double> y = number(f[3]);
        if (!x || !y) {
            return refuse("position must be two numbers, got \"" + std::string(f[2]) + " " +
                          std::string(f[3]) + "\"");
        }
        e.position = Offset{*x, *y};
        if (f.size() >= 5) {
            if (f[4] == "mouse") {
                e.kind = PointerDeviceKind::mouse;
            } else if (f[4] == "touch") {
                e.kind = PointerDeviceKind::touch;
            } else {
                return refuse("device kind must be mouse or touch, got \"" + std::string(f[4]) + "\"");
            }
        }
        if (f.size() == 6) {
            const std::optional<int64_t> device = deviceNumber(f[5]);
            if (!device) {
                return refuse("device must be an integer >= 0, got \"" + std::string(f[5]) + "\"");
            }
            e.device = *device;
        }
        // Only mouse device 0 is remembered, because a bare release keeps the defaults of
        // ScriptedPointer, mouse and device 0. After "0 down 10 20" and "0.1 move 30 40 touch",
        // "0.2 up" lands at (10, 20).
        if (e.kind == PointerDeviceKind::mouse && e.device == 0) {
            lastMousePosition = e.position;
        }
        events.push_back(e);
    }
    return script;
}

} // namespace

wendo::Result<std::vector<ScriptedPointer>> parsePointerScript(std::string_view text) {
    wendo::Result<InputScript> script = parseScript(text, false);
    if (!script) {
        return script.failure();
    }
    return std::move(script).value().pointers;
}

wendo::Result<InputScript> parseInputScript(std::string_view text) {
    return parseScript(text, true);
}

} // namespace toolkit::headless
