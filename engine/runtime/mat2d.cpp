/*
 * Builds, inverts and multiplies the 2x3 affine matrices used for node transforms, each result
 * worked out whole before it is handed back.
 */
#include "mat2d.hpp"

#include <cmath>

namespace orvo::runtime {

Mat2D Mat2D::fromTransform(float x, float y, float rotation, float sx, float sy) {
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    return Mat2D{c * sx, s * sx, -s * sy, c * sy, x, y};
}

bool Mat2D::invert(Mat2D* out) const {
    const float det = determinant();
    // An overflowed or NaN determinant would pass the zero test, hence the second check.
    if (det == 0 || !std::isfinite(det)) {
        return false;
    }
    const float inv = 1.0f / det;
    // Computed in full before the store, so `out` may point at this very matrix.
    const Mat2D m{
        yy * inv, -xy * inv, -yx * inv, xx * inv, (yx * ty - yy * tx) * inv, (xy * tx - xx * ty) * inv};
    *out = m;
    return true;
}

Mat2D operator*(const Mat2D& a, const Mat2D& b) {
    return Mat2D{a.xx * b.xx + a.yx * b.xy,        a.xy * b.xx + a.yy * b.xy,
                 a.xx * b.yx + a.yx * b.yy,        a.xy * b.yx + a.yy * b.yy,
                 a.xx * b.tx + a.yx * b.ty + a.tx, a.xy * b.tx + a.yy * b.ty + a.ty};
}

} // namespace orvo::runtime
