// The keyboard and controller as a joystick: which pull each held combination gives (the bands the
// hero reads: under 40 aims, 40 to 90 fires, past 90 walks), the last used device deciding, and the
// commands presses stand for.

#include "device_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using toolkit::GamepadAxis;
using toolkit::GamepadButton;
using toolkit::GamepadEvent;
using toolkit::Key;
using toolkit::KeyEvent;
using toolkit::KeyPhase;
using wendo::ControlAction;
using wendo::DeviceControls;
using wendo::Vec2D;

std::string describe(const std::optional<Vec2D>& pull) {
    if (!pull) {
        return "none";
    }
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", pull->x, pull->y);
    return text;
}

KeyEvent down(Key key) {
    return KeyEvent{KeyPhase::down, key, false};
}
KeyEvent up(Key key) {
    return KeyEvent{KeyPhase::up, key, false};
}
GamepadEvent axis(GamepadAxis which, double value) {
    GamepadEvent e;
    e.kind = GamepadEvent::Kind::axis;
    e.axis = which;
    e.value = value;
    return e;
}
GamepadEvent button(GamepadButton which, bool pressed) {
    GamepadEvent e;
    e.kind = GamepadEvent::Kind::button;
    e.button = which;
    e.pressed = pressed;
    return e;
}

TEST(DeviceControls, KeyCombinationsGiveAPullInTheirBand) {
    const double diagonal = std::sqrt(0.5);
    struct Case {
        bool left, right, up, down, fire, walk;
        std::optional<Vec2D> pull;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, std::nullopt},
        {true, false, false, false, false, false, Vec2D(-30, 0)},
        {false, true, false, false, true, false, Vec2D(65, 0)},
        {false, false, false, false, true, false, Vec2D(0, 65)},  // Space alone: straight ahead
        {false, false, false, false, false, true, Vec2D(0, 130)}, // Shift alone walks straight on
        {false, false, false, false, true, true, Vec2D(0, 130)},  // walking fires anyway
        {true, false, false, true, false, true, Vec2D(-130 * diagonal, 130 * diagonal)},
        {true, true, false, false, false, false, std::nullopt}, // opposite keys cancel out
        {true, true, false, false, true, false, Vec2D(0, 65)},  // ... leaving Space firing ahead
    };
    for (const Case& c : cases) {
        const std::optional<Vec2D> pull =
            DeviceControls::keyboardPull(c.left, c.right, c.up, c.down, c.fire, c.walk);
        ASSERT_EQ(pull.has_value(), c.pull.has_value())
            << c.left << c.right << c.up << c.down << c.fire << c.walk << " gave " << describe(pull);
        if (pull) {
            EXPECT_NEAR(pull->x, c.pull->x, 1e-9) << describe(pull);
            EXPECT_NEAR(pull->y, c.pull->y, 1e-9) << describe(pull);
        }
    }
}

TEST(DeviceControls, TheStickGivesDirectionAndLengthPastItsDeadZone) {
    struct Case {
        double x, y;
        bool fire, walk;
        std::optional<double> length;
    };
    const Case cases[] = {
        {0.2, 0.0, false, false, std::nullopt}, // inside the dead zone
        {0.0, 0.0, true, false, 65.0},          // A alone fires straight ahead
        {0.0, 0.0, false, true, 130.0},         {1.0, 0.0, false, false, 130.0}, // a full push walks
        {0.0, 0.5, false, false, 130.0 / 3.0}, // a third of the way past the dead zone: aims
        {0.0, 0.5, true, false, 65.0},         // ... raised to the fire band by A
        {0.0, 1.0, true, false, 130.0},        // a full push is past the fire band already
    };
    for (const Case& c : cases) {
        const std::optional<Vec2D> pull = DeviceControls::padPull(c.x, c.y, c.fire, c.walk, Vec2D(0, 0));
        ASSERT_EQ(pull.has_value(), c.length.has_value()) << c.x << "," << c.y << " gave " << describe(pull);
        if (pull) {
            EXPECT_NEAR(std::hypot(pull->x, pull->y), *c.length, 1e-9) << c.x << "," << c.y;
        }
    }
}

TEST(DeviceControls, TheLastUsedDeviceDecidesAndPressesAreCommands) {
    DeviceControls controls;
    EXPECT_EQ(controls.pull(), std::nullopt);
    EXPECT_EQ(controls.onKey(down(Key::shift)), ControlAction::other);
    EXPECT_EQ(describe(controls.pull()), "(0.0, 130.0)");
    // The pad's stick takes over as soon as it moves the pull.
    EXPECT_EQ(controls.onGamepad(axis(GamepadAxis::leftX, -1.0)), ControlAction::none);
    EXPECT_EQ(describe(controls.pull()), "(-130.0, 0.0)");
    // Noise inside the dead zone changes nothing, so the keyboard's next change wins again.
    controls.onGamepad(axis(GamepadAxis::leftX, 0.1));
    EXPECT_EQ(controls.pull(), std::nullopt);
    controls.onKey(down(Key::space));
    EXPECT_EQ(describe(controls.pull()), "(0.0, 130.0)");
    controls.releaseAll();
    EXPECT_EQ(controls.pull(), std::nullopt);

    EXPECT_EQ(controls.onKey(down(Key::escape)), ControlAction::back);
    EXPECT_EQ(controls.onKey(up(Key::escape)), ControlAction::none);
    EXPECT_EQ(controls.onKey(down(Key::p)), ControlAction::pause);
    EXPECT_EQ(controls.onKey(KeyEvent{KeyPhase::down, Key::p, true}), ControlAction::none); // a repeat
    EXPECT_EQ(controls.onKey(KeyEvent{KeyPhase::down, Key::down, true}), ControlAction::down);
    EXPECT_EQ(controls.onKey(down(Key::enter)), ControlAction::confirm);
    EXPECT_EQ(controls.onGamepad(button(GamepadButton::start, true)), ControlAction::pause);
    EXPECT_EQ(controls.onGamepad(button(GamepadButton::b, true)), ControlAction::cancel);
    EXPECT_EQ(controls.onGamepad(button(GamepadButton::a, true)), ControlAction::confirm);
    // The stick moves a menu's selection once per push.
    EXPECT_EQ(controls.onGamepad(axis(GamepadAxis::leftY, 0.9)), ControlAction::down);
    EXPECT_EQ(controls.onGamepad(axis(GamepadAxis::leftY, 1.0)), ControlAction::none);
    EXPECT_EQ(controls.onGamepad(axis(GamepadAxis::leftY, 0.0)), ControlAction::none);
    EXPECT_EQ(controls.onGamepad(axis(GamepadAxis::leftY, -0.9)), ControlAction::up);
}

} // namespace
