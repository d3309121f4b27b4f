#pragma once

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

} // namespace toolkit::sdl
