#pragma once

#include "toolkit/value.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace toolkit {

// The standard codec of the method channel. Wire format (little-endian):
//   value   := tag payload
//   tag 0 null | 1 true | 2 false | 3 int64 (8 bytes) | 4 double (8 bytes, IEEE 754)
//       | 5 string (varint length, UTF-8 bytes) | 6 bytes (varint length, bytes)
//       | 7 list (varint count, values) | 8 map (varint count, (string value, value) pairs)
//   varint  := unsigned LEB128, at most 5 bytes, value < 2^32
//   call    := string (method name) value (arguments)
//   envelope:= 0 value (success) | 1 string (code) value (message: string or null) value (details)
// The decoder trusts nothing: every length is checked against the bytes that remain before anything is
// allocated, nesting is bounded, strings must be valid UTF-8 and map keys unique strings.
enum class CodecFault {
    truncated,       // the data ends inside a value
    unknownTag,      // a type tag outside 0..8
    lengthOverflow,  // a varint longer than 5 bytes or not below 2^32
    lengthTooLarge,  // a length or count larger than the remaining bytes can hold
    invalidUtf8,     // a string that is not well-formed UTF-8
    nonStringKey,    // a map key that is not a string
    duplicateKey,    // a map key that occurs twice
    tooDeep,         // lists/maps nested deeper than maxDepth
    trailingBytes,   // bytes left over after the top-level value
    nonStringMethod, // a method call whose name is not a string
    badEnvelope,     // an envelope whose first byte is neither 0 nor 1, or an error with a non-string code
};

struct CodecError {
    CodecFault fault;
    size_t offset; // where in the input the fault was found
    std::string message() const;
};

template <typename T>
struct Decoded {
    std::optional<T> value;
    std::optional<CodecError> error; // set exactly when value is not
    bool ok() const { return value.has_value(); }
};

struct MethodCall {
    std::string method;
    Value arguments;
};

struct MethodError {
    std::string code;
    std::string message;
    Value details;
    friend bool operator==(const MethodError& a, const MethodError& b) = default;
};

// The outcome of a method call: a value or an error.
class MethodResult {
public:
    static MethodResult success(Value v) { return MethodResult(std::move(v), std::nullopt); }
    static MethodResult failure(std::string code, std::string message = {}, Value details = {}) {
        return MethodResult({}, MethodError{std::move(code), std::move(message), std::move(details)});
    }
    bool isSuccess() const { return !_error.has_value(); }
    const Value& value() const { return _value; }
    const MethodError& error() const { return *_error; }

private:
    MethodResult(Value v, std::optional<MethodError> e) : _value(std::move(v)), _error(std::move(e)) {}
    Value _value;
    std::optional<MethodError> _error;
};

class StandardCodec {
public:
    static constexpr int maxDepth = 64;

    static std::vector<uint8_t> encode(const Value& v);
    static Decoded<Value> decode(std::span<const uint8_t> bytes);

    static std::vector<uint8_t> encodeMethodCall(const MethodCall& call);
    static Decoded<MethodCall> decodeMethodCall(std::span<const uint8_t> bytes);

    static std::vector<uint8_t> encodeEnvelope(const MethodResult& result);
    static Decoded<MethodResult> decodeEnvelope(std::span<const uint8_t> bytes);
};

} // namespace toolkit
