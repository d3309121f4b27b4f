/*
 * Turns drawing calls into engine calls, holding back path commands and paint changes until
 * something is drawn. drawPath drives this: renderPath() packs the recorded commands into a new
 * native path, nativePaint() sends the changed properties, and the two handles go to the engine.
 * Both encoders write into the one shared scratch buffer, so each must hand its bytes over before
 * the other starts. Paths and paints own their native objects, and dispose() zeroes the handle so
 * that the destructor does not release it again.
 */
#include "orvo_renderer_ffi.hpp"

#include "native_functions.hpp"

#include <bit>
#include <cassert>
#include <cstring>

namespace kestro {
namespace {

static_assert(std::endian::native == std::endian::little, "the engine's byte formats are little-endian");

// Copies bytes rather than storing through a float pointer: in a path batch the first coordinate
// sits at offset 1, which is unaligned.
void writeFloat(uint8_t* at, double value) {
    const float narrowed = static_cast<float>(value);
    std::memcpy(at, &narrowed, sizeof narrowed);
}

void writeUint32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

// The type is checked in debug builds only; without the assert, the static_cast relies on the path
// having come from Renderer::makePath.
FFIRenderPath& ffiPath(RenderPath& path) {
    assert(dynamic_cast<FFIRenderPath*>(&path) != nullptr && "paths come from Renderer::makePath");
    return static_cast<FFIRenderPath&>(path);
}

FFIRenderPaint& ffiPaint(RenderPaint& paint) {
    assert(dynamic_cast<FFIRenderPaint*>(&paint) != nullptr && "paints come from Renderer::makePaint");
    return static_cast<FFIRenderPaint&>(paint);
}

} // namespace

// Renderer ----------------------------------------------------------------------------------------

void FFIOrvoRenderer::save() {
    native::save();
}

void FFIOrvoRenderer::restore() {
    native::restore();
}

void FFIOrvoRenderer::transform(const wendo::Mat2D& m) {
    const auto& v = m.values();
    native::transform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIOrvoRenderer::drawPath(RenderPath& path, RenderPaint& paint) {
    const uint64_t pathHandle = ffiPath(path).renderPath();
    const uint64_t paintHandle = ffiPaint(paint).nativePaint();
    native::drawPath(pathHandle, paintHandle);
}

// Path --------------------------------------------------------------------------------------------

FFIRenderPath::FFIRenderPath(bool startEmpty)
    : OrvoFFIReference(startEmpty ? native::makeEmptyRenderPath() : 0) {}

FFIRenderPath::~FFIRenderPath() {
    // Pending commands die with the object; only the native path already built needs releasing.
    if (_pointer != 0) {
        native::deleteRenderPath(_pointer);
    }
}

void FFIRenderPath::moveTo(double x, double y) {
    _points.push_back(x);
    _points.push_back(y);
    _commands.push_back(path_command::moveTo);
}

void FFIRenderPath::lineTo(double x, double y) {
    _points.push_back(x);
    _points.push_back(y);
    _commands.push_back(path_command::lineTo);
}

void FFIRenderPath::close() {
    _commands.push_back(path_command::close);
}

void FFIRenderPath::reset() {
    _commands.clear();
    _points.clear();
}

// Gets a new handle at once, so drawing with no new commands passes the empty path instead of the
// old shape.
void FFIRenderPath::restartEmpty() {
    reset();
    if (_pointer != 0) {
        native::deleteRenderPath(_pointer);
    }
    _pointer = native::makeEmptyRenderPath();
}

void FFIRenderPath::dispose() {
    if (_pointer == 0) {
        return;
    }
    // May replace _pointer, so the release below has to read it afterwards or the new path would
    // leak.
    _update();
    native::deleteRenderPath(_pointer);
    _pointer = 0;
}

uint64_t FFIRenderPath::renderPath() {
    _update();
    return _pointer;
}

// A rectangle of one moveTo, three lineTo and a close packs into 4 * 9 + 1 = 37 bytes and 5
// commands. Commands recorded after a draw form a complete new path and are not added to the drawn
// one.
void FFIRenderPath::_update() {
    if (_commands.empty()) {
        return;
    }
    uint8_t* const buffer = native::scratchBuffer();
    size_t offset = 0;
    uint32_t batchCount = 0;
    size_t pointIndex = 0;
    for (const uint8_t code : _commands) {
        const int n = path_command::pointCount(code);
        const size_t size = 1 + 8 * static_cast<size_t>(n);
        // A command is not split across batches. 113 lineTo take 1017 bytes and the next would
        // reach 1026, so the batch goes out first; a close would still fit.
        if (offset + size > maxBatchBytes) {
            native::appendCommands(buffer, batchCount);
            offset = 0;
            batchCount = 0;
        }
        buffer[offset++] = code;
        for (int i = 0; i < n; ++i) {
            assert(pointIndex + 1 < _points.size());
            writeFloat(buffer + offset, _points[pointIndex]);
            writeFloat(buffer + offset + 4, _points[pointIndex + 1]);
            pointIndex += 2;
            offset += 8;
        }
        ++batchCount;
    }
    if (batchCount > 0) {
        native::appendCommands(buffer, batchCount);
    }
    if (_pointer != 0) {
        native::deleteRenderPath(_pointer);
    }
    _pointer = native::makeRenderPath();
    // Empties the recording so the next draw reuses this native path instead of building it again.
    reset();
}

// Paint -------------------------------------------------------------------------------------------

FFIRenderPaint::FFIRenderPaint() : _handle(native::makeRenderPaint()) {}

FFIRenderPaint::~FFIRenderPaint() {
    dispose();
}

void FFIRenderPaint::setColor(uint32_t color) {
    _set(_color, color, paint_dirty::color);
}

void FFIRenderPaint::setStyle(PaintStyle style) {
    _set(_style, style, paint_dirty::style);
}

// Not-a-number compares unequal to everything, so it always counts as a change.
void FFIRenderPaint::setThickness(double thickness) {
    _set(_thickness, thickness, paint_dirty::thickness);
}

void FFIRenderPaint::setCap(StrokeCap cap) {
    _set(_cap, cap, paint_dirty::cap);
}

void FFIRenderPaint::setBlendMode(BlendMode mode) {
    _set(_blendMode, mode, paint_dirty::blendMode);
}

void FFIRenderPaint::dispose() {
    if (_handle == 0) {
        return;
    }
    native::deleteRenderPaint(_handle);
    _handle = 0;
}

uint64_t FFIRenderPaint::nativePaint() {
    update();
    return _handle;
}

// The payload has no field markers: the dirty bits say which fields are present, so the order
// below must match the engine's. A changed colour and thickness give bits 0x06 and 8 bytes, colour
// first.
void FFIRenderPaint::update() {
    if (_dirty == 0) {
        return;
    }
    assert(_handle != 0 && "a disposed paint is not used again");
    uint8_t* const buffer = native::scratchBuffer();
    size_t offset = 0;
    if (_dirty & paint_dirty::style) {
        buffer[offset++] = _style == PaintStyle::fill ? 1 : 0;
    }
    if (_dirty & paint_dirty::color) {
        writeUint32(buffer + offset, _color);
        offset += 4;
    }
    if (_dirty & paint_dirty::thickness) {
        writeFloat(buffer + offset, _thickness);
        offset += 4;
    }
    if (_dirty & paint_dirty::join) {
        buffer[offset++] = static_cast<uint8_t>(_join);
    }
    if (_dirty & paint_dirty::cap) {
        buffer[offset++] = _cap == StrokeCap::round ? 1 : 0;
    }
    if (_dirty & paint_dirty::blendMode) {
        writeUint32(buffer + offset, static_cast<uint32_t>(_blendMode));
        offset += 4;
    }
    native::updatePaint(_handle, _dirty, buffer, 0);
    _dirty = 0;
}

} // namespace kestro
