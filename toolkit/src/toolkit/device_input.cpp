/*
 * Converts between enum values for keys, gamepad axes, gamepad buttons and focus events and the
 * lowercase names scripts use for them. Each enum has one constant table of value and name pairs,
 * and two templates search such a table, one by value and one by name. The public functions only
 * choose the table, so both directions read the same entries and cannot disagree. Nothing here
 * changes at run time, and no call depends on an earlier one.
 */
#include "toolkit/device_input.hpp"

#include <array>
#include <utility>

namespace toolkit {

namespace {

// N must equal the number of entries written. A larger N still compiles, but the spare pairs are
// value-initialised: the enum's zero value with an empty name, which a lookup of "" would then
// match.
template <typename E, size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

// Each value and each name occurs once, so a name maps back to the value it came from. A new Key
// needs an entry here and a larger N, or keyName returns an empty view for it.
constexpr Names<Key, 15> keyNames{{{Key::other, "other"},
                                   {Key::left, "left"},
                                   {Key::right, "right"},
                                   {Key::up, "up"},
                                   {Key::down, "down"},
                                   {Key::w, "w"},
                                   {Key::a, "a"},
                                   {Key::s, "s"},
                                   {Key::d, "d"},
                                   {Key::m, "m"},
                                   {Key::p, "p"},
                                   {Key::space, "space"},
                                   {Key::enter, "enter"},
                                   {Key::escape, "escape"},
                                   {Key::shift, "shift"}}};

constexpr Names<GamepadAxis, 6> axisNames{{{GamepadAxis::leftX, "leftx"},
                                           {GamepadAxis::leftY, "lefty"},
                                           {GamepadAxis::rightX, "rightx"},
                                           {GamepadAxis::rightY, "righty"},
                                           {GamepadAxis::leftTrigger, "lefttrigger"},
                                           {GamepadAxis::rightTrigger, "righttrigger"}}};

// "a" is also in keyNames, so a name is only meaningful together with the kind of input it belongs
// to.
constexpr Names<GamepadButton, 14> buttonNames{{{GamepadButton::a, "a"},
                                                {GamepadButton::b, "b"},
                                                {GamepadButton::x, "x"},
                                                {GamepadButton::y, "y"},
                                                {GamepadButton::back, "back"},
                                                {GamepadButton::start, "start"},
                                                {GamepadButton::leftShoulder, "leftshoulder"},
                                                {GamepadButton::rightShoulder, "rightshoulder"},
                                                {GamepadButton::leftStick, "leftstick"},
                                                {GamepadButton::rightStick, "rightstick"},
                                                {GamepadButton::dpadUp, "dpup"},
                                                {GamepadButton::dpadDown, "dpdown"},
                                                {GamepadButton::dpadLeft, "dpleft"},
                                                {GamepadButton::dpadRight, "dpright"}}};

constexpr Names<FocusEvent, 4> focusNames{{{FocusEvent::lost, "lost"},
                                           {FocusEvent::gained, "gained"},
                                           {FocusEvent::minimised, "minimised"},
                                           {FocusEvent::restored, "restored"}}};

template <typename E, size_t N>
std::string_view nameOf(const Names<E, N>& names, E value) {
    // A linear scan is enough for tables of at most 15 entries.
    for (const auto& [e, name] : names) {
        if (e == value) {
            return name;
        }
    }
    // A value without an entry gives an empty view; found names are views of string literals and
    // stay valid for the whole program.
    return {};
}

template <typename E, size_t N>
std::optional<E> valueNamed(const Names<E, N>& names, std::string_view name) {
    for (const auto& [e, n] : names) {
        // The match is exact and case-sensitive: "left" is found, "Left" is not.
        if (n == name) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view keyName(Key key) {
    return nameOf(keyNames, key);
}
// "other" is itself a name and gives Key::other, while an unknown name gives nullopt, so callers
// can tell the two apart.
std::optional<Key> keyNamed(std::string_view name) {
    return valueNamed(keyNames, name);
}
std::string_view gamepadAxisName(GamepadAxis axis) {
    return nameOf(axisNames, axis);
}
std::optional<GamepadAxis> gamepadAxisNamed(std::string_view name) {
    return valueNamed(axisNames, name);
}
std::string_view gamepadButtonName(GamepadButton button) {
    return nameOf(buttonNames, button);
}
std::optional<GamepadButton> gamepadButtonNamed(std::string_view name) {
    return valueNamed(buttonNames, name);
}
std::string_view focusEventName(FocusEvent event) {
    return nameOf(focusNames, event);
}
std::optional<FocusEvent> focusEventNamed(std::string_view name) {
    return valueNamed(focusNames, name);
}

} // namespace toolkit
