#pragma once

// SVG path data (the `d` attribute: M L H V C S Q T A Z, absolute and relative) turned into the
// model's absolute move / line / cubic / close commands. Quadratics become exact cubics; arcs become
// cubics of at most a quarter turn each.

#include "runtime/model.hpp"

#include <string>
#include <string_view>

namespace orvo::source {

// Fills `out` and returns an empty string, or returns a message naming the character offset of the
// error and leaves `out` unchanged.
[[nodiscard]] std::string parseSvgPath(std::string_view data, model::PathData* out);

} // namespace orvo::source
