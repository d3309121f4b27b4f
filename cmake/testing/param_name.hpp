// Names for the cases of parameterised tests. CTest lists every case by the name GoogleTest gives
// it, and `ctest -R`, `--rerun-failed` and timing history find tests by those names, so a name must
// be the same from run to run and readable on its own: letters, digits and '_' only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace wendo::testing {

// `text` with every run of other characters turned into one '_', none at either end, at most
// `limit` characters; "_" for a text with no letter or digit.
inline std::string paramName(std::string_view text, size_t limit = 48) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty()) {
                name += '_';
            }
            name += c;
            gap = false;
        } else {
            gap = true;
        }
        if (name.size() >= limit) {
            break;
        }
    }
    return name.empty() ? "_" : name;
}

// The case's index and then `text`: for cases whose texts may repeat or say little (documents,
// path data), the index keeps the name unique and the text makes it readable.
template <typename T>
std::string indexedName(const ::testing::TestParamInfo<T>& info, std::string_view text) {
    return std::to_string(info.index) + "_" + paramName(text);
}

} // namespace wendo::testing
