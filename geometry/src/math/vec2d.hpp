#pragma once

#include <cstdint>

namespace wendo {

// A point, offset or direction in world units or pixels. Unlike Mat2D and AABB it keeps full double
// precision.
struct Vec2D {
    double x;
    double y;

    constexpr Vec2D(double xValue, double yValue) : x(xValue), y(yValue) {}

    constexpr Vec2D operator+(const Vec2D& q) const { return {x + q.x, y + q.y}; }
    constexpr Vec2D operator-(const Vec2D& q) const { return {x - q.x, y - q.y}; }
    constexpr Vec2D operator*(double s) const { return {x * s, y * s}; }

    static constexpr void copy(Vec2D& dst, const Vec2D& src) {
        dst.x = src.x;
        dst.y = src.y;
    }

    // Writes p scaled to unit length into result; a zero (or not-a-number) p leaves result untouched, so
    // nothing is ever divided by zero. result may be p.
    static void normalize(Vec2D& result, const Vec2D& p);

    // Normalizes this vector in place.
    void norm() { normalize(*this, *this); }

    // Component-wise IEEE comparison: a not-a-number component is unequal to everything, 0 equals -0.
    constexpr bool operator==(const Vec2D& other) const = default;

    // Equal vectors give equal hashes (0 and -0 included).
    int64_t hashCode() const;
};

} // namespace wendo
