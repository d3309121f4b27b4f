#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace toolkit {

struct MapEntry;

// A message value: what the method channel carries. Maps have string keys and keep insertion order.
class Value {
public:
    using Bytes = std::vector<uint8_t>;
    using List = std::vector<Value>;
    using Map = std::vector<MapEntry>;
    enum class Type { null, boolean, integer, real, string, bytes, list, map };

    // Defined below MapEntry: constructing the variant needs every alternative complete, and clang
    // instantiates it right where a constructor is written.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(int v);
    Value(int64_t v);
    Value(double v);
    Value(const char* s);
    Value(std::string s);
    Value(Bytes b);
    Value(List l);
    Value(Map m);

    Type type() const { return static_cast<Type>(_v.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInt() const { return type() == Type::integer; }
    bool isDouble() const { return type() == Type::real; }
    bool isString() const { return type() == Type::string; }
    bool isBytes() const { return type() == Type::bytes; }
    bool isList() const { return type() == Type::list; }
    bool isMap() const { return type() == Type::map; }

    // Typed access; asserts on the wrong type (check with is*() first).
    bool asBool() const;
    int64_t asInt() const;
    double asDouble() const;
    const std::string& asString() const;
    const Bytes& asBytes() const;
    const List& asList() const;
    const Map& asMap() const;
    List& asList();
    Map& asMap();

    // Map lookup: the entry's value, or nullptr when this is not a map or has no such key.
    const Value* find(std::string_view key) const;
    // Appends or replaces the entry; this must be a map.
    void set(std::string key, Value value);

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::nullptr_t, bool, int64_t, double, std::string, Bytes, List, Map> _v;
};

struct MapEntry {
    std::string key;
    Value value;
    friend bool operator==(const MapEntry& a, const MapEntry& b) = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : _v(b) {}
inline Value::Value(int v) : _v(int64_t{v}) {}
inline Value::Value(int64_t v) : _v(v) {}
inline Value::Value(double v) : _v(v) {}
inline Value::Value(const char* s) : _v(std::string(s)) {}
inline Value::Value(std::string s) : _v(std::move(s)) {}
inline Value::Value(Bytes b) : _v(std::move(b)) {}
inline Value::Value(List l) : _v(std::move(l)) {}
inline Value::Value(Map m) : _v(std::move(m)) {}

// Builds a map value: Value m = makeMap({{"width", 640}, {"height", 480}}).
Value makeMap(std::vector<MapEntry> entries);

// A short human-readable form for logs and test failure messages.
std::string toDebugString(const Value& v);

} // namespace toolkit
