#pragma once

#include "toolkit/device_input.hpp"
#include "toolkit/pointer_event.hpp"

#include <SDL.h>

#include <optional>

namespace toolkit::sdl {

// The window's size in SDL window coordinates (logical pixels; mouse events use them).
struct WindowGeometry {
    int logicalWidth = 0;
    int logicalHeight = 0;
};

// Maps an SDL mouse-button (left only), mouse-motion or finger event to a device contact in logical
// pixels. Events SDL synthesises from the other device kind (mouse from touch, touch from mouse) and
// everything else give nullopt. Motion is reported whatever the button state; the router drops hover.
std::optional<PointerData> translatePointerEvent(const SDL_Event& event, const WindowGeometry& geometry);

// F11 or Alt+Enter.
bool isFullscreenToggle(const SDL_KeyboardEvent& key);

// A key press or release (letters by their physical place, so WASD works on any layout); the
// fullscreen toggle and keys the toolkit does not name give nullopt.
std::optional<KeyEvent> translateKeyEvent(const SDL_KeyboardEvent& key);

// A controller's axis motion or button press or release, with the controller's instance id as the
// device; axes scaled to -1..1 (sticks) and 0..1 (triggers). Everything else gives nullopt.
std::optional<GamepadEvent> translateGamepadEvent(const SDL_Event& event);

// Focus loss and gain, minimise and restore; other window events give nullopt.
std::optional<FocusEvent> translateWindowEvent(const SDL_WindowEvent& window);

} // namespace toolkit::sdl
