#pragma once

// The paints the game draws its own paths with, and the bytes that change them.
//
// An update lists its changed fields in a dirty bit set; the fields follow back to back in bit
// order, each only when its bit is set:
//   0x01 style      1 byte    1 fill, 0 stroke
//   0x02 colour     u32 LE    0xAARRGGBB, straight alpha
//   0x04 thickness  f32 LE
//   0x08 join       1 byte    0 miter, 1 round, 2 bevel
//   0x10 cap        1 byte    0 butt, 1 round, 2 square
//   0x20 blend mode u32 LE    model::BlendMode numbering

#include "runtime/model.hpp"

#include <cstddef>
#include <cstdint>

namespace orvo::render {

enum class PaintStyle : uint8_t { stroke = 0, fill = 1 };

// The initial values mirror those of a new paint on the game's side, which sends only what it
// changes from them.
struct PaintState {
    PaintStyle style = PaintStyle::fill;
    uint32_t color = 0x000000FF;
    float thickness = 1;
    model::StrokeJoin join = model::StrokeJoin::bevel;
    model::StrokeCap cap = model::StrokeCap::butt;
    uint32_t blendMode = static_cast<uint32_t>(model::BlendMode::srcOver);
};

namespace paint_bits {
constexpr uint8_t style = 0x01;
constexpr uint8_t color = 0x02;
constexpr uint8_t thickness = 0x04;
constexpr uint8_t join = 0x08;
constexpr uint8_t cap = 0x10;
constexpr uint8_t blendMode = 0x20;
} // namespace paint_bits

// Applies the fields listed in `dirty` from the first `size` bytes. Fields are applied in order
// until one would run past `size`; that one and the rest are left unchanged and false is returned.
// A join or cap byte outside its range leaves that field unchanged.
bool decodePaintUpdate(uint8_t dirty, const uint8_t* bytes, size_t size, PaintState& state);

class RenderPaint {
public:
    PaintState state;
};

} // namespace orvo::render
