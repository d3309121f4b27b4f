/*
 * Extends a JSON pointer by one step in a new object, escaping keys so that "a/b" stays a single
 * step, written "a~1b".
 */
#include "source_error.hpp"

namespace orvo::source {

Where Where::operator/(std::string_view key) const {
    std::string pointer = _pointer + "/";
    for (char c : key) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
    return Where(std::move(pointer));
}

Where Where::operator/(size_t index) const {
    return Where(_pointer + "/" + std::to_string(index));
}

} // namespace orvo::source
