#pragma once

// Path command bytes: each command is one code byte followed by its points, back to back, no
// header and no padding. Points are little-endian float32 x, y.
//   0 move (1 point)   1 line (1 point)   2 quadratic (2 points)   4 cubic (3 points)   5 close
// Any other code carries no points and draws nothing.

#include "render/record/path_geometry.hpp"

#include <cstddef>
#include <cstdint>

namespace orvo::render {

// The number of points that follow `code`.
int commandPointCount(uint8_t code);

// Decodes up to `count` commands from the first `size` bytes into `out` and returns how many were
// decoded. A command whose points would run past `size` ends the decoding: nothing beyond `size`
// is ever read, whatever `count` says.
uint32_t decodeCommands(const uint8_t* bytes, size_t size, uint32_t count, PathGeometry& out);

} // namespace orvo::render
