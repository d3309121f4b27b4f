/*
 * Implements access, lookup, comparison and printing for the variant that carries channel
 * messages. Maps are plain vectors of entries, so lookup is a linear scan and uniqueness of keys
 * rests on building them through set(). Printing walks nested lists and maps recursively into one
 * shared string.
 */
#include "toolkit/value.hpp"

#include <cassert>
#include <cstdio>

namespace toolkit {

bool Value::asBool() const {
    // With asserts compiled out, std::get still throws std::bad_variant_access on a wrong type.
    // The other getters behave alike.
    assert(isBool());
    return std::get<bool>(_v);
}
int64_t Value::asInt() const {
    assert(isInt());
    return std::get<int64_t>(_v);
}
double Value::asDouble() const {
    assert(isDouble());
    return std::get<double>(_v);
}
const std::string& Value::asString() const {
    assert(isString());
    return std::get<std::string>(_v);
}
const Value::Bytes& Value::asBytes() const {
    assert(isBytes());
    return std::get<Bytes>(_v);
}
const Value::List& Value::asList() const {
    assert(isList());
    return std::get<List>(_v);
}
const Value::Map& Value::asMap() const {
    assert(isMap());
    return std::get<Map>(_v);
}
Value::List& Value::asList() {
    assert(isList());
    return std::get<List>(_v);
}
Value::Map& Value::asMap() {
    assert(isMap());
    return std::get<Map>(_v);
}

// The pointer refers into this map's vector, so a later set() that appends can invalidate it.
const Value* Value::find(std::string_view key) const {
    if (!isMap()) {
        return nullptr;
    }
    for (const MapEntry& e : asMap()) {
        if (e.key == key) {
            return &e.value;
        }
    }
    return nullptr;
}

void Value::set(std::string key, Value value) {
    Map& m = asMap();
    for (MapEntry& e : m) {
        if (e.key == key) {
            // Replacing keeps the entry's original position, which matters because map equality
            // compares entries in order.
            e.value = std::move(value);
            return;
        }
    }
    m.push_back(MapEntry{std::move(key), std::move(value)});
}

// The held types must match as well: Value(1) differs from Value(1.0). Maps with the same entries
// in another order are unequal, and NaN is unequal to itself.
bool operator==(const Value& a, const Value& b) {
    return a._v == b._v;
}

Value makeMap(std::vector<MapEntry> entries) {
    Value m{Value::Map{}};
    // Going through set() merges duplicates: {a:1, b:2, a:3} becomes {a:3, b:2}.
    for (MapEntry& e : entries) {
        m.set(std::move(e.key), std::move(e.value));
    }
    return m;
}

namespace {
void appendDebug(const Value& v, std::string& out) {
    switch (v.type()) {
    case Value::Type::null:
        out += "null";
        break;
    case Value::Type::boolean:
        out += v.asBool() ? "true" : "false";
        break;
    case Value::Type::integer:
        out += std::to_string(v.asInt());
        break;
    case Value::Type::real: {
        char buf[32];
        // 17 significant digits identify a double exactly, so 0.1 prints as 0.10000000000000001.
        // The longest output is 24 characters, which fits the buffer. A whole number such as 1.0
        // prints as 1, like an integer.
        std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
        out += buf;
        break;
    }
    case Value::Type::string:
        // Quotes and control characters inside the string are not escaped, so this output is not
        // JSON.
        out += '"' + v.asString() + '"';
        break;
    case Value::Type::bytes:
        out += "bytes[" + std::to_string(v.asBytes().size()) + "]";
        break;
    case Value::Type::list: {
        out += '[';
        const char* sep = "";
        for (const Value& item : v.asList()) {
            out += sep;
            appendDebug(item, out);
            sep = ", ";
        }
        out += ']';
        break;
    }
    case Value::Type::map: {
        out += '{';
        const char* sep = "";
        for (const MapEntry& e : v.asMap()) {
            out += sep;
            out += '"' + e.key + "\": ";
            appendDebug(e.value, out);
            sep = ", ";
        }
        out += '}';
        break;
    }
    }
}
} // namespace

std::string toDebugString(const Value& v) {
    std::string out;
    appendDebug(v, out);
    return out;
}

} // namespace toolkit
