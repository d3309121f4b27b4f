#pragma once

#include "orvo_ffi_reference.hpp"
#include "orvo_renderer.hpp"

#include <cstdint>
#include <vector>

namespace kestro {

// The engine's renderer of the current frame target. The engine owns it: nothing is released here.
class FFIOrvoRenderer final : public Renderer, public OrvoFFIReference {
public:
    explicit FFIOrvoRenderer(uint64_t pointer) : OrvoFFIReference(pointer) {}

    void save() override;
    void restore() override;
    void transform(const wendo::Mat2D& m) override;
    void drawPath(RenderPath& path, RenderPaint& paint) override;
};

// Command codes of the engine's path byte format and the points each one carries.
namespace path_command {
inline constexpr uint8_t moveTo = 0;
inline constexpr uint8_t lineTo = 1;
inline constexpr uint8_t quadTo = 2;
inline constexpr uint8_t cubicTo = 4;
inline constexpr uint8_t close = 5;

constexpr int pointCount(uint8_t code) {
    switch (code) {
    case moveTo:
    case lineTo:
        return 1;
    case quadTo:
        return 2;
    case cubicTo:
        return 3;
    default:
        return 0;
    }
}
} // namespace path_command

// Records commands on the game side and hands them to the engine when the path is drawn: packed into
// the shared scratch buffer in batches of at most 1023 bytes, then turned into a new native path that
// replaces the previous one (a native path is never extended).
class FFIRenderPath final : public RenderPath, public OrvoFFIReference {
public:
    static constexpr size_t maxBatchBytes = 1023;

    explicit FFIRenderPath(bool startEmpty = false);
    ~FFIRenderPath() override;

    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void close() override;
    void reset() override;
    void restartEmpty() override;
    // Builds the pending commands' path (if any), then releases the native path. Later calls do nothing.
    void dispose() override;

    // Encodes pending commands (if any) and returns the native path; 0 while there is none.
    uint64_t renderPath();

    const std::vector<uint8_t>& commands() const { return _commands; }
    const std::vector<double>& points() const { return _points; }

private:
    void _update();

    std::vector<uint8_t> _commands;
    std::vector<double> _points;
};

// Bits of the paint properties changed since the last update, in the engine's field order.
namespace paint_dirty {
inline constexpr uint8_t style = 0x01;
inline constexpr uint8_t color = 0x02;
inline constexpr uint8_t thickness = 0x04;
inline constexpr uint8_t join = 0x08;
inline constexpr uint8_t cap = 0x10;
inline constexpr uint8_t blendMode = 0x20;
} // namespace paint_dirty

// A native paint whose property changes are collected as dirty bits and sent in one packed update
// when the paint is drawn.
class FFIRenderPaint final : public RenderPaint {
public:
    FFIRenderPaint();
    ~FFIRenderPaint() override;
    FFIRenderPaint(const FFIRenderPaint&) = delete;
    FFIRenderPaint& operator=(const FFIRenderPaint&) = delete;

    uint32_t color() const override { return _color; }
    void setColor(uint32_t color) override;
    PaintStyle style() const override { return _style; }
    void setStyle(PaintStyle style) override;
    double thickness() const override { return _thickness; }
    void setThickness(double thickness) override;
    StrokeCap cap() const override { return _cap; }
    void setCap(StrokeCap cap) override;
    BlendMode blendMode() const override { return _blendMode; }
    void setBlendMode(BlendMode mode) override;
    StrokeJoin join() const { return _join; }
    // Releases the native paint; later calls do nothing.
    void dispose() override;

    uint64_t handle() const { return _handle; }
    uint8_t dirty() const { return _dirty; }
    // Sends the changed properties (if any) and returns the native paint.
    uint64_t nativePaint();
    void update();

private:
    // Stores `value` and marks `bit` dirty only when it differs from what `field` holds.
    template <typename T>
    void _set(T& field, T value, uint8_t bit) {
        if (value != field) {
            field = value;
            _dirty |= bit;
        }
    }

    uint64_t _handle;
    uint8_t _dirty = 0;
    BlendMode _blendMode = BlendMode::srcOver;
    uint32_t _color = 0x000000FF;
    PaintStyle _style = PaintStyle::fill;
    double _thickness = 1.0;
    StrokeJoin _join = StrokeJoin::bevel;
    StrokeCap _cap = StrokeCap::butt;
};

} // namespace kestro
