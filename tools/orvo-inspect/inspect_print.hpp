#pragma once

// The human-readable listing of an .orvo file printed by orvo-inspect.

#include "runtime/model.hpp"

#include <ostream>

namespace orvo::inspect {

void printFile(const model::File& file, std::ostream& out);

} // namespace orvo::inspect
