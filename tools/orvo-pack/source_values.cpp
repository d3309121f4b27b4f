/*
 * Turns single JSON values into checked C++ values: a reader tests the type and range first, then
 * converts, and hands anything wrong to fail() with the path of the value. The richer readers are
 * built from the simpler ones, so point() goes through numbers() to number(), and the path grows
 * by a key or index on the way down. The code after a failed check takes the right type for
 * granted, so it depends on fail() not returning. Nothing is kept between calls; the table of
 * named curves is constant and serves both the lookup and the error text of easing().
 */
#include "source_values.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace orvo::source {

using namespace orvo::model;

namespace {

std::string describeType(const Json& value) {
    return std::string(value.type_name());
}

// Gives 0..15 for a hex digit in either case, so 'b' is 98 - 97 + 10 = 11, and -1 for other
// characters, which color() tests before it uses the digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

struct NamedCurve {
    std::string_view name;
    float x1, y1, x2, y2;
};

// CSS-style cubic-bezier easings; the "back" curves overshoot (y outside 0..1 is allowed).
constexpr NamedCurve kCurves[] = {
    {"ease", 0.25f, 0.1f, 0.25f, 1},
    {"easeIn", 0.42f, 0, 1, 1},
    {"easeOut", 0, 0, 0.58f, 1},
    {"easeInOut", 0.42f, 0, 0.58f, 1},
    {"sineIn", 0.12f, 0, 0.39f, 0},
    {"sineOut", 0.61f, 1, 0.88f, 1},
    {"sineInOut", 0.37f, 0, 0.63f, 1},
    {"cubicIn", 0.32f, 0, 0.67f, 0},
    {"cubicOut", 0.33f, 1, 0.68f, 1},
    {"cubicInOut", 0.65f, 0, 0.35f, 1},
    {"backIn", 0.36f, 0, 0.66f, -0.56f},
    {"backOut", 0.34f, 1.56f, 0.64f, 1},
    {"backInOut", 0.68f, -0.6f, 0.32f, 1.6f},
};

} // namespace

// "%g" keeps six significant digits and at most a short exponent, so the longest float text fits
// the 32 bytes easily.
std::string show(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

// The pointer leads into `object` and lasts only as long as that object is left unchanged. Null
// stands both for an absent key and for a value that is not an object.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Needs an object, since key() is not valid on iterators over other JSON types; call
// expectObject() first where that is in doubt. Json keeps the order of the source, so the first
// unknown key as written is the one reported.
void checkKeys(const Json& object, const Where& at, std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (std::string_view key : allowed) {
            known = known || it.key() == key;
        }
        if (!known) {
            std::string list;
            for (std::string_view key : allowed) {
                list += (list.empty() ? "" : ", ") + std::string(key);
            }
            fail(at / it.key(), "unknown key \"" + it.key() + "\" (expected " + list + ")");
        }
    }
}

void expectObject(const Json& value, const Where& at, const char* what) {
    if (!value.is_object()) {
        fail(at, std::string("expected ") + what + " (an object), got " + describeType(value));
    }
}

void expectArray(const Json& value, const Where& at, const char* what) {
    if (!value.is_array()) {
        fail(at, std::string("expected ") + what + " (an array), got " + describeType(value));
    }
}

float number(const Json& value, const Where& at) {
    if (!value.is_number()) {
        fail(at, "expected a number, got " + describeType(value));
    }
    double d = value.get<double>();
    // The range is tested while the value is still a double, because narrowing one beyond the
    // float range is undefined. 1e300 is a valid double and is stopped here.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        fail(at, "number out of range");
    }
    return float(d);
}

float numberAtLeast(const Json& value, const Where& at, float minimum) {
    float v = number(value, at);
    if (v < minimum) {
        fail(at, "expected a number >= " + show(minimum));
    }
    return v;
}

float positiveNumber(const Json& value, const Where& at) {
    float v = number(value, at);
    // Tested after narrowing to float, so a tiny positive value such as 1e-60, which becomes 0 as
    // a float, is refused too.
    if (!(v > 0)) {
        fail(at, "expected a number > 0");
    }
    return v;
}

uint32_t integerIn(const Json& value, const Where& at, uint32_t minimum, uint32_t maximum) {
    std::string range = std::to_string(minimum) + ".." + std::to_string(maximum);
    // A float without a fraction counts as whole: 5.0 passes and 5.5 does not.
    if (!value.is_number_integer() &&
        !(value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>())) {
        fail(at, "expected a whole number in " + range);
    }
    // A double holds every uint32_t exactly, so comparing as double catches negative and huge
    // values before the cast, where they would wrap or be undefined.
    double d = value.get<double>();
    if (d < minimum || d > maximum) {
        fail(at, "expected a whole number in " + range);
    }
    return uint32_t(d);
}

bool boolean(const Json& value, const Where& at) {
    if (!value.is_boolean()) {
        fail(at, "expected true or false, got " + describeType(value));
    }
    return value.get<bool>();
}

std::string text(const Json& value, const Where& at) {
    if (!value.is_string()) {
        fail(at, "expected a string, got " + describeType(value));
    }
    return value.get<std::string>();
}

std::string name(const Json& value, const Where& at) {
    std::string s = text(value, at);
    if (s.empty()) {
        fail(at, "expected a non-empty name");
    }
    return s;
}

Color color(const Json& value, const Where& at) {
    static const char* kExpected = "expected \"#RRGGBB\" or \"#AARRGGBB\"";
    if (!value.is_string()) {
        fail(at, kExpected);
    }
    const std::string& s = value.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
        fail(at, kExpected);
    }
    uint32_t bits = 0;
    // Each digit moves the earlier ones up four bits. "#FF8000" gives 0xFF8000, and the return
    // below adds full alpha to make 0xFFFF8000; "#80FF8000" already carries its alpha and stays
    // 0x80FF8000.
    for (size_t i = 1; i < s.size(); ++i) {
        int digit = hexDigit(s[i]);
        if (digit < 0) {
            fail(at, kExpected);
        }
        bits = bits << 4 | uint32_t(digit);
    }
    return s.size() == 7 ? 0xFF000000u | bits : bits;
}

// `out` must have room for `count` floats. When an element is wrong, the ones before it have
// already been written.
void numbers(const Json& value, const Where& at, float* out, size_t count) {
    if (!value.is_array() || value.size() != count) {
        fail(at, "expected an array of " + std::to_string(count) + " numbers");
    }
    for (size_t i = 0; i < count; ++i) {
        out[i] = number(value[i], at / i);
    }
}

Point point(const Json& value, const Where& at) {
    float xy[2];
    numbers(value, at, xy, 2);
    return {xy[0], xy[1]};
}

// An explicit null in the source is a present member, so it reaches number() and fails instead of
// giving the fallback.
float numberOr(const Json& object, const Where& at, std::string_view key, float fallback) {
    const Json* v = member(object, key);
    return v ? number(*v, at / key) : fallback;
}

bool booleanOr(const Json& object, const Where& at, std::string_view key, bool fallback) {
    const Json* v = member(object, key);
    return v ? boolean(*v, at / key) : fallback;
}

// "normal" and "srcOver" are two names for one mode. The order of this table is also the order in
// which the error lists the names.
BlendMode blendMode(const Json& value, const Where& at) {
    return byName<BlendMode>(value, at,
                             {{"normal", BlendMode::srcOver},
                              {"srcOver", BlendMode::srcOver},
                              {"screen", BlendMode::screen},
                              {"overlay", BlendMode::overlay},
                              {"darken", BlendMode::darken},
                              {"lighten", BlendMode::lighten},
                              {"colorDodge", BlendMode::colorDodge},
                              {"colorBurn", BlendMode::colorBurn},
                              {"hardLight", BlendMode::hardLight},
                              {"softLight", BlendMode::softLight},
                              {"difference", BlendMode::difference},
                              {"exclusion", BlendMode::exclusion},
                              {"multiply", BlendMode::multiply},
                              {"hue", BlendMode::hue},
                              {"saturation", BlendMode::saturation},
                              {"color", BlendMode::color},
                              {"luminosity", BlendMode::luminosity}});
}

void easing(const Json& value, const Where& at, Keyframe* keyframe) {
    if (value.is_array()) {
        float c[4];
        numbers(value, at, c, 4);
        // With both x values in 0..1 the curve never runs backwards in time, so each moment has
        // one y. The y values are left free for overshoot.
        if (c[0] < 0 || c[0] > 1 || c[2] < 0 || c[2] > 1) {
            fail(at, "a cubic easing's x1 and x2 must lie in 0..1");
        }
        keyframe->interpolation = Interpolation::cubic;
        keyframe->x1 = c[0];
        keyframe->y1 = c[1];
        keyframe->x2 = c[2];
        keyframe->y2 = c[3];
        return;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s == "linear") {
            // The control points are left as they were; only the cubic cases set them.
            keyframe->interpolation = Interpolation::linear;
            return;
        }
        if (s == "hold") {
            keyframe->interpolation = Interpolation::hold;
            return;
        }
        for (const NamedCurve& curve : kCurves) {
            if (s == curve.name) {
                keyframe->interpolation = Interpolation::cubic;
                keyframe->x1 = curve.x1;
                keyframe->y1 = curve.y1;
                keyframe->x2 = curve.x2;
                keyframe->y2 = curve.y2;
                return;
            }
        }
    }
    // Reached by an unknown name and by a value that is neither string nor array. The list comes
    // from kCurves, so a new curve shows up in the message by itself.
    std::string names = "\"linear\", \"hold\"";
    for (const NamedCurve& curve : kCurves) {
        names += ", \"" + std::string(curve.name) + "\"";
    }
    fail(at, "expected an easing: " + names + " or [x1, y1, x2, y2]");
}

} // namespace orvo::source
