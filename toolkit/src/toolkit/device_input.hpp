#pragma once

// Input devices beside the pointer: the keyboard, game controllers and the window's focus. A backend
// turns its native events into these and hands them to Binding::handleKey, handleGamepad and
// handleFocus, which pass them to the registered DeviceInputListener on the UI thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace toolkit {

// The keys the toolkit names; every other key is `other`. Letters are named by their place on a US
// layout (the key the system calls "A"), so WASD stays under the left hand on other layouts too.
enum class Key { other, left, right, up, down, w, a, s, d, m, p, space, enter, escape, shift };

enum class KeyPhase { down, up };

struct KeyEvent {
    KeyPhase phase = KeyPhase::down;
    Key key = Key::other;
    bool repeat = false; // a key held down: the system repeats its down event
    friend bool operator==(const KeyEvent& a, const KeyEvent& b) = default;
};

// A game controller's parts, named as on the common layout (A at the bottom of the four face
// buttons). Stick axes run from -1 to 1 (x to the right, y down); triggers from 0 to 1.
enum class GamepadAxis { leftX, leftY, rightX, rightY, leftTrigger, rightTrigger };
enum class GamepadButton {
    a,
    b,
    x,
    y,
    back,
    start,
    leftShoulder,
    rightShoulder,
    leftStick,
    rightStick,
    dpadUp,
    dpadDown,
    dpadLeft,
    dpadRight,
};

struct GamepadEvent {
    enum class Kind { connected, disconnected, axis, button };
    Kind kind = Kind::axis;
    int64_t device = 0; // tells controllers apart for as long as they stay connected
    GamepadAxis axis = GamepadAxis::leftX;
    double value = 0.0; // axis events
    GamepadButton button = GamepadButton::a;
    bool pressed = false; // button events
    friend bool operator==(const GamepadEvent& a, const GamepadEvent& b) = default;
};

// The window lost or regained the keyboard focus, or was minimised or restored.
enum class FocusEvent { lost, gained, minimised, restored };

// Receives device events on the UI thread.
class DeviceInputListener {
public:
    virtual ~DeviceInputListener() = default;
    virtual void onKey(const KeyEvent& /*event*/) {}
    virtual void onGamepad(const GamepadEvent& /*event*/) {}
    virtual void onFocus(FocusEvent /*event*/) {}
};

// Names used by scripts and help texts ("left", "space", "leftx", "start", "lost", ...).
std::string_view keyName(Key key);
std::optional<Key> keyNamed(std::string_view name);
std::string_view gamepadAxisName(GamepadAxis axis);
std::optional<GamepadAxis> gamepadAxisNamed(std::string_view name);
std::string_view gamepadButtonName(GamepadButton button);
std::optional<GamepadButton> gamepadButtonNamed(std::string_view name);
std::string_view focusEventName(FocusEvent event);
std::optional<FocusEvent> focusEventNamed(std::string_view name);

} // namespace toolkit
