#pragma once

// The .orvo reader (docs/orvo-format.md). It trusts nothing in the input: every count, index,
// length and string is checked against the bytes that remain, no allocation exceeds what those bytes
// justify, and nothing recurses. Any violation yields null and names the reason.

#include "format/load_error.hpp"
#include "runtime/model.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvo::format {

// The model of a valid file, or null; `error` (optional) receives the reason, LoadError::none on
// success. The bytes are not kept.
[[nodiscard]] std::shared_ptr<const model::File> readFile(const uint8_t* bytes, size_t length,
                                                          LoadError* error = nullptr);

} // namespace orvo::format
