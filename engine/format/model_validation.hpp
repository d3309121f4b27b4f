#pragma once

// The semantic rules of a loaded model that the runtime and the renderer rely on: finite numbers,
// indices in range, keyed properties that fit their node, sorted keyframes and blend entries, one
// entry state per layer, and so on (docs/orvo-format.md, "Validity"). The reader applies them to
// every file; the asset compiler applies them to what it builds.

#include "format/load_error.hpp"
#include "runtime/model.hpp"

namespace orvo::format {

// LoadError::none when every rule holds, else the first rule broken.
[[nodiscard]] LoadError validate(const model::File& file);
[[nodiscard]] LoadError validateArtboard(const model::Artboard& artboard);

// How many points a path verb takes (move and line 1, cubic 3, close 0).
uint32_t pointsOf(model::PathVerb verb);

} // namespace orvo::format
