#include "parallax_camera.hpp"

#include <array>

namespace wendo {

ParallaxCamera ParallaxCamera::fromViewTransform(const Vec2D& size, const Mat2D& viewTransform,
                                                 const Vec2D& parallax) {
    const double w = size.x;
    const double h = size.y;
    const Mat2D toCentre = Mat2D::fromTranslation(Vec2D(w / 2, h / 2));
    const Mat2D fromCentre = Mat2D::fromTranslation(Vec2D(-w / 2, -h / 2));
    const Mat2D scale = Mat2D::fromScaling(parallax);
    const Mat2D view(viewTransform);
    const Mat2D transform = toCentre.mul(scale.mul(fromCentre.mul(view)));

    // The query box comes from the plain view: with factors of 1 or more the layer shows no world point
    // outside it.
    Mat2D inverse;
    Mat2D::invert(inverse, viewTransform);
    const std::array<Vec2D, 4> corners{Vec2D(0, 0), Vec2D(w, 0), Vec2D(w, h), Vec2D(0, h)};
    return ParallaxCamera(AABB::fromPoints(corners, inverse), transform);
}

} // namespace wendo
