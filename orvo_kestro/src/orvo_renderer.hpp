#pragma once

#include "math/aabb.hpp"
#include "math/mat2d.hpp"

#include <cstdint>
#include <memory>

namespace kestro {

class FFIOrvoRenderer;
class RenderPath;
class RenderPaint;

// How content is scaled into a frame. The order is the documented index order.
enum class Fit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// -1 is the left (top) edge, 0 the centre, +1 the right (bottom) edge; other values are allowed.
struct Alignment {
    double x = 0.0;
    double y = 0.0;

    static constexpr Alignment center() { return {0.0, 0.0}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// The drawing surface of one frame: the engine's renderer of the texture the frame loop has just
// cleared. Take a new one every frame; it is not valid across frames.
class Renderer {
public:
    virtual ~Renderer() = default;

    // The renderer of the current frame target ("boundRenderer").
    static FFIOrvoRenderer make();
    // A new path; with startEmpty it gets an empty native path at once (for artboard shapes).
    [[nodiscard]] static std::unique_ptr<RenderPath> makePath(bool startEmpty = false);
    [[nodiscard]] static std::unique_ptr<RenderPaint> makePaint();

    virtual void save() = 0;
    virtual void restore() = 0;
    // Concatenates m with the current transform: m applies to what is drawn afterwards.
    virtual void transform(const wendo::Mat2D& m) = 0;
    // Encodes the path's pending commands and sends the paint's changes first, in that order.
    virtual void drawPath(RenderPath& path, RenderPaint& paint) = 0;

    void translate(double x, double y);
    void align(Fit fit, Alignment alignment, const wendo::AABB& frame, const wendo::AABB& content);

    // The transform that places `content` (in its own coordinates) in `frame` by `fit`, with the
    // content's alignment point on the frame's. Zero-width or zero-height content gives the identity.
    static wendo::Mat2D computeAlignment(Fit fit, Alignment alignment, const wendo::AABB& frame,
                                         const wendo::AABB& content);

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;
    Renderer& operator=(const Renderer&) = default;
};

// A path the game records itself; the native path is built lazily when it is drawn.
class RenderPath {
public:
    virtual ~RenderPath() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void close() = 0;
    // Forgets the recorded commands; the native path already built stays as it is.
    virtual void reset() = 0;
    // Forgets the recorded commands and releases the native path for a new, empty one, as dispose()
    // and Renderer::makePath(true) would without a new object: for paths rebuilt every frame.
    virtual void restartEmpty() = 0;
    virtual void dispose() = 0;
};

enum class PaintStyle { fill, stroke };
enum class StrokeCap { butt, round };
enum class StrokeJoin { miter, round, bevel };
// Values are the engine's blend mode numbers.
enum class BlendMode : uint32_t { srcOver = 3, colorDodge = 18, multiply = 24 };

// Paint properties; changes are batched and reach the engine when the paint is drawn.
class RenderPaint {
public:
    virtual ~RenderPaint() = default;

    // 0xAARRGGBB.
    virtual uint32_t color() const = 0;
    virtual void setColor(uint32_t color) = 0;
    virtual PaintStyle style() const = 0;
    virtual void setStyle(PaintStyle style) = 0;
    virtual double thickness() const = 0;
    virtual void setThickness(double thickness) = 0;
    virtual StrokeCap cap() const = 0;
    virtual void setCap(StrokeCap cap) = 0;
    virtual BlendMode blendMode() const = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    virtual void dispose() = 0;
};

} // namespace kestro

// Renderer::make() returns the concrete renderer by value (no allocation per frame), so its callers
// need the complete type.
#include "orvo_renderer_ffi.hpp"
