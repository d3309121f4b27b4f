#include "math/vec2d.hpp"

#include "utilities/utilities.hpp"

#include <bit>
#include <cmath>

namespace wendo {

namespace {

// Equal doubles must hash equally, and 0 == -0 although their bits differ.
int64_t hashDouble(double v) {
    return v == 0.0 ? 0 : std::bit_cast<int64_t>(v);
}

} // namespace

void Vec2D::normalize(Vec2D& result, const Vec2D& p) {
    const double px = p.x;
    const double py = p.y;
    const double l = px * px + py * py;
    if (l > 0) {
        const double k = 1.0 / std::sqrt(l);
        result.x = px * k;
        result.y = py * k;
    }
}

int64_t Vec2D::hashCode() const {
    return szudzik(hashDouble(x), hashDouble(y));
}

} // namespace wendo
