/*
 * Turns what is held on the keyboard and on controllers into one pull for the joystick, and single
 * presses into commands. onKey() and onGamepad() store the event and compare the device's pull
 * before and after it; a change or a press makes that device the current one. pull() then works
 * out the answer from the current device's held state alone. Held state lasts until a later event
 * changes it, the pad disconnects or releaseAll() is called.
 */
#include "device_controls.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace wendo {

namespace {

using toolkit::GamepadAxis;
using toolkit::GamepadButton;
using toolkit::Key;

// `direction` scaled to `length`, or straight down the road when it is (0, 0).
Vec2D along(Vec2D direction, double length) {
    // Dividing by the length keeps diagonals from pulling further: (1, 1) at length 65 becomes
    // about (46, 46), not (65, 65).
    const double d = std::hypot(direction.x, direction.y);
    // Must return before the division below, which would turn a zero direction into NaN.
    if (d == 0.0) {
        return Vec2D(0.0, length);
    }
    return direction * (length / d);
}

// Space and the up and down keys also count in _keyboardPull(), so one press can both change the
// pull and return a command. The sideways keys only steer and come out as `other`.
ControlAction keyAction(Key key) {
    switch (key) {
    case Key::escape:
        return ControlAction::back;
    case Key::p:
        return ControlAction::pause;
    case Key::enter:
    case Key::space:
        return ControlAction::confirm;
    case Key::up:
    case Key::w:
        return ControlAction::up;
    case Key::down:
    case Key::s:
        return ControlAction::down;
    default:
        return ControlAction::other;
    }
}

// A and the vertical d-pad also feed Pad::pull(), so their presses steer or fire as well as
// command.
ControlAction buttonAction(GamepadButton button) {
    switch (button) {
    case GamepadButton::start:
        return ControlAction::pause;
    case GamepadButton::a:
        return ControlAction::confirm;
    case GamepadButton::b:
        return ControlAction::cancel;
    case GamepadButton::back:
        return ControlAction::back;
    case GamepadButton::dpadUp:
        return ControlAction::up;
    case GamepadButton::dpadDown:
        return ControlAction::down;
    default:
        return ControlAction::other;
    }
}

} // namespace

std::optional<Vec2D> DeviceControls::keyboardPull(bool left, bool right, bool up, bool down, bool fire,
                                                  bool walk) {
    // Each bool counts as 0 or 1, so left and right together leave 0. With fire held too, the
    // result is (0, 65), straight down; without fire or walk it is nothing.
    const Vec2D direction(double(right) - double(left), double(down) - double(up));
    const bool aiming = direction.x != 0.0 || direction.y != 0.0;
    if (!aiming && !fire && !walk) {
        return std::nullopt;
    }
    // Walk is tested first because its band fires as well. Right alone gives (30, 0), with fire
    // (65, 0), with walk (130, 0).
    return along(direction, walk ? walkPull : fire ? firePull : aimPull);
}

std::optional<Vec2D> DeviceControls::padPull(double stickX, double stickY, bool fire, bool walk, Vec2D dpad) {
    assert(std::isfinite(stickX) && std::isfinite(stickY) && "padPull: stick values must be numbers");
    // Measured over both axes, so the dead zone is a circle: (0.2, 0.2) has a tilt of about 0.28
    // and counts, though neither axis passes 0.25 alone.
    const double tilt = std::hypot(stickX, stickY);
    Vec2D direction = dpad;
    double length = dpad.x != 0.0 || dpad.y != 0.0 ? aimPull : 0.0;
    if (tilt > stickDeadZone) {
        // The dead zone's edge is the centre, a full push the whole pull.
        direction = Vec2D(stickX, stickY);
        // A tilt of 0.625 gives 0.375 / 0.75 = 0.5 and so a pull of 65. A diagonal push may tilt
        // beyond 1, which the cap holds at 130.
        length = std::min(1.0, (tilt - stickDeadZone) / (1.0 - stickDeadZone)) * stickPull;
    }
    if (walk) {
        length = std::max(length, walkPull);
    } else if (fire) {
        // Fire only lengthens: a stick pull of 20 rises to 65, while one of 110 stays and still
        // walks.
        length = std::max(length, firePull);
    }
    if (length == 0.0) {
        return std::nullopt;
    }
    return along(direction, length);
}

// A button without an entry has not been pressed yet and counts as released.
bool DeviceControls::Pad::held(GamepadButton button) const {
    const auto it = buttons.find(button);
    return it != buttons.end() && it->second;
}

std::optional<Vec2D> DeviceControls::Pad::pull() const {
    const Vec2D dpad(double(held(GamepadButton::dpadRight)) - double(held(GamepadButton::dpadLeft)),
                     double(held(GamepadButton::dpadDown)) - double(held(GamepadButton::dpadUp)));
    const bool fire =
        held(GamepadButton::a) || held(GamepadButton::rightShoulder) || rightTrigger > triggerHeld;
    const bool walk = held(GamepadButton::x) || leftTrigger > triggerHeld;
    return padPull(stickX, stickY, fire, walk, dpad);
}

std::optional<Vec2D> DeviceControls::_keyboardPull() const {
    auto held = [this](Key key) {
        const auto it = _keys.find(key);
        return it != _keys.end() && it->second;
    };
    return keyboardPull(held(Key::left) || held(Key::a), held(Key::right) || held(Key::d),
                        held(Key::up) || held(Key::w), held(Key::down) || held(Key::s), held(Key::space),
                        held(Key::shift));
}

// A disconnected pad has no entry, so this returns nothing until a device is used again, and the
// hero does not keep walking on a lost pad's last push.
std::optional<Vec2D> DeviceControls::pull() const {
    switch (_last) {
    case Device::keyboard:
        return _keyboardPull();
    case Device::pad: {
        const auto it = _pads.find(_lastPad);
        return it == _pads.end() ? std::nullopt : it->second.pull();
    }
    case Device::none:
        break;
    }
    return std::nullopt;
}

// Two empty pulls compare equal, so stick drift inside the dead zone does not take control away
// from the keyboard.
bool DeviceControls::_noteUse(Device device, const std::optional<Vec2D>& before,
                              const std::optional<Vec2D>& after) {
    if (before == after) {
        return false;
    }
    _last = device;
    return true;
}

ControlAction DeviceControls::onKey(const toolkit::KeyEvent& event) {
    // Has to be read before the key is stored, or both pulls would be the same and no change would
    // show.
    const std::optional<Vec2D> before = _keyboardPull();
    _keys[event.key] = event.phase == toolkit::KeyPhase::down;
    // A press uses the keyboard even when it leaves the pull as it was (Space under Shift).
    if (!_noteUse(Device::keyboard, before, _keyboardPull()) && event.phase == toolkit::KeyPhase::down) {
        _last = Device::keyboard;
    }
    if (event.phase != toolkit::KeyPhase::down) {
        return ControlAction::none;
    }
    // A held key repeats its press; only menu moves follow the repeat.
    const ControlAction action = keyAction(event.key);
    if (event.repeat && action != ControlAction::up && action != ControlAction::down) {
        return ControlAction::none;
    }
    return action;
}

ControlAction DeviceControls::onGamepad(const toolkit::GamepadEvent& event) {
    using Kind = toolkit::GamepadEvent::Kind;
    assert(std::isfinite(event.value) && "onGamepad: an axis value must be a number");
    if (event.kind == Kind::disconnected) {
        _pads.erase(event.device);
        return ControlAction::none;
    }
    // The first event from a device creates its entry, centred and with nothing held.
    Pad& pad = _pads[event.device];
    const std::optional<Vec2D> before = pad.pull();
    ControlAction action = ControlAction::none;
    if (event.kind == Kind::button) {
        pad.buttons[event.button] = event.pressed;
        if (event.pressed) {
            action = buttonAction(event.button);
        }
    } else if (event.kind == Kind::axis) {
        switch (event.axis) {
        case GamepadAxis::leftX:
            pad.stickX = event.value;
            break;
        case GamepadAxis::leftY: {
            pad.stickY = event.value;
            // One push gives one step, remembered until the stick comes back under 0.25. Values
            // 0.7, 0.5, 0.7 move down once, as 0.5 does not re-arm it; 0.7, 0.1, 0.7 move twice. A
            // jump from 0.7 to -0.7 moves up at once.
            const int step = event.value < -stickStep ? -1 : event.value > stickStep ? 1 : 0;
            if (step != 0 && step != pad.stickStepDirection) {
                action = step < 0 ? ControlAction::up : ControlAction::down;
            }
            if (std::abs(event.value) < stickDeadZone || step != 0) {
                pad.stickStepDirection = step;
            }
            break;
        }
        case GamepadAxis::leftTrigger:
            pad.leftTrigger = event.value;
            break;
        case GamepadAxis::rightTrigger:
            pad.rightTrigger = event.value;
            break;
        default:
            break;
        }
    }
    const bool pressed = event.kind == Kind::button && event.pressed;
    // The pad's number is stored along with the device, because pull() reads a single pad even
    // when several are connected.
    if (_noteUse(Device::pad, before, pad.pull()) || pressed) {
        _last = Device::pad;
        _lastPad = event.device;
    }
    return action;
}

void DeviceControls::releaseAll() {
    _keys.clear();
    for (auto& [device, pad] : _pads) {
        // Also forgets the menu step. A stick still pushed gives no pull until its next axis
        // event.
        pad = Pad{};
    }
}

} // namespace wendo
