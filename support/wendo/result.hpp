#pragma once

// The result of work on what comes from outside (files, sources, scripts, arguments, the system): a
// value, or the message that says what was wrong, ready to be shown after the name of what it was
// about ("assets/end.orvo: is empty"). Our own faults are asserts; this is for the world's.
//
//     Result<Script> parse(std::string_view text);   // return script; or return fail("line 3: ...");
//     Status write(const Path& path);                // return {}; or return fail("cannot open ...");

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace wendo {

// What went wrong, in one line.
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) {
    return Failure{std::move(message)};
}

template <typename T = std::monostate>
class [[nodiscard]] Result {
public:
    // Success of work that gives nothing back (Status).
    Result()
        requires std::is_same_v<T, std::monostate>
        : _state(std::monostate{}) {}
    Result(T value) : _state(std::move(value)) {}
    Result(Failure failure) : _state(std::move(failure)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return std::get<0>(_state);
    }
    T& value() & {
        assert(ok());
        return std::get<0>(_state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(_state));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const {
        assert(!ok());
        return std::get<1>(_state).message;
    }
    // The failure, to hand on to a caller of another result type.
    Failure failure() const { return Failure{error()}; }

private:
    std::variant<T, Failure> _state;
};

using Status = Result<>;

} // namespace wendo
