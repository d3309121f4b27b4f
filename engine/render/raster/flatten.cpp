/*
 * Walks a recorded cairo path once and feeds its mapped points to a Builder, which writes contours
 * straight into the caller's Polylines. Curves are cut into chords that pass through the same line
 * call as straight segments, so repeated points are dropped in one place. A contour's point count
 * is filled in only when the contour is finished, which is why the walk ends with one more finish.
 * When the result is false the output may be half built and is not to be used.
 */
#include "render/raster/flatten.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::render {

namespace {

// More chords than this per curve cannot be told apart at any zoom the engine uses.
constexpr int maxCurveSteps = 512;

// While _open is true, the last contour in the output is still growing and its count is not yet
// valid. Otherwise _start holds the point where the next contour would begin.
class Builder {
public:
    Builder(Polylines& out) : _out(out) {}

    // Ends the running contour as an open one and only remembers the point. Nothing is appended
    // until a segment follows, so a run of moves leaves no contours behind.
    void move(Vec2 p) {
        finish(false);
        _start = p;
        _hasStart = true;
        _open = false;
    }
    void line(Vec2 p) {
        if (!_open) {
            begin();
        }
        // Set before the comparison, so a segment of zero length still counts and leaves a contour
        // of one point.
        _segments = true;
        const Vec2& last = _out.points.back();
        if (p.x != last.x || p.y != last.y) {
            _out.points.push_back(p);
        }
    }
    void close() {
        finish(true);
        // A segment after a close starts again where the closed contour began.
        _hasStart = true;
    }
    void finish(bool closed) {
        if (_open) {
            Polylines::Contour& contour = _out.contours.back();
            contour.count = static_cast<uint32_t>(_out.points.size()) - contour.start;
            // The closing edge is implied, so a repeated start point goes: a square drawn as
            // (0,0), (10,0), (10,10), (0,10), (0,0) and closed keeps 4 points, not 5. A single
            // point is left alone.
            if (contour.count > 1 && closed) {
                const Vec2 first = _out.points[contour.start], last = _out.points.back();
                if (first.x == last.x && first.y == last.y) {
                    _out.points.pop_back();
                    --contour.count;
                }
            }
            contour.closed = closed;
            if (!_segments) {
                _out.points.resize(contour.start);
                _out.contours.pop_back();
            }
        }
        _open = false;
    }
    // Between contours this is the remembered start, which is where a curve right after a move or
    // a close begins.
    Vec2 current() const { return _open ? _out.points.back() : _start; }
    bool hasSegments() const { return _open && _segments; }
    // After a curve: the directions at its ends (the start one only counts for a contour's first
    // segment).
    void curveTangents(bool first, Vec2 start, Vec2 end) {
        if (!_open) {
            return;
        }
        Polylines::Contour& contour = _out.contours.back();
        if (first) {
            contour.startTangent = start;
        }
        contour.endTangent = end;
    }
    // Clears what an earlier curve left as the end direction; the start direction stays, as it
    // belongs to the contour's first segment.
    void lineTangent() {
        if (_open) {
            _out.contours.back().endTangent = Vec2{};
        }
    }

private:
    void begin() {
        Polylines::Contour contour;
        contour.start = static_cast<uint32_t>(_out.points.size());
        _out.contours.push_back(contour);
        _out.points.push_back(_start);
        _open = true;
        _segments = false;
    }

    Polylines& _out;
    Vec2 _start;
    bool _hasStart = false;
    bool _open = false;
    bool _segments = false;
};

// The first of the differences a - b[i] that is not zero.
Vec2 direction(Vec2 a, const Vec2* b, int n) {
    // Control points may coincide with the curve's end, so the next one is tried: with b[0] equal
    // to a, the direction comes from b[1]. Zero means that all of them coincide.
    for (int i = 0; i < n; ++i) {
        if (a.x != b[i].x || a.y != b[i].y) {
            return Vec2{a.x - b[i].x, a.y - b[i].y};
        }
    }
    return Vec2{};
}

bool outside(const Bounds& cull, const Vec2* p, int n) {
    // A curve stays within the hull of its control points, so it is enough that they all lie
    // beyond one same side. Points beyond different sides do not count, as the curve could still
    // cut across a corner.
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < n; ++i) {
        left = left && p[i].x < cull.minX;
        right = right && p[i].x > cull.maxX;
        above = above && p[i].y < cull.minY;
        below = below && p[i].y > cull.maxY;
    }
    return left || right || above || below;
}

// Uniform steps in t: a cubic's distance from its chords is at most 3/4 of its largest second
// difference over steps squared.
void cubic(Builder& builder, const Vec2 p[4], double tolerance) {
    const double ddx =
        std::max(std::fabs(p[0].x - 2 * p[1].x + p[2].x), std::fabs(p[1].x - 2 * p[2].x + p[3].x));
    const double ddy =
        std::max(std::fabs(p[0].y - 2 * p[1].y + p[2].y), std::fabs(p[1].y - 2 * p[2].y + p[3].y));
    const double dd = std::sqrt(ddx * ddx + ddy * ddy);
    // Bounded before the conversion: a far-flung curve asks for more steps than an int holds.
    const double wanted = std::ceil(std::sqrt(0.75 * dd / tolerance));
    // With dd = 12 and a tolerance of 0.25, the root of 0.75 * 12 / 0.25 = 36 asks for 6 steps.
    // Evenly spaced points on a line give dd = 0 and a single chord.
    const int steps = wanted < maxCurveSteps ? std::max(1, static_cast<int>(wanted)) : maxCurveSteps;
    if (steps == 1) {
        builder.line(p[3]);
        return;
    }
    // Forward differences of the polynomial form.
    const double h = 1.0 / steps;
    const double ax = -p[0].x + 3 * (p[1].x - p[2].x) + p[3].x, ay = -p[0].y + 3 * (p[1].y - p[2].y) + p[3].y;
    const double bx = 3 * (p[0].x - 2 * p[1].x + p[2].x), by = 3 * (p[0].y - 2 * p[1].y + p[2].y);
    const double cx = 3 * (p[1].x - p[0].x), cy = 3 * (p[1].y - p[0].y);
    double x = p[0].x, y = p[0].y;
    double d1x = ax * h * h * h + bx * h * h + cx * h, d1y = ay * h * h * h + by * h * h + cy * h;
    double d2x = 6 * ax * h * h * h + 2 * bx * h * h, d2y = 6 * ay * h * h * h + 2 * by * h * h;
    const double d3x = 6 * ax * h * h * h, d3y = 6 * ay * h * h * h;
    for (int i = 1; i < steps; ++i) {
        // Each value is advanced by the difference below it before that one changes. For t cubed
        // with h = 1, the differences 1, 6, 6 give 1, 8, 27; another order would leave the curve.
        x += d1x;
        y += d1y;
        d1x += d2x;
        d1y += d2y;
        d2x += d3x;
        d2y += d3y;
        builder.line(Vec2{x, y});
    }
    builder.line(p[3]); // exactly, whatever the rounding on the way
}

} // namespace

bool flatten(const PathGeometry& path, const cairo_matrix_t* matrix, double tolerance, const Bounds* cull,
             Polylines& out) {
    assert(tolerance > 0);
    out.clear();
    Builder builder(out);
    const cairo_path_t view = path.view();
    const cairo_matrix_t m = matrix != nullptr ? *matrix : cairo_matrix_t{1, 0, 0, 1, 0, 0};
    const auto map = [&m](const cairo_path_data_t& d) {
        const double x = d.point.x, y = d.point.y;
        return Vec2{m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0};
    };
    bool finite = true;
    // A header's length counts itself and its points, so this steps from command to command, and
    // the points start at d[1].
    for (int i = 0; i < view.num_data; i += view.data[i].header.length) {
        const cairo_path_data_t* d = &view.data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: {
            const Vec2 p = map(d[1]);
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            builder.move(p);
            break;
        }
        case CAIRO_PATH_LINE_TO: {
            const Vec2 p = map(d[1]);
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            builder.line(p);
            builder.lineTangent();
            break;
        }
        case CAIRO_PATH_CURVE_TO: {
            const Vec2 p[4] = {builder.current(), map(d[1]), map(d[2]), map(d[3])};
            for (int k = 1; k < 4; ++k) {
                finite = finite && std::isfinite(p[k].x) && std::isfinite(p[k].y);
            }
            // Covers the points of earlier commands too, and so p[0]: the step count and the cull
            // test below get finite points only.
            if (!finite) {
                return false;
            }
            // Asked before the curve adds its points, since afterwards the contour would always
            // have segments.
            const bool first = !builder.hasSegments();
            if (cull != nullptr && outside(*cull, p, 4)) {
                builder.line(p[3]);
                // The chord stands in for the curve, so its own direction is the right one at this
                // end.
                builder.lineTangent();
            } else {
                cubic(builder, p, tolerance);
                const Vec2 back[3] = {p[2], p[1], p[0]}, ahead[3] = {p[1], p[2], p[3]};
                const Vec2 start = direction(p[0], ahead, 3);
                // The search gives p[0] minus a later point, hence the sign change: from (0,0)
                // towards (2,0) it finds (-2,0), and the contour leaves along (2,0).
                builder.curveTangents(first, Vec2{-start.x, -start.y}, direction(p[3], back, 3));
            }
            break;
        }
        case CAIRO_PATH_CLOSE_PATH:
            builder.close();
            break;
        }
    }
    builder.finish(false);
    return finite;
}

} // namespace orvo::render
