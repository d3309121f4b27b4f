#pragma once

// SVG path data (the `d` attribute: M L H V C S Q T A Z, absolute and relative) turned into the
// model's absolute move / line / cubic / close commands. Quadratics become exact cubics; arcs become
// cubics of at most a quarter turn each.

#include "runtime/model.hpp"
#include "wendo/result.hpp"

#include <string_view>

namespace orvo::source {

// The path, or a message naming the character offset of the first error.
wendo::Result<model::PathData> parseSvgPath(std::string_view data);

} // namespace orvo::source
