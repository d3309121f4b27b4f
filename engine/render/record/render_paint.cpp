#include "render/record/render_paint.hpp"

#include "render/record/byte_reader.hpp"

namespace orvo::render {

bool decodePaintUpdate(uint8_t dirty, const uint8_t* bytes, size_t size, PaintState& state) {
    ByteReader reader(bytes, size);
    if (dirty & paint_bits::style) {
        uint8_t style = 0;
        if (!reader.u8(&style)) {
            return false;
        }
        state.style = style == 0 ? PaintStyle::stroke : PaintStyle::fill;
    }
    if (dirty & paint_bits::color) {
        if (!reader.u32(&state.color)) {
            return false;
        }
    }
    if (dirty & paint_bits::thickness) {
        if (!reader.f32(&state.thickness)) {
            return false;
        }
    }
    if (dirty & paint_bits::join) {
        uint8_t join = 0;
        if (!reader.u8(&join)) {
            return false;
        }
        if (join <= static_cast<uint8_t>(model::StrokeJoin::bevel)) {
            state.join = static_cast<model::StrokeJoin>(join);
        }
    }
    if (dirty & paint_bits::cap) {
        uint8_t cap = 0;
        if (!reader.u8(&cap)) {
            return false;
        }
        if (cap <= static_cast<uint8_t>(model::StrokeCap::square)) {
            state.cap = static_cast<model::StrokeCap>(cap);
        }
    }
    if (dirty & paint_bits::blendMode) {
        if (!reader.u32(&state.blendMode)) {
            return false;
        }
    }
    return true;
}

} // namespace orvo::render
