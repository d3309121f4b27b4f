#pragma once

// Field-by-field comparison of two models for tests: empty when equal, otherwise the path of the
// first difference with both values, e.g. "artboards[0].nodes[3].fills[0].paint.color: 4278190080 vs 0".
// Floats compare bit for bit, so the round trip must be exact.

#include "runtime/model.hpp"

#include <string>

namespace orvo::testing {

std::string firstDifference(const model::File& a, const model::File& b);

} // namespace orvo::testing
