#pragma once

// The engine's own 2x3 affine matrix. Values are stored in the order the named functions pass them:
// xx, xy (the transformed x axis), yx, yy (the transformed y axis), tx, ty (the translation).
// A point maps as x' = xx*x + yx*y + tx, y' = xy*x + yy*y + ty. `a * b` applies b first, then a.

namespace orvo::runtime {

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct Mat2D {
    float xx = 1, xy = 0, yx = 0, yy = 1, tx = 0, ty = 0;

    static Mat2D identity() { return Mat2D{}; }
    static Mat2D translation(float x, float y) { return Mat2D{1, 0, 0, 1, x, y}; }
    // translate(x, y) * rotate(rotation radians) * scale(sx, sy): a node's local transform.
    static Mat2D fromTransform(float x, float y, float rotation, float sx, float sy);

    Vec2 map(Vec2 p) const { return Vec2{xx * p.x + yx * p.y + tx, xy * p.x + yy * p.y + ty}; }
    float determinant() const { return xx * yy - xy * yx; }

    // False (and `out` untouched) for a singular matrix.
    bool invert(Mat2D* out) const;

    bool operator==(const Mat2D&) const = default;
};

Mat2D operator*(const Mat2D& a, const Mat2D& b);

} // namespace orvo::runtime
