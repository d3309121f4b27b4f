#pragma once

// The asset compiler: the JSON source language of docs/assets.md to the engine's model.

#include "runtime/model.hpp"
#include "wendo/result.hpp"

#include <string_view>

namespace orvo::source {

// The model, or one line saying what is wrong: "<JSON pointer>: <what is wrong>" or, for text that is
// not JSON, "line L, column C: <what is wrong>". The caller prefixes the file name.
using CompileResult = wendo::Result<model::File>;

CompileResult compileSource(std::string_view json);

} // namespace orvo::source
