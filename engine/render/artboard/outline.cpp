/*
 * Turns a node's geometry into path commands in the node's own space. buildOutline empties the
 * output and hands it to one helper per geometry kind, and the helpers only append. Free-form
 * paths and a polygon's side count come from the model, while positions, sizes and the corner
 * radius come from the instance's state, so those can change without touching the model.
 */
#include "render/artboard/outline.hpp"

#include <algorithm>
#include <cmath>

namespace orvo::render {

namespace {

// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kappa = 0.5522847498307936;
// More sides than this are indistinguishable from an ellipse and only cost memory.
constexpr uint32_t maxPolygonSides = 1024;

// Verbs and points are separate lists, and p is the cursor into the points: move and line use one,
// cubic three, close none. If the points run out, the walk stops and what was already appended
// stays.
void pathData(const model::PathData& data, PathGeometry& out) {
    size_t p = 0;
    const size_t n = data.points.size();
    for (const model::PathVerb verb : data.verbs) {
        switch (verb) {
        case model::PathVerb::move:
            if (p + 1 > n) {
                return;
            }
            out.moveTo(data.points[p].x, data.points[p].y);
            p += 1;
            break;
        case model::PathVerb::line:
            if (p + 1 > n) {
                return;
            }
            out.lineTo(data.points[p].x, data.points[p].y);
            p += 1;
            break;
        case model::PathVerb::cubic:
            if (p + 3 > n) {
                return;
            }
            out.cubicTo(data.points[p].x, data.points[p].y, data.points[p + 1].x, data.points[p + 1].y,
                        data.points[p + 2].x, data.points[p + 2].y);
            p += 3;
            break;
        case model::PathVerb::close:
            out.close();
            break;
        }
    }
}

void rectangle(double x, double y, double w, double h, double radius, PathGeometry& out) {
    // The absolute values keep the upper bound from going below zero, which std::clamp does not
    // allow. With w = -40, h = 20 and radius 15, r becomes 10.
    const double r = std::clamp(radius, 0.0, std::min(std::fabs(w), std::fabs(h)) / 2);
    if (!(r > 0)) {
        out.moveTo(x, y);
        out.lineTo(x + w, y);
        out.lineTo(x + w, y + h);
        out.lineTo(x, y + h);
        out.close();
        return;
    }
    // A negative size puts the far edge on the other side of x or y, so the insets take its sign.
    // With w = -40 and r = 10 the top edge runs from x - 10 to x - 30.
    const double sx = w < 0 ? -1 : 1, sy = h < 0 ? -1 : 1;
    // k measures control points from the corner instead of from the curve's end: for r = 10 they
    // lie about 4.48 from the corner.
    const double rx = r * sx, ry = r * sy, k = 1 - kappa;
    out.moveTo(x + rx, y);
    out.lineTo(x + w - rx, y);
    out.cubicTo(x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
    out.lineTo(x + w, y + h - ry);
    out.cubicTo(x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
    out.lineTo(x + rx, y + h);
    out.cubicTo(x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
    out.lineTo(x, y + ry);
    out.cubicTo(x, y + ry * k, x + rx * k, y, x + rx, y);
    out.close();
}

void ellipse(double cx, double cy, double rx, double ry, PathGeometry& out) {
    const double kx = rx * kappa, ky = ry * kappa;
    out.moveTo(cx + rx, cy);
    out.cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    out.cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    out.cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    out.cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    out.close();
}

void polygon(double cx, double cy, double rx, double ry, uint32_t sides, PathGeometry& out) {
    // Returning here leaves the outline empty, since buildOutline has already cleared it.
    if (sides < 3) {
        return;
    }
    sides = std::min(sides, maxPolygonSides);
    for (uint32_t i = 0; i < sides; ++i) {
        // Four sides give -90, 0, 90 and 180 degrees: top, right, bottom, left.
        const double angle = -M_PI / 2 + 2 * M_PI * i / sides;
        const double x = cx + rx * std::cos(angle), y = cy + ry * std::sin(angle);
        if (i == 0) {
            out.moveTo(x, y);
        } else {
            out.lineTo(x, y);
        }
    }
    out.close();
}

} // namespace

void buildOutline(const model::Geometry& geometry, const runtime::NodeState& state, PathGeometry& out) {
    out.clear();
    switch (geometry.kind) {
    case model::GeometryKind::path:
        pathData(geometry.path, out);
        break;
    case model::GeometryKind::rectangle:
        rectangle(state.geometryX, state.geometryY, state.geometryWidth, state.geometryHeight,
                  state.cornerRadius, out);
        break;
    case model::GeometryKind::ellipse:
        ellipse(state.geometryX, state.geometryY, state.geometryWidth / 2, state.geometryHeight / 2, out);
        break;
    case model::GeometryKind::polygon:
        polygon(state.geometryX, state.geometryY, state.geometryWidth / 2, state.geometryHeight / 2,
                geometry.sides, out);
        break;
    }
}

} // namespace orvo::render
