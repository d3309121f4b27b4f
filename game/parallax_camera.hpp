#pragma once

#include "math/aabb.hpp"
#include "math/mat2d.hpp"
#include "math/vec2d.hpp"

namespace wendo {

// The camera of one parallax layer: the frame's view transform followed by a scaling about the centre
// of the view, so that the layer slides faster than the ground as the camera moves.
class ParallaxCamera {
public:
    // size: the view's width (x) and height (y) in device pixels. viewTransform: the frame's
    // world-to-pixel transform. parallax: the horizontal and vertical scale factors. A singular view
    // transform leaves the identity in place of its inverse, so bounds become the pixel rectangle.
    static ParallaxCamera fromViewTransform(const Vec2D& size, const Mat2D& viewTransform,
                                            const Vec2D& parallax);

    // World-space box to query the layer's objects with. For factors of 1 or more it holds every world
    // point that `transform` maps into the view.
    const AABB& bounds() const { return _bounds; }
    // World-to-pixel transform to draw the layer's objects with.
    const Mat2D& transform() const { return _transform; }

private:
    ParallaxCamera(const AABB& bounds, const Mat2D& transform) : _bounds(bounds), _transform(transform) {}

    AABB _bounds;
    Mat2D _transform;
};

} // namespace wendo
