/*
 * Creates the concrete engine-backed renderer, paths and paints, and works out the matrix that
 * fits content into a frame. translate and align build a matrix and hand it to the virtual
 * transform, so they concatenate with the current one. computeAlignment touches no renderer, so a
 * caller can also use it alone to find where content lands.
 */
#include "orvo_renderer.hpp"

#include "native_functions.hpp"
#include "orvo_renderer_ffi.hpp"

#include <algorithm>

namespace kestro {

using wendo::AABB;
using wendo::Mat2D;

FFIOrvoRenderer Renderer::make() {
    return FFIOrvoRenderer(native::boundRenderer());
}

std::unique_ptr<RenderPath> Renderer::makePath(bool startEmpty) {
    return std::make_unique<FFIRenderPath>(startEmpty);
}

std::unique_ptr<RenderPaint> Renderer::makePaint() {
    return std::make_unique<FFIRenderPaint>();
}

void Renderer::translate(double x, double y) {
    transform(Mat2D::fromTranslate(x, y));
}

void Renderer::align(Fit fit, Alignment alignment, const AABB& frame, const AABB& content) {
    transform(computeAlignment(fit, alignment, frame, content));
}

Mat2D Renderer::computeAlignment(Fit fit, Alignment alignment, const AABB& frame, const AABB& content) {
    const double contentWidth = double{content[2]} - content[0];
    const double contentHeight = double{content[3]} - content[1];
    // Guards the divisions by width and height below.
    if (contentWidth == 0.0 || contentHeight == 0.0) {
        return Mat2D();
    }
    const double frameWidth = double{frame[2]} - frame[0];
    const double frameHeight = double{frame[3]} - frame[1];
    const double ax = alignment.x;
    const double ay = alignment.y;

    // Moves the content's alignment point to the origin: content spanning 0 to 100 gives x = 0 for
    // ax = -1, -50 for 0 and -100 for +1.
    const double x = -double{content[0]} - contentWidth / 2.0 - ax * contentWidth / 2.0;
    const double y = -double{content[1]} - contentHeight / 2.0 - ay * contentHeight / 2.0;

    const double widthRatio = frameWidth / contentWidth;
    const double heightRatio = frameHeight / contentHeight;
    double scaleX = 1.0;
    double scaleY = 1.0;
    switch (fit) {
    case Fit::fill:
        scaleX = widthRatio;
        scaleY = heightRatio;
        break;
    case Fit::contain:
        scaleX = scaleY = std::min(widthRatio, heightRatio);
        break;
    case Fit::cover:
        scaleX = scaleY = std::max(widthRatio, heightRatio);
        break;
    case Fit::fitWidth:
        scaleX = scaleY = widthRatio;
        break;
    case Fit::fitHeight:
        scaleX = scaleY = heightRatio;
        break;
    case Fit::none:
        break;
    case Fit::scaleDown: {
        const double s = std::min(widthRatio, heightRatio);
        scaleX = scaleY = s < 1.0 ? s : 1.0;
        break;
    }
    }

    const double tx = double{frame[0]} + frameWidth / 2.0 + ax * frameWidth / 2.0;
    const double ty = double{frame[1]} + frameHeight / 2.0 + ay * frameHeight / 2.0;

    // Read right to left: the content moves to the origin, scales there, then moves to the frame's
    // alignment point. Content of 100 x 50 contained and centred in 320 x 240 scales by min(3.2,
    // 4.8) = 3.2, and its top left corner lands at (0, 40).
    Mat2D anchor;
    anchor[4] = static_cast<float>(tx);
    anchor[5] = static_cast<float>(ty);
    Mat2D scaled;
    Mat2D::multiply(scaled, anchor, Mat2D::fromScale(scaleX, scaleY));
    Mat2D result;
    Mat2D::multiply(result, scaled, Mat2D::fromTranslate(x, y));
    return result;
}

} // namespace kestro
