#pragma once

// Sound sources: a readable JSON recipe per sound (docs/sounds.md), either layers of synthesis or a
// music pattern, compiled into mono samples at toolkit::audio::sampleRate.

#include "wendo/result.hpp"

#include <string_view>
#include <vector>

namespace sound {

// Compiles the recipe `text` into its samples, or fails with "/json/pointer: what is wrong".
wendo::Result<std::vector<float>> compileSoundSource(std::string_view text);

} // namespace sound
