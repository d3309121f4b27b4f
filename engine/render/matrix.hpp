#pragma once

// What the renderer needs to know of the matrices commands are drawn with.

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace orvo::render {

// The largest factor by which `m` stretches a length.
inline double maxScale(const cairo_matrix_t& m) {
    return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
}

} // namespace orvo::render
