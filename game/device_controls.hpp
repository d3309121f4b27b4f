#pragma once

// The keyboard and the game controller as a joystick: what they hold down becomes a pull, in logical
// pixels from the joystick's centre, that the level feeds through the same rules as a pointer's pull
// (under 40 pixels aims, 40 to 90 fires, beyond 90 walks and fires, the sideways part steers). Presses
// that are commands rather than steering (pause, confirm, back, menu up and down) come out as actions.
//
// Keyboard: arrows or WASD choose the direction; alone they aim, with Space the hero fires, with Shift
// he walks and fires. Space or Shift without a direction points straight down the road.
// Controller: the left stick gives direction and length past a dead zone (a full push walks and
// fires); A, the right trigger or the right shoulder fire, X or the left trigger walk and fire; the
// d-pad steers like the arrows. The device used last (a press, or a change of its pull) decides the
// pull; opposite directions held together cancel out.

#include "math/vec2d.hpp"
#include "toolkit/device_input.hpp"

#include <map>
#include <optional>

namespace wendo {

// `other`: a press of a key or button that commands nothing (it still steers, or dismisses a question).
enum class ControlAction { none, pause, confirm, back, cancel, up, down, other };

class DeviceControls {
public:
    // Pull lengths of the three bands, in logical pixels.
    static constexpr double aimPull = 30.0;
    static constexpr double firePull = 65.0;
    static constexpr double walkPull = 130.0;
    // A stick pushed all the way pulls this far; tilts inside the dead zone count as centred.
    static constexpr double stickPull = 130.0;
    static constexpr double stickDeadZone = 0.25;
    // Triggers count as held beyond this.
    static constexpr double triggerHeld = 0.5;
    // A stick pushed beyond this up or down moves a menu's selection, once per push.
    static constexpr double stickStep = 0.6;

    // Each returns the command the event stands for (none for plain steering or a release).
    ControlAction onKey(const toolkit::KeyEvent& event);
    ControlAction onGamepad(const toolkit::GamepadEvent& event);
    // Forgets what is held (keys released while the window had no focus never report it).
    void releaseAll();

    // The pull the last used device asks for, or nothing when it holds nothing.
    std::optional<Vec2D> pull() const;
    static std::optional<Vec2D> keyboardPull(bool left, bool right, bool up, bool down, bool fire, bool walk);
    static std::optional<Vec2D> padPull(double stickX, double stickY, bool fire, bool walk, Vec2D dpad);

private:
    struct Pad {
        double stickX = 0.0;
        double stickY = 0.0;
        double leftTrigger = 0.0;
        double rightTrigger = 0.0;
        std::map<toolkit::GamepadButton, bool> buttons;
        int stickStepDirection = 0; // -1 up, 1 down: the push that already moved a selection
        bool held(toolkit::GamepadButton button) const;
        std::optional<Vec2D> pull() const;
    };
    enum class Device { none, keyboard, pad };

    std::optional<Vec2D> _keyboardPull() const;
    // Marks `device` as the last used when its pull changed across an event; true when it did.
    bool _noteUse(Device device, const std::optional<Vec2D>& before, const std::optional<Vec2D>& after);

    std::map<toolkit::Key, bool> _keys;
    std::map<int64_t, Pad> _pads;
    int64_t _lastPad = 0;
    Device _last = Device::none;
};

} // namespace wendo
