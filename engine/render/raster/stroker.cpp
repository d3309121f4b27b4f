#include "render/raster/stroker.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::render {

namespace {

Vec2 operator+(Vec2 a, Vec2 b) {
    return Vec2{a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return Vec2{a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, double s) {
    return Vec2{a.x * s, a.y * s};
}
double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

class Stroker {
public:
    // `dirs` and `lengths` are scratch that outlives the stroker, so that a frame's strokes reuse
    // their capacity.
    Stroker(const StrokeStyle& style, Polylines& out, std::vector<Vec2>& dirs, std::vector<double>& lengths)
        : _style(style), _half(style.width / 2), _out(out), _dirs(dirs), _lengths(lengths) {
        // The largest angle one chord of a round join or cap may span. Chords cut inside the
        // circle, so arcs are held to a quarter of the tolerance: a dot or a round cap keeps its
        // weight (and matches Cairo's, whose pen sits within its 0.1 pixel default).
        const double ratio = std::clamp(1 - style.tolerance / 4 / _half, -1.0, 1.0);
        const double step = std::max(2 * std::acos(ratio), 0.05);
        _stepCos = std::cos(step);
        _stepSin = std::sin(step);
        _maxSteps = static_cast<int>(std::ceil(2 * M_PI / step)) + 1;
    }

    // Closed contours stroked on this side only (+1 left, -1 right), or 0: both.
    void onlySide(double side) { _onlySide = side; }

    void contour(const Vec2* p, uint32_t n, bool closed, Vec2 startTangent, Vec2 endTangent) {
        _startTangent = unit(startTangent);
        _endTangent = unit(endTangent);
        if (n == 1) {
            zeroLength(p[0]);
            return;
        }
        _cap = _style.cap;
        if (closed && n == 2) {
            // There and back: the two sides would coincide (and the rasteriser, adding areas, would
            // darken their edges), so this is stroked open, with ends shaped as the joins at a
            // reversal are: round, or flat (a miter that long is always bevelled).
            closed = false;
            _cap = _style.join == CAIRO_LINE_JOIN_ROUND ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT;
        }
        _dirs.clear();
        _lengths.clear();
        const uint32_t segments = closed ? n : n - 1;
        for (uint32_t i = 0; i < segments; ++i) {
            const Vec2 d = p[(i + 1) % n] - p[i];
            const double length = std::sqrt(dot(d, d));
            _dirs.push_back(d * (1 / length));
            _lengths.push_back(length);
        }
        if (closed) {
            closedContour(p, n);
        } else {
            openContour(p, n);
        }
    }

private:
    void begin() {
        Polylines::Contour contour;
        contour.start = static_cast<uint32_t>(_out.points.size());
        contour.closed = true;
        _out.contours.push_back(contour);
    }
    void end() {
        Polylines::Contour& c = _out.contours.back();
        c.count = static_cast<uint32_t>(_out.points.size()) - c.start;
        if (c.count < 3) {
            _out.points.resize(c.start);
            _out.contours.pop_back();
        }
    }
    void emit(Vec2 p) { _out.points.push_back(p); }

    static Vec2 normal(Vec2 d) { return Vec2{-d.y, d.x}; }
    static Vec2 unit(Vec2 d) {
        const double length = std::sqrt(dot(d, d));
        return length > 0 ? d * (1 / length) : Vec2{};
    }
    static bool zero(Vec2 d) { return d.x == 0 && d.y == 0; }

    // The cosine of the angle between directions `in` and `out` on the device.
    double deviceAlong(Vec2 in, Vec2 out) const {
        const cairo_matrix_t* m = _style.device;
        if (m == nullptr) {
            return dot(in, out);
        }
        const auto map = [m](Vec2 d) {
            return unit(Vec2{m->xx * d.x + m->xy * d.y, m->yx * d.x + m->yy * d.y});
        };
        return dot(map(in), map(out));
    }

    // Points of a circular arc around `centre` from centre + from * half to centre + to * half
    // (`from` and `to` unit vectors), turning clockwise (turn -1) or anticlockwise (+1) in steps of
    // at most the arc step; the first point is not emitted, the last is.
    void arc(Vec2 centre, Vec2 from, Vec2 to, double turn) {
        const double c = _stepCos, s = _stepSin * turn;
        Vec2 v = from;
        for (int i = 0; i < _maxSteps; ++i) {
            if (cross(v, to) * turn >= 0 && dot(v, to) >= c) {
                break; // within one step of the end
            }
            v = Vec2{v.x * c - v.y * s, v.x * s + v.y * c};
            emit(centre + v * _half);
        }
        emit(centre + to * _half);
    }

    // The join at `p` between directions `in` and `out` on one side (side +1: along the left
    // normal, -1: the right). Emits from the incoming segment's offset end to the outgoing
    // segment's offset start.
    void join(Vec2 p, Vec2 in, Vec2 out, double inLength, double outLength, double side) {
        const Vec2 nIn = normal(in) * side, nOut = normal(out) * side;
        const Vec2 a = p + nIn * _half, b = p + nOut * _half;
        const double turn = cross(in, out), along = dot(in, out);
        if (std::fabs(turn) < 1e-12 && along > 0) {
            emit(a);
            return; // straight on
        }
        const bool reversal = std::fabs(turn) < 1e-12;
        const bool outer = reversal || side * turn < 0;
        if (!outer) {
            // Where the offset lines cross, when that lies within both segments.
            const double reach = _half * std::fabs(turn) / (1 + along);
            if (along > 0 && reach <= inLength && reach <= outLength) {
                emit(p + (nIn + nOut) * (_half / (1 + along)));
            } else {
                emit(a);
                emit(p);
                emit(b);
            }
            return;
        }
        switch (_style.join) {
        case CAIRO_LINE_JOIN_MITER: {
            const double limit = _style.miterLimit;
            // The limit is tested on the device's angle, the miter made in this space: under a
            // squashing transform a turn within the limit there can be a full reversal here, where
            // the cosine rounds to -1 and the offset lines never meet.
            if (!reversal && along > -1 && 2 <= limit * limit * (1 + deviceAlong(in, out))) {
                emit(p + (nIn + nOut) * (_half / (1 + along)));
                return;
            }
            emit(a);
            emit(b);
            return;
        }
        case CAIRO_LINE_JOIN_ROUND: {
            if (!reversal && along >= _stepCos) {
                // A turn of less than one arc step (a flattened curve's): the offset lines' meeting
                // point strays from the arc by about what its chord would, on the outside, and is
                // one point where the chord takes two.
                emit(p + (nIn + nOut) * (_half / (1 + along)));
                return;
            }
            emit(a);
            arc(p, nIn, nOut, reversal ? -side : (cross(nIn, nOut) < 0 ? -1 : 1));
            return;
        }
        case CAIRO_LINE_JOIN_BEVEL:
            emit(a);
            emit(b);
            return;
        }
    }

    // The cap at `p` for a stroke leaving in direction `d`, from the left offset to the right one.
    void cap(Vec2 p, Vec2 d) {
        const Vec2 n = normal(d);
        emit(p + n * _half);
        switch (_cap) {
        case CAIRO_LINE_CAP_BUTT:
            emit(p - n * _half);
            return;
        case CAIRO_LINE_CAP_SQUARE:
            emit(p + (n + d) * _half);
            emit(p + (d - n) * _half);
            emit(p - n * _half);
            return;
        case CAIRO_LINE_CAP_ROUND:
            arc(p, n, n * -1, -1);
            return;
        }
    }

    void openContour(const Vec2* p, uint32_t n) {
        const uint32_t last = n - 2; // last segment
        begin();
        emit(p[0] + normal(_dirs[0]) * _half);
        for (uint32_t i = 1; i + 1 < n; ++i) {
            join(p[i], _dirs[i - 1], _dirs[i], _lengths[i - 1], _lengths[i], 1);
        }
        emit(p[n - 1] + normal(_dirs[last]) * _half);
        cap(p[n - 1], zero(_endTangent) ? _dirs[last] : _endTangent);
        // The right side, walked backwards: the same joins with the directions reversed.
        for (uint32_t i = n - 2; i >= 1; --i) {
            join(p[i], _dirs[i] * -1, _dirs[i - 1] * -1, _lengths[i], _lengths[i - 1], 1);
        }
        emit(p[0] - normal(_dirs[0]) * _half);
        cap(p[0], (zero(_startTangent) ? _dirs[0] : _startTangent) * -1);
        end();
    }

    void closedContour(const Vec2* p, uint32_t n) {
        for (const double side : {1.0, -1.0}) {
            if (_onlySide != 0 && side != _onlySide) {
                continue;
            }
            begin();
            for (uint32_t k = 0; k < n; ++k) {
                // Forward on the left, backward on the right, so that the sides wind oppositely.
                const uint32_t i = side > 0 ? k : n - 1 - k;
                const uint32_t before = (i + n - 1) % n;
                if (side > 0) {
                    join(p[i], _dirs[before], _dirs[i], _lengths[before], _lengths[i], 1);
                } else {
                    join(p[i], _dirs[i] * -1, _dirs[before] * -1, _lengths[i], _lengths[before], 1);
                }
            }
            end();
        }
    }

    // A sub-path of zero length: a round cap marks it with a dot; butt and square caps, which
    // would need a direction, leave it out (as Cairo does).
    void zeroLength(Vec2 p) {
        if (_style.cap != CAIRO_LINE_CAP_ROUND) {
            return;
        }
        begin();
        Vec2 v{1, 0};
        for (int i = 0; i < _maxSteps - 1; ++i) {
            emit(p + v * _half);
            v = Vec2{v.x * _stepCos - v.y * _stepSin, v.x * _stepSin + v.y * _stepCos};
        }
        end();
    }

    const StrokeStyle& _style;
    double _half;
    double _stepCos, _stepSin; // of the arc step, the largest angle one chord of an arc spans
    int _maxSteps;             // steps in a whole turn, and one more
    Polylines& _out;
    std::vector<Vec2>& _dirs;
    std::vector<double>& _lengths;
    Vec2 _startTangent, _endTangent;
    cairo_line_cap_t _cap = CAIRO_LINE_CAP_BUTT; // the caps of the contour being stroked
    double _onlySide = 0;
};

// Twice the signed area the closed contours of `in` enclose together: positive when the outer
// ones turn left (their inside on the left of their direction), as the holes in them turn the other
// way.
double closedArea(const Polylines& in) {
    double area = 0;
    for (const Polylines::Contour& c : in.contours) {
        if (!c.closed || c.count < 3) {
            continue;
        }
        const Vec2* p = &in.points[c.start];
        for (uint32_t i = 0, previous = c.count - 1; i < c.count; previous = i++) {
            area += cross(p[previous], p[i]);
        }
    }
    return area;
}

} // namespace

void stroke(const Polylines& in, const StrokeStyle& style, Polylines& out) {
    assert(style.width > 0);
    out.clear();
    // One set per thread: strokes are built on the raster threads, every frame.
    thread_local std::vector<Vec2> dirs;
    thread_local std::vector<double> lengths;
    if (dirs.capacity() < Polylines::pointsAtFirst) {
        dirs.reserve(Polylines::pointsAtFirst);
        lengths.reserve(Polylines::pointsAtFirst);
    }
    Stroker stroker(style, out, dirs, lengths);
    if (style.fillHidesInside) {
        // The fill lies left of the outer contours when they turn left, and so left of the holes,
        // which turn right: the side away from it is the right one (and the other way round).
        const double area = closedArea(in);
        stroker.onlySide(area > 0 ? -1 : area < 0 ? 1 : 0);
    }
    for (const Polylines::Contour& c : in.contours) {
        stroker.contour(&in.points[c.start], c.count, c.closed, c.startTangent, c.endTangent);
    }
}

} // namespace orvo::render
