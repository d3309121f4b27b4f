/*
 * Derives boxes from other data: the bounds of transformed points, and padded or shifted copies
 * that leave their source unchanged.
 */
#include "math/aabb.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace wendo {

AABB AABB::fromPoints(std::span<const Vec2D> points, const Mat2D& transform) {
    // Bounds start inverted so that the first ordinary coordinate replaces them; if no point does,
    // narrowing to float in fromValues makes them infinite.
    constexpr double largest = std::numeric_limits<double>::max();
    double minX = largest, minY = largest;
    double maxX = -largest, maxY = -largest;
    // Plain comparisons: a not-a-number coordinate compares false and so never replaces a bound.
    for (const Vec2D& point : points) {
        const Vec2D p = transform.mapXY(point.x, point.y);
        if (p.x < minX) {
            minX = p.x;
        }
        // Not an else branch: the first point has to set both the minimum and the maximum.
        if (p.x > maxX) {
            maxX = p.x;
        }
        if (p.y < minY) {
            minY = p.y;
        }
        if (p.y > maxY) {
            maxY = p.y;
        }
    }
    return fromValues(minX, minY, maxX, maxY);
}

// Shrinking by more than half a side inverts the box: 0 to 400 padded by -250 becomes 250 to 150.
AABB AABB::pad(const AABB& a, double amount) {
    const auto& v = a._values;
    return fromValues(v[0] - amount, v[1] - amount, v[2] + amount, v[3] + amount);
}

AABB AABB::offset(double dx, double dy) const {
    return fromValues(_values[0] + dx, _values[1] + dy, _values[2] + dx, _values[3] + dy);
}

void AABB::throwIndexError(int index) {
    throw std::out_of_range("AABB index " + std::to_string(index) + " is outside 0..3");
}

} // namespace wendo
