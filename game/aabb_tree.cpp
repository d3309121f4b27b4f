/*
 * Builds the tree's error messages and throws them: out_of_range for a bad index, with the
 * permitted range, and logic_error for a broken state.
 */
#include "aabb_tree.hpp"

#include <stdexcept>

namespace wendo::detail {

void throwTreeRangeError(const char* name, int index, int capacity) {
    throw std::out_of_range(std::string(name) + ": Out of bounds! (index " + std::to_string(index) +
                            ", expected 0 <= index < " + std::to_string(capacity) + ")");
}

void throwTreeStateError(const std::string& message) {
    throw std::logic_error(message);
}

} // namespace wendo::detail
