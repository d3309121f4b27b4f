#pragma once

// A shape node's outline in its local space, from the model's geometry and the instance's current
// geometry parameters.

#include "render/record/path_geometry.hpp"

#include "runtime/model.hpp"
#include "runtime/node_state.hpp"

namespace orvo::render {

// Replaces `out` with the outline. Rectangles start at their top-left corner (rounded corners are
// clamped to half the shorter side); ellipses and polygons are centred on the geometry's x, y, and
// a polygon's first vertex points straight up.
void buildOutline(const model::Geometry& geometry, const runtime::NodeState& state, PathGeometry& out);

} // namespace orvo::render
