#pragma once

// The .orvo writer (docs/orvo-format.md). The same model always gives the same bytes, and a model
// the reader produced reads back equal. Fields that do not apply are not written, so they read back
// as defaults: the keyframe field (value or color) its property does not use, geometry, fills and
// strokes of non-shape nodes, the text run of non-text nodes; a layer's entry and any indices are
// found again from its states. The model is written as it is, valid or not.

#include "runtime/model.hpp"

#include <cstdint>
#include <vector>

namespace orvo::format {

std::vector<uint8_t> writeFile(const model::File& file);

} // namespace orvo::format
