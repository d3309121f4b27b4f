#pragma once

// Reading single source values (numbers, colours, points, names of enumerations, easings) with
// errors that name their JSON path.

#include "runtime/model.hpp"
#include "source_error.hpp"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace orvo::source {

using Json = nlohmann::ordered_json;

const Json* member(const Json& object, std::string_view key);
// Fails at the first key of `object` that is not in `allowed`, listing what is.
void checkKeys(const Json& object, const Where& at, std::initializer_list<std::string_view> allowed);
void expectObject(const Json& value, const Where& at, const char* what);
void expectArray(const Json& value, const Where& at, const char* what);

// A number as messages show it: "0", "2.5", "1e+06".
std::string show(float value);

float number(const Json& value, const Where& at);
float numberAtLeast(const Json& value, const Where& at, float minimum); // inclusive
float positiveNumber(const Json& value, const Where& at);
uint32_t integerIn(const Json& value, const Where& at, uint32_t minimum, uint32_t maximum);
bool boolean(const Json& value, const Where& at);
std::string text(const Json& value, const Where& at);
std::string name(const Json& value, const Where& at); // non-empty text
model::Color color(const Json& value, const Where& at);
model::Point point(const Json& value, const Where& at);

// A fixed-length array of numbers.
void numbers(const Json& value, const Where& at, float* out, size_t count);

// Optional members: the default when absent.
float numberOr(const Json& object, const Where& at, std::string_view key, float fallback);
bool booleanOr(const Json& object, const Where& at, std::string_view key, bool fallback);

template <typename E>
using NameTable = std::initializer_list<std::pair<std::string_view, E>>;

// One of a table of names; the error lists them.
template <typename E>
E byName(const Json& value, const Where& at, NameTable<E> table) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        for (const auto& [key, e] : table) {
            if (s == key) {
                return e;
            }
        }
    }
    std::string expected;
    for (const auto& entry : table) {
        expected += (expected.empty() ? "\"" : ", \"") + std::string(entry.first) + "\"";
    }
    fail(at, "expected one of " + expected);
}

model::BlendMode blendMode(const Json& value, const Where& at);

// Sets a keyframe's interpolation (and control points) from an easing: "linear", "hold", a named
// curve such as "easeInOut", or [x1, y1, x2, y2].
void easing(const Json& value, const Where& at, model::Keyframe* keyframe);

} // namespace orvo::source
