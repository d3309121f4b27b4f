/*
 * Turns a packed run of path commands into calls on a `PathGeometry`. Each pass reads a code,
 * looks up in `commandPointCount` how many points follow and checks that they are there. Only then
 * are they read and the segment added.
 */
#include "render/record/command_decoder.hpp"

#include "wendo/byte_reader.hpp"

#include <cassert>

namespace orvo::render {

int commandPointCount(uint8_t code) {
    switch (code) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

uint32_t decodeCommands(const uint8_t* bytes, size_t size, uint32_t count, PathGeometry& out) {
    assert(bytes != nullptr || size == 0);
    wendo::ByteReader reader(bytes, size);
    uint32_t decoded = 0;
    for (; decoded < count; ++decoded) {
        const uint8_t code = reader.u8();
        if (!reader.ok()) {
            break;
        }
        const int points = commandPointCount(code);
        // A point is two 4-byte floats: a cubic, code 4, needs 3 * 8 = 24 bytes left.
        if (!reader.has(static_cast<size_t>(points) * 8)) {
            break; // a command cut short (or none left) ends the path, its points unused
        }
        float p[6] = {};
        for (int i = 0; i < points * 2; ++i) {
            p[i] = reader.f32();
        }
        switch (code) {
        case 0:
            out.moveTo(p[0], p[1]);
            break;
        case 1:
            out.lineTo(p[0], p[1]);
            break;
        case 2:
            out.quadTo(p[0], p[1], p[2], p[3]);
            break;
        case 4:
            out.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        case 5:
            out.close();
            break;
        // An unknown code, such as 3, has no points, so it adds nothing here and still counts as
        // decoded.
        default:
            break;
        }
    }
    return decoded;
}

} // namespace orvo::render
