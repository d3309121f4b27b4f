/*
 * Reduces raw SDL events to the toolkit's own input terms: a pointer contact, or a yes/no answer
 * for the fullscreen shortcut. Mouse and finger events are filtered first, then their phase,
 * device and position go through one shared helper that fills the record. No state is kept between
 * calls, so the caller passes the current window size with the event, and finger positions are
 * scaled by it.
 */
#include "toolkit/sdl/sdl_input.hpp"

namespace toolkit::sdl {

namespace {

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
        const SDL_MouseButtonEvent& b = event.button;
        // Mouse events SDL makes up from touches: the finger events already carry them.
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) {
            return std::nullopt;
        }
        // Mouse contacts share device 0, so a press, its moves and its release carry the same id.
        // A finger may also have id 0; the kind tells the two apart.
        return contact(event.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::down : PointerPhase::up,
                       PointerDeviceKind::mouse, 0, Offset{double(b.x), double(b.y)}, b.timestamp);
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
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
        const PointerPhase phase = event.type == SDL_FINGERDOWN ? PointerPhase::down
                                   : event.type == SDL_FINGERUP ? PointerPhase::up
                                                                : PointerPhase::move;
        // Finger positions are fractions of the window.
        const Offset position{double(f.x) * geometry.logicalWidth, double(f.y) * geometry.logicalHeight};
        // With a logical width of 800, f.x = 0.25 gives x = 200, the same units as the mouse
        // branch. A zero-sized geometry would put the touch at the origin.
        return contact(phase, PointerDeviceKind::touch, static_cast<int64_t>(f.fingerId), position,
                       f.timestamp);
    }
    default:
        return std::nullopt;
    }
}

bool isFullscreenToggle(const SDL_KeyboardEvent& key) {
    // Holding the key sends repeated key-down events; without the repeat test the window would
    // flip back and forth.
    if (key.type != SDL_KEYDOWN || key.repeat != 0) {
        return false;
    }
    // KMOD_ALT covers both the left and the right Alt key.
    return key.keysym.sym == SDLK_F11 || (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0);
}

} // namespace toolkit::sdl
