#pragma once

#include "math/vec2d.hpp"

#include <array>

namespace wendo {

// A 2D affine transform stored as six floats (xx, xy, yx, yy, tx, ty): a point (x, y) maps to
// (m[0]·x + m[2]·y + m[4], m[1]·x + m[3]·y + m[5]). Every operation widens the stored elements to double,
// computes in double and rounds each result to float once, when it is stored.
class Mat2D {
public:
    // The identity.
    Mat2D() = default;

    static Mat2D fromTranslate(double x, double y);
    static Mat2D fromTranslation(const Vec2D& v) { return fromTranslate(v.x, v.y); }
    static Mat2D fromScale(double sx, double sy);
    static Mat2D fromScaling(const Vec2D& v) { return fromScale(v.x, v.y); }

    // Writes a rotation by `radians` into out and returns out.
    static Mat2D& fromRotation(Mat2D& out, double radians);
    // out = a × b (b applied first, then a); out may be a or b. Returns out.
    static Mat2D& multiply(Mat2D& out, const Mat2D& a, const Mat2D& b);
    // This × other as a new matrix.
    Mat2D mul(const Mat2D& other) const;
    // Writes the inverse of a into out and returns true; for a singular a returns false and leaves out
    // as it was. out may be a.
    static bool invert(Mat2D& out, const Mat2D& a);

    Vec2D mapXY(double x, double y) const;
    Vec2D operator*(const Vec2D& v) const { return mapXY(v.x, v.y); }
    Vec2D translation() const { return {_values[4], _values[5]}; }
    Vec2D xDirection() const { return {_values[0], _values[1]}; }

    // Elements 0 to 5; any other index throws std::out_of_range.
    float operator[](int index) const { return _values[checkedIndex(index)]; }
    float& operator[](int index) { return _values[checkedIndex(index)]; }
    const std::array<float, 6>& values() const { return _values; }

private:
    static int checkedIndex(int index) {
        if (index < 0 || index >= 6) {
            throwIndexError(index);
        }
        return index;
    }
    [[noreturn]] static void throwIndexError(int index);

    std::array<float, 6> _values{1, 0, 0, 1, 0, 0};
};

} // namespace wendo
