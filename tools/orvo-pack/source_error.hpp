#pragma once

// Errors of the asset compiler name the JSON path of the offending value (RFC 6901 pointer), so a
// message reads "/artboards/2/nodes/5/fill/color: expected ...".

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo::source {

// A JSON pointer under construction.
class Where {
public:
    Where() = default;
    explicit Where(std::string pointer) : _pointer(std::move(pointer)) {}

    Where operator/(std::string_view key) const;
    Where operator/(size_t index) const;
    const std::string& str() const { return _pointer; }

private:
    std::string _pointer;
};

// Thrown inside the compiler and caught at its entry point; never escapes it.
class SourceError : public std::runtime_error {
public:
    SourceError(const Where& where, const std::string& message)
        : std::runtime_error((where.str().empty() ? std::string("/") : where.str()) + ": " + message) {}
    explicit SourceError(const std::string& fullMessage) : std::runtime_error(fullMessage) {}
};

// `text` with every control character written as an escape (\n, \t, \r, \x1b, \u009b, and a
// backslash as \\), so that an error naming keys or values of the input stays one line, sends the
// terminal nothing but text, and reads back unambiguously.
std::string printable(std::string_view text);

[[noreturn]] inline void fail(const Where& where, const std::string& message) {
    throw SourceError(where, message);
}

} // namespace orvo::source
