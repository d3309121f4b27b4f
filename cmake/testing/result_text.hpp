// Results compared in tests by their text: "" for success, else the message, so that a table of
// cases can list the expected failure beside each input and a mismatch prints both.
#pragma once

#include "wendo/result.hpp"

#include <string>

namespace wendo::testing {

template <typename T>
std::string errorText(const Result<T>& result) {
    return result.ok() ? std::string() : result.error();
}

} // namespace wendo::testing
