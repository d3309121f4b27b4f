#pragma once

// The asset compiler: the JSON source language of docs/assets.md to the engine's model.

#include "runtime/model.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace orvo::source {

struct CompileResult {
    std::optional<model::File> file;
    // Empty on success; otherwise one line, "<JSON pointer>: <what is wrong>" or, for text that is
    // not JSON, "line L, column C: <what is wrong>". The caller prefixes the file name.
    std::string error;
};

[[nodiscard]] CompileResult compileSource(std::string_view json);

} // namespace orvo::source
