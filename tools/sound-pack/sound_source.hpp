#pragma once

// Sound sources: a readable JSON recipe per sound (docs/sounds.md), either layers of synthesis or a
// music pattern, compiled into mono samples at toolkit::audio::sampleRate.

#include <string>
#include <string_view>
#include <vector>

namespace sound {

// Compiles the recipe `text`. Returns the error as "/json/pointer: what is wrong" (and leaves
// `samples` empty), or an empty string.
[[nodiscard]] std::string compileSoundSource(std::string_view text, std::vector<float>* samples);

} // namespace sound
