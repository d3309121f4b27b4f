/*
 * Decodes a paint update straight into a PaintState, one optional field at a time. The reader's
 * position carries over from field to field, so each field's offset depends on the bits set before
 * it. Each value goes through a local and is stored only once the read is known to have succeeded.
 */
#include "render/record/render_paint.hpp"

#include "wendo/byte_reader.hpp"

namespace orvo::render {

// Fields are applied in bit order as they are read; one cut short leaves it and the rest as they were.
bool decodePaintUpdate(uint8_t dirty, const uint8_t* bytes, size_t size, PaintState& state) {
    wendo::ByteReader reader(bytes, size);
    if (dirty & paint_bits::style) {
        const uint8_t style = reader.u8();
        if (!reader.ok()) {
            return false;
        }
        state.style = style == 0 ? PaintStyle::stroke : PaintStyle::fill;
    }
    // With colour and thickness set and 6 bytes given, the colour is stored, the thickness finds 2
    // of its 4 bytes, and the result is false.
    if (dirty & paint_bits::color) {
        const uint32_t color = reader.u32();
        if (!reader.ok()) {
            return false;
        }
        state.color = color;
    }
    if (dirty & paint_bits::thickness) {
        const float thickness = reader.f32();
        if (!reader.ok()) {
            return false;
        }
        state.thickness = thickness;
    }
    if (dirty & paint_bits::join) {
        const uint8_t join = reader.u8();
        if (!reader.ok()) {
            return false;
        }
        // An out-of-range byte has still been consumed, so the fields after it are read from their
        // proper place and the update can succeed.
        if (join <= static_cast<uint8_t>(model::StrokeJoin::bevel)) {
            state.join = static_cast<model::StrokeJoin>(join);
        }
    }
    if (dirty & paint_bits::cap) {
        const uint8_t cap = reader.u8();
        if (!reader.ok()) {
            return false;
        }
        if (cap <= static_cast<uint8_t>(model::StrokeCap::square)) {
            state.cap = static_cast<model::StrokeCap>(cap);
        }
    }
    if (dirty & paint_bits::blendMode) {
        const uint32_t blendMode = reader.u32();
        if (!reader.ok()) {
            return false;
        }
        state.blendMode = blendMode;
    }
    return true;
}

} // namespace orvo::render
