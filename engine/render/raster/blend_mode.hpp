#pragma once

// Blend modes in the paint-byte numbering (model::BlendMode) mapped to Cairo operators.

#include <cairo.h>

#include <cstdint>

namespace orvo::render {

// The Cairo operator for blend mode `value`; values outside the numbering draw as src-over.
cairo_operator_t cairoOperator(uint32_t value);

} // namespace orvo::render
