/*
 * Builds, combines, inverts and applies 2D affine transforms. The factories start from the
 * identity and change only the elements they need, while multiply and invert replace all six
 * elements of a caller's matrix. Points go through mapXY, whose result stays in double, so only
 * stored matrices lose precision.
 */
#include "math/mat2d.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace wendo {

Mat2D Mat2D::fromTranslate(double x, double y) {
    Mat2D m;
    m._values[4] = static_cast<float>(x);
    m._values[5] = static_cast<float>(y);
    return m;
}

Mat2D Mat2D::fromScale(double sx, double sy) {
    Mat2D m;
    m._values[0] = static_cast<float>(sx);
    m._values[3] = static_cast<float>(sy);
    return m;
}

// Replaces all of out, translation included. The first column (c, s) is where (1, 0) lands, so a
// quarter turn sends it to about (0, 1).
Mat2D& Mat2D::fromRotation(Mat2D& out, double radians) {
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    out._values = {static_cast<float>(c),
                   static_cast<float>(s),
                   static_cast<float>(-s),
                   static_cast<float>(c),
                   0.0f,
                   0.0f};
    return out;
}

Mat2D& Mat2D::multiply(Mat2D& out, const Mat2D& a, const Mat2D& b) {
    // Every input is read before the first write, so out may alias a or b.
    const double a0 = a._values[0], a1 = a._values[1], a2 = a._values[2];
    const double a3 = a._values[3], a4 = a._values[4], a5 = a._values[5];
    const double b0 = b._values[0], b1 = b._values[1], b2 = b._values[2];
    const double b3 = b._values[3], b4 = b._values[4], b5 = b._values[5];
    // The last pair is b's translation mapped by a. Translate(10, 0) times scale(2, 0.5) gives (2,
    // 0, 0, 0.5, 10, 0), which maps (4, -1) to (18, -0.5).
    out._values = {
        static_cast<float>(a0 * b0 + a2 * b1),      static_cast<float>(a1 * b0 + a3 * b1),
        static_cast<float>(a0 * b2 + a2 * b3),      static_cast<float>(a1 * b2 + a3 * b3),
        static_cast<float>(a0 * b4 + a2 * b5 + a4), static_cast<float>(a1 * b4 + a3 * b5 + a5),
    };
    return out;
}

Mat2D Mat2D::mul(const Mat2D& other) const {
    Mat2D result;
    multiply(result, *this, other);
    return result;
}

bool Mat2D::invert(Mat2D& out, const Mat2D& a) {
    const double a0 = a._values[0], a1 = a._values[1], a2 = a._values[2];
    const double a3 = a._values[3], a4 = a._values[4], a5 = a._values[5];
    // Products of two floats are exact in double, so this is 0 only when both products are equal;
    // a nearly singular matrix still gets inverted, with very large elements.
    const double det = a0 * a3 - a1 * a2;
    // A not-a-number determinant is not 0: such a matrix inverts to not-a-number elements.
    if (det == 0) {
        return false;
    }
    const double k = 1.0 / det;
    // The last pair undoes the translation through the inverted linear part: (2, 0, 0, 0.5, 10, 0)
    // has determinant 1 and inverts to (0.5, 0, 0, 2, -5, 0), taking x = 18 back to 4.
    out._values = {
        static_cast<float>(a3 * k),
        static_cast<float>(-a1 * k),
        static_cast<float>(-a2 * k),
        static_cast<float>(a0 * k),
        static_cast<float>((a2 * a5 - a3 * a4) * k),
        static_cast<float>((a1 * a4 - a0 * a5) * k),
    };
    return true;
}

Vec2D Mat2D::mapXY(double x, double y) const {
    const double m0 = _values[0], m1 = _values[1], m2 = _values[2];
    const double m3 = _values[3], m4 = _values[4], m5 = _values[5];
    return {m0 * x + m2 * y + m4, m1 * x + m3 * y + m5};
}

void Mat2D::throwIndexError(int index) {
    throw std::out_of_range("Mat2D index " + std::to_string(index) + " is outside 0..5");
}

} // namespace wendo
