/*
 * Checks the functions that turn SDL events into the toolkit's own pointer, key, gamepad and focus
 * events. No window is opened and SDL's event queue is not used: small helpers fill in event
 * structs by hand and the tests pass them straight to the translators. A translator returns an
 * empty optional for an event it does not pass on, and much of the checking is about which events
 * those are. The helpers zero the whole struct first, so fields they do not set are 0.
 */
#include "toolkit/sdl/sdl_input.hpp"

#include <gtest/gtest.h>

namespace toolkit::sdl {
namespace {

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.button.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.timestamp = 1234;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// x and y are fractions of the window from 0 to 1. The default touch id is arbitrary, as long as
// it differs from SDL_MOUSE_TOUCHID, which marks a touch that SDL made from the mouse.
SDL_Event finger(Uint32 type, float x, float y, SDL_FingerID id, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.tfinger.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = id;
    e.tfinger.touchId = touch;
    return e;
}

// SDL reports mouse positions in window coordinates (logical pixels) and finger positions as fractions
// of the window, whatever the window's pixel ratio: a 640 x 360 window drawn at ratio 2 still maps
// logical points one to one.
TEST(SdlInput, MapsMouseAndTouchToLogicalContacts) {
    const WindowGeometry window{640, 360};
    struct Case {
        const char* name;
        SDL_Event event;
        PointerPhase phase;
        PointerDeviceKind kind;
        int64_t device;
        Offset position;
    };
    // Finger positions are multiplied by the window size: (0.5, 0.25) of 640 x 360 is (320, 90).
    // The fractions are ones a float holds exactly, so the positions can be compared with ==. The
    // mouse is device 0, while a touch takes its finger id as the device.
    const Case cases[] = {
        {"left down",
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200),
         PointerPhase::down,
         PointerDeviceKind::mouse,
         0,
         {100, 200}},
        {"left up",
         mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 200),
         PointerPhase::up,
         PointerDeviceKind::mouse,
         0,
         {130, 200}},
        {"motion", mouseMotion(5, 6), PointerPhase::move, PointerDeviceKind::mouse, 0, {5, 6}},
        {"finger down",
         finger(SDL_FINGERDOWN, 0.5f, 0.25f, 3),
         PointerPhase::down,
         PointerDeviceKind::touch,
         3,
         {320, 90}},
        {"finger motion",
         finger(SDL_FINGERMOTION, 1.0f, 1.0f, 3),
         PointerPhase::move,
         PointerDeviceKind::touch,
         3,
         {640, 360}},
        {"finger up",
         finger(SDL_FINGERUP, 0.0f, 0.5f, 4),
         PointerPhase::up,
         PointerDeviceKind::touch,
         4,
         {0, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PointerData> d = translatePointerEvent(c.event, window);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->phase, c.phase);
        EXPECT_EQ(d->kind, c.kind);
        EXPECT_EQ(d->device, c.device);
        EXPECT_EQ(d->position, c.position);
    }
    // SDL timestamps count milliseconds, so 1234 has to arrive as 1234 ms.
    EXPECT_EQ(
        translatePointerEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1), window)->timeStamp,
        std::chrono::milliseconds(1234));
}

// SDL can report one touch both as a finger event and as a mouse event, and one click likewise.
// Letting both through would make two contacts out of one, so the synthesised copy is dropped. Of
// the mouse buttons, the right and middle ones are dropped as well.
TEST(SdlInput, DropsSynthesisedAndOtherEvents) {
    const WindowGeometry window{640, 360};
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    const std::pair<const char*, SDL_Event> cases[] = {
        {"mouse from touch: button",
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID)},
        {"mouse from touch: motion", mouseMotion(1, 1, SDL_TOUCH_MOUSEID)},
        {"touch from mouse", finger(SDL_FINGERDOWN, 0.1f, 0.1f, 0, SDL_MOUSE_TOUCHID)},
        {"right button", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1)},
        {"middle button up", mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 1)},
        {"key", key},
    };
    for (const auto& [name, event] : cases) {
        EXPECT_FALSE(translatePointerEvent(event, window).has_value()) << name;
    }
}

TEST(SdlInput, RecognisesTheFullscreenToggles) {
    // Fills in the key's symbol and leaves its scancode at 0, since the toggle is recognised by
    // symbol and modifier.
    auto keyEvent = [](SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
        SDL_KeyboardEvent k{};
        k.type = SDL_KEYDOWN;
        k.keysym.sym = sym;
        k.keysym.mod = mod;
        k.repeat = repeat;
        return k;
    };
    EXPECT_TRUE(isFullscreenToggle(keyEvent(SDLK_F11, KMOD_NONE)));
    // Either Alt key counts. Enter without Alt must stay an ordinary key, as the check with
    // KMOD_NONE below shows.
    EXPECT_TRUE(isFullscreenToggle(keyEvent(SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(isFullscreenToggle(keyEvent(SDLK_RETURN, KMOD_RALT)));
    EXPECT_FALSE(isFullscreenToggle(keyEvent(SDLK_RETURN, KMOD_NONE)));
    EXPECT_FALSE(isFullscreenToggle(keyEvent(SDLK_F11, KMOD_NONE, 1))) << "auto-repeat would flicker";
}

// Builds a key event by scancode. Keys other than Return and F11 get SDLK_UNKNOWN as their symbol,
// so a translation that looked at the symbol of W, for example, would fail the test.
SDL_KeyboardEvent key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_KeyboardEvent k{};
    k.type = type;
    k.repeat = repeat;
    k.keysym.scancode = code;
    // The fullscreen toggle reads the key's symbol; everything else its place.
    k.keysym.sym = code == SDL_SCANCODE_RETURN ? SDLK_RETURN
                   : code == SDL_SCANCODE_F11  ? SDLK_F11
                                               : SDLK_UNKNOWN;
    k.keysym.mod = mod;
    return k;
}

// Letters by their place on the keyboard, both Enters and both Shifts as one; the fullscreen toggle
// and keys the toolkit does not name are not passed on.
TEST(SdlInput, KeysMapByTheirPlace) {
    struct Case {
        SDL_KeyboardEvent event;
        std::optional<KeyEvent> expected;
    };
    // Right Shift and the keypad's Enter stand for the merged keys, and the Enter case also shows
    // that SDL's repeat flag is carried over. The last three give no event: two are fullscreen
    // toggles and F5 has no name in the toolkit.
    const Case cases[] = {
        {key(SDL_KEYDOWN, SDL_SCANCODE_W), KeyEvent{KeyPhase::down, Key::w, false}},
        {key(SDL_KEYUP, SDL_SCANCODE_LEFT), KeyEvent{KeyPhase::up, Key::left, false}},
        {key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT), KeyEvent{KeyPhase::down, Key::shift, false}},
        {key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NONE, 1), KeyEvent{KeyPhase::down, Key::enter, true}},
        {key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), KeyEvent{KeyPhase::down, Key::escape, false}},
        {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), std::nullopt}, // Alt+Enter: fullscreen
        {key(SDL_KEYDOWN, SDL_SCANCODE_F11), std::nullopt},
        {key(SDL_KEYDOWN, SDL_SCANCODE_F5), std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the key in a failure message, since the cases have no label of their own.
        SCOPED_TRACE(SDL_GetScancodeName(c.event.keysym.scancode));
        EXPECT_EQ(translateKeyEvent(c.event), c.expected);
    }
}

// Axis values go from SDL's 16-bit integers to -1 to 1, and the controller's id in which becomes
// the device. The same event struct is changed and translated again, so fields not reassigned keep
// their earlier values.
TEST(SdlInput, ControllerAxesAreScaledAndButtonsNamed) {
    SDL_Event stick{};
    stick.caxis.type = SDL_CONTROLLERAXISMOTION;
    stick.caxis.which = 3;
    stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // The lowest 16-bit value. Divided by 32767 it would come out slightly below -1, which is why
    // the result has to be clipped.
    stick.caxis.value = -32768;
    const std::optional<GamepadEvent> up = translateGamepadEvent(stick);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, GamepadEvent::Kind::axis);
    EXPECT_EQ(up->device, 3);
    EXPECT_EQ(up->axis, GamepadAxis::leftY);
    EXPECT_EQ(up->value, -1.0); // SDL's extra step below zero is clipped
    // A trigger rests at 0 and reaches 32767 when fully pulled, which must give exactly 1.
    stick.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    stick.caxis.value = 32767;
    EXPECT_EQ(translateGamepadEvent(stick)->axis, GamepadAxis::rightTrigger);
    EXPECT_EQ(translateGamepadEvent(stick)->value, 1.0);

    SDL_Event press{};
    press.cbutton.type = SDL_CONTROLLERBUTTONDOWN;
    press.cbutton.which = 3;
    press.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    const std::optional<GamepadEvent> start = translateGamepadEvent(press);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->kind, GamepadEvent::Kind::button);
    EXPECT_EQ(start->button, GamepadButton::start);
    EXPECT_TRUE(start->pressed);
    // A button that the toolkit has no name for gives no event, rather than one with a wrong
    // button.
    press.cbutton.button = SDL_CONTROLLER_BUTTON_MISC1;
    EXPECT_EQ(translateGamepadEvent(press), std::nullopt);
    // The event type has to be checked before any controller field is read: in the union, a mouse
    // motion's bytes would otherwise be taken for controller data.
    EXPECT_EQ(translateGamepadEvent(mouseMotion(1, 2)), std::nullopt);
}

TEST(SdlInput, FocusAndMinimiseEventsAreReported) {
    // SDL puts all window changes under one event type and tells them apart by a second code,
    // which is what this table lists. Moving the window stands for the codes that are not passed
    // on.
    const std::pair<Uint8, std::optional<FocusEvent>> cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, FocusEvent::lost},
        {SDL_WINDOWEVENT_FOCUS_GAINED, FocusEvent::gained},
        {SDL_WINDOWEVENT_MINIMIZED, FocusEvent::minimised},
        {SDL_WINDOWEVENT_RESTORED, FocusEvent::restored},
        {SDL_WINDOWEVENT_MOVED, std::nullopt},
    };
    for (const auto& [event, expected] : cases) {
        SDL_WindowEvent window{};
        window.type = SDL_WINDOWEVENT;
        window.event = event;
        // The code is printed as an int because Uint8 is a character type and would show up as a
        // stray character.
        EXPECT_EQ(translateWindowEvent(window), expected) << int(event);
    }
}

} // namespace
} // namespace toolkit::sdl
