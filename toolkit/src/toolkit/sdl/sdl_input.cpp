/*
 * Turns raw SDL events into the toolkit's own pointer, key, gamepad and focus events. The
 * translators keep no state: each looks at one event and returns nullopt for whatever it does not
 * map, so a caller can simply pass over an empty result. The pointer and gamepad functions take
 * the whole SDL_Event and check its type themselves; the key and window functions take the already
 * selected union member. Key translation asks isFullscreenToggle first, so the press that switches
 * the window does not also arrive as an ordinary key.
 */
#include "toolkit/sdl/sdl_input.hpp"

#include <algorithm>

namespace toolkit::sdl {

namespace {

// Shared by the mouse and finger paths, so both fill the same fields; anything not set here keeps
// PointerData's default. SDL's timestamp is a 32-bit millisecond count, so it starts again from
// zero after about 49.7 days.
PointerData contact(PointerPhase phase, PointerDeviceKind kind, int64_t device, Offset position, Uint32 ms) {
    PointerData d;
    d.phase = phase;
    d.kind = kind;
    d.device = device;
    d.position = position;
    d.timeStamp = std::chrono::milliseconds(ms);
    return d;
}

} // namespace

std::optional<PointerData> translatePointerEvent(const SDL_Event& event, const WindowGeometry& geometry) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL_Event is a union, so event.button may only be read once the type has been matched.
        const SDL_MouseButtonEvent& b = event.button;
        // Mouse events SDL makes up from touches: the finger events already carry them.
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) {
            // Right and middle buttons end here too, on press as well as release, so no unmatched
            // half of a click gets out.
            return std::nullopt;
        }
        // The mouse uses device 0 for down, move and up, which ties them together. A finger whose
        // id is also 0 is told apart by its kind.
        return contact(event.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::down : PointerPhase::up,
                       PointerDeviceKind::mouse, 0, Offset{double(b.x), double(b.y)}, b.timestamp);
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
        // Without this check a finger drag would be reported twice, as touch and as mouse
        // movement.
        if (m.which == SDL_TOUCH_MOUSEID) {
            return std::nullopt;
        }
        return contact(PointerPhase::move, PointerDeviceKind::mouse, 0, Offset{double(m.x), double(m.y)},
                       m.timestamp);
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        // Touches SDL makes up from the mouse: the mouse events already carry them.
        if (f.touchId == SDL_MOUSE_TOUCHID) {
            return std::nullopt;
        }
        // The case labels admit three types only, so what is neither down nor up must be motion.
        const PointerPhase phase = event.type == SDL_FINGERDOWN ? PointerPhase::down
                                   : event.type == SDL_FINGERUP ? PointerPhase::up
                                                                : PointerPhase::move;
        // Finger positions are fractions of the window.
        const Offset position{double(f.x) * geometry.logicalWidth, double(f.y) * geometry.logicalHeight};
        // In a 1280 x 720 window a finger at (0.5, 0.25) has become (640, 180). The geometry must
        // be the window's present size: after a resize, an old one would misplace touches while
        // mouse positions stayed right.
        return contact(phase, PointerDeviceKind::touch, static_cast<int64_t>(f.fingerId), position,
                       f.timestamp);
    }
    default:
        return std::nullopt;
    }
}

// Counts only the first key-down, so holding the keys does not flip the window back and forth. It
// compares the layout's key symbol, and KMOD_ALT matches either Alt key. Keypad Enter has a symbol
// of its own and does not toggle.
bool isFullscreenToggle(const SDL_KeyboardEvent& key) {
    if (key.type != SDL_KEYDOWN || key.repeat != 0) {
        return false;
    }
    return key.keysym.sym == SDLK_F11 || (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0);
}

std::optional<KeyEvent> translateKeyEvent(const SDL_KeyboardEvent& key) {
    // The toggle has to be ruled out before the mapping below, because Return is also Key::enter:
    // the Alt+Enter press would otherwise reach the app as well.
    if ((key.type != SDL_KEYDOWN && key.type != SDL_KEYUP) || isFullscreenToggle(key)) {
        return std::nullopt;
    }
    // Key::other never leaves this function: each case replaces it and the default returns
    // nullopt.
    Key named = Key::other;
    // Scancodes name positions, not letters: on a French AZERTY keyboard the key that types Z sits
    // where W is on a US one, and gives Key::w.
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_LEFT:
        named = Key::left;
        break;
    case SDL_SCANCODE_RIGHT:
        named = Key::right;
        break;
    case SDL_SCANCODE_UP:
        named = Key::up;
        break;
    case SDL_SCANCODE_DOWN:
        named = Key::down;
        break;
    case SDL_SCANCODE_W:
        named = Key::w;
        break;
    case SDL_SCANCODE_A:
        named = Key::a;
        break;
    case SDL_SCANCODE_S:
        named = Key::s;
        break;
    case SDL_SCANCODE_D:
        named = Key::d;
        break;
    case SDL_SCANCODE_M:
        named = Key::m;
        break;
    case SDL_SCANCODE_P:
        named = Key::p;
        break;
    case SDL_SCANCODE_SPACE:
        named = Key::space;
        break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        named = Key::enter;
        break;
    case SDL_SCANCODE_ESCAPE:
        named = Key::escape;
        break;
    // Left and right are merged, so the receiver cannot tell which Shift was used.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        named = Key::shift;
        break;
    default:
        return std::nullopt;
    }
    // A held key arrives as further down events with the repeat flag set; receivers that want
    // single presses must check it.
    return KeyEvent{key.type == SDL_KEYDOWN ? KeyPhase::down : KeyPhase::up, named, key.repeat != 0};
}

std::optional<GamepadEvent> translateGamepadEvent(const SDL_Event& event) {
    GamepadEvent out;
    if (event.type == SDL_CONTROLLERAXISMOTION) {
        const SDL_ControllerAxisEvent& a = event.caxis;
        // Indexed by SDL's axis number, so the order must stay that of SDL_GameControllerAxis,
        // with one entry for each value below SDL_CONTROLLER_AXIS_MAX.
        static constexpr GamepadAxis axes[] = {GamepadAxis::leftX,       GamepadAxis::leftY,
                                               GamepadAxis::rightX,      GamepadAxis::rightY,
                                               GamepadAxis::leftTrigger, GamepadAxis::rightTrigger};
        // Guards the table lookup. The axis field is an unsigned byte, so SDL's invalid value of
        // -1 would show up as 255 and is refused here too.
        if (a.axis >= SDL_CONTROLLER_AXIS_MAX) {
            return std::nullopt;
        }
        out.kind = GamepadEvent::Kind::axis;
        out.device = a.which;
        out.axis = axes[a.axis];
        // SDL's range is -32768..32767; the extra step below zero is clipped.
        out.value = std::max(-1.0, a.value / 32767.0);
        // By now 32767 has become exactly 1.0, 16384 about 0.5, and -32768, which divides to about
        // -1.00003, exactly -1.0. SDL's triggers start at 0, so the same division suits them. No
        // dead zone is applied: a resting stick may still report small values.
        return out;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
        const SDL_ControllerButtonEvent& b = event.cbutton;
        // Only a starting value: each case below assigns the button, and an unmapped one returns
        // before it is used.
        GamepadButton button = GamepadButton::a;
        switch (b.button) {
        case SDL_CONTROLLER_BUTTON_A:
            button = GamepadButton::a;
            break;
        case SDL_CONTROLLER_BUTTON_B:
            button = GamepadButton::b;
            break;
        case SDL_CONTROLLER_BUTTON_X:
            button = GamepadButton::x;
            break;
        case SDL_CONTROLLER_BUTTON_Y:
            button = GamepadButton::y;
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            button = GamepadButton::back;
            break;
        case SDL_CONTROLLER_BUTTON_START:
            button = GamepadButton::start;
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            button = GamepadButton::leftShoulder;
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            button = GamepadButton::rightShoulder;
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            button = GamepadButton::leftStick;
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            button = GamepadButton::rightStick;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            button = GamepadButton::dpadUp;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            button = GamepadButton::dpadDown;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            button = GamepadButton::dpadLeft;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            button = GamepadButton::dpadRight;
            break;
        // Buttons without a toolkit name, such as the guide button, are dropped here.
        default:
            return std::nullopt;
        }
        // The kind tells the receiver which fields count: button and pressed here, axis and value
        // in the branch above. The other pair keeps its defaults.
        out.kind = GamepadEvent::Kind::button;
        out.device = b.which;
        out.button = button;
        out.pressed = event.type == SDL_CONTROLLERBUTTONDOWN;
        return out;
    }
    return std::nullopt;
}

// Reads window.event, the subtype, and not the outer type, so the caller must already know that
// this is an SDL_WINDOWEVENT. Nothing is merged: if SDL sends both a focus loss and a minimise,
// two events result from two calls.
std::optional<FocusEvent> translateWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        return FocusEvent::lost;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return FocusEvent::gained;
    case SDL_WINDOWEVENT_MINIMIZED:
        return FocusEvent::minimised;
    case SDL_WINDOWEVENT_RESTORED:
        return FocusEvent::restored;
    default:
        return std::nullopt;
    }
}

} // namespace toolkit::sdl
