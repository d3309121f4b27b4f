#pragma once

#include "math/mat2d.hpp"
#include "math/vec2d.hpp"

#include <array>
#include <cmath>
#include <span>

namespace wendo {

// An axis-aligned box stored as four floats (min x, min y, max x, max y). No ordering is enforced: an
// empty fromPoints box has its minima above its maxima. Like Mat2D, every operation computes in double
// and rounds each stored result to float once.
class AABB {
public:
    // (0, 0, 0, 0).
    AABB() = default;

    static AABB fromValues(double minX, double minY, double maxX, double maxY) {
        AABB box;
        box._values = {static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX),
                       static_cast<float>(maxY)};
        return box;
    }
    static AABB fromMinMax(const Vec2D& min, const Vec2D& max) {
        return fromValues(min.x, min.y, max.x, max.y);
    }
    // The bounds of the points mapped by transform. Mapped coordinates that are not a number are
    // ignored; with no points the box is (+inf, +inf, -inf, -inf), which overlaps nothing.
    static AABB fromPoints(std::span<const Vec2D> points, const Mat2D& transform);
    // a grown by amount on every side (shrunk for a negative amount).
    static AABB pad(const AABB& a, double amount);

    AABB offset(double dx, double dy) const;

    // out = the union of a and o, element by element (a not-a-number element stays one); out may be a or
    // o. Returns out.
    static AABB& combine(AABB& out, const AABB& a, const AABB& o) {
        const auto& av = a._values;
        const auto& ov = o._values;
        for (int i = 0; i < 2; ++i) {
            out._values[i] = static_cast<float>(min(av[i], ov[i]));
        }
        for (int i = 2; i < 4; ++i) {
            out._values[i] = static_cast<float>(max(av[i], ov[i]));
        }
        return out;
    }
    static AABB& copy(AABB& out, const AABB& a) {
        out._values = a._values;
        return out;
    }

    // True when o lies inside this box, edges included.
    bool containsBounds(const AABB& o) const {
        const auto& b = _values;
        const auto& ov = o._values;
        return double{b[0]} <= ov[0] && double{b[1]} <= ov[1] && double{ov[2]} <= b[2] &&
               double{ov[3]} <= b[3];
    }
    // True unless a separating gap exists on some axis: boxes sharing only an edge or a corner overlap.
    static bool testOverlap(const AABB& a, const AABB& o) {
        const auto& av = a._values;
        const auto& ov = o._values;
        return !(double{ov[0]} - av[2] > 0 || double{ov[1]} - av[3] > 0 || double{av[0]} - ov[2] > 0 ||
                 double{av[1]} - ov[3] > 0);
    }

    double width() const { return double{_values[2]} - _values[0]; }
    double height() const { return double{_values[3]} - _values[1]; }
    Vec2D center() const {
        return {(double{_values[0]} + _values[2]) * 0.5, (double{_values[1]} + _values[3]) * 0.5};
    }

    // Elements 0 to 3; any other index throws std::out_of_range.
    float operator[](int index) const { return _values[checkedIndex(index)]; }
    float& operator[](int index) { return _values[checkedIndex(index)]; }
    const std::array<float, 4>& values() const { return _values; }

private:
    // Ordinary minimum and maximum, except that a not-a-number operand gives not-a-number (std::min and
    // std::max would silently pick the other operand when the first one is not a number).
    static double min(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (b < a ? b : a); }
    static double max(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a < b ? b : a); }

    static int checkedIndex(int index) {
        if (index < 0 || index >= 4) {
            throwIndexError(index);
        }
        return index;
    }
    [[noreturn]] static void throwIndexError(int index);

    std::array<float, 4> _values{};
};

} // namespace wendo
