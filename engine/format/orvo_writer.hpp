#pragma once

// The .orvo writer. Its output for a model the reader accepts reads back to an equal model, and the
// same model always gives the same bytes.

#include "runtime/model.hpp"

#include <cstdint>
#include <vector>

namespace orvo::format {

std::vector<uint8_t> writeFile(const model::File& file);

} // namespace orvo::format
