// The path and paint byte decoders' fuzz entry. An input is a paint dirty byte, a little-endian
// u32 command count, then bytes that both decoders read. The paint decoder must take exactly the
// fields its bits list, touch no other field and succeed exactly when the bytes hold them all; the
// command decoder must stop at the count or at the first command the bytes cannot hold, and the
// outline it builds must be well formed and inside its own bounds.

#include "render/record/command_decoder.hpp"
#include "render/record/render_paint.hpp"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace orvo::render;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

size_t paintBytesNeeded(uint8_t dirty) {
    size_t needed = 0;
    needed += (dirty & paint_bits::style) ? 1 : 0;
    needed += (dirty & paint_bits::color) ? 4 : 0;
    needed += (dirty & paint_bits::thickness) ? 4 : 0;
    needed += (dirty & paint_bits::join) ? 1 : 0;
    needed += (dirty & paint_bits::cap) ? 1 : 0;
    needed += (dirty & paint_bits::blendMode) ? 4 : 0;
    return needed;
}

void checkPaint(uint8_t dirty, const uint8_t* bytes, size_t size) {
    const PaintState initial;
    PaintState paint;
    const bool complete = decodePaintUpdate(dirty, bytes, size, paint);
    if (complete != (size >= paintBytesNeeded(dirty))) {
        finding("paint: success does not match the bytes its fields need");
    }
    if ((!(dirty & paint_bits::style) && paint.style != initial.style) ||
        (!(dirty & paint_bits::color) && paint.color != initial.color) ||
        (!(dirty & paint_bits::join) && paint.join != initial.join) ||
        (!(dirty & paint_bits::cap) && paint.cap != initial.cap) ||
        (!(dirty & paint_bits::blendMode) && paint.blendMode != initial.blendMode)) {
        finding("paint: a field its bits do not list changed");
    }
    if (!(dirty & paint_bits::thickness) && !(paint.thickness == initial.thickness)) {
        finding("paint: the thickness changed without its bit");
    }
    if (static_cast<uint8_t>(paint.join) > static_cast<uint8_t>(orvo::model::StrokeJoin::bevel) ||
        static_cast<uint8_t>(paint.cap) > static_cast<uint8_t>(orvo::model::StrokeCap::square)) {
        finding("paint: a join or cap outside its range");
    }
}

// The number of commands whose bytes fit, up to `count`.
uint32_t commandsThatFit(const uint8_t* bytes, size_t size, uint32_t count) {
    size_t at = 0;
    uint32_t fit = 0;
    while (fit < count && at < size) {
        const size_t length = 1 + static_cast<size_t>(commandPointCount(bytes[at])) * 8;
        if (length > size - at) {
            break;
        }
        at += length;
        ++fit;
    }
    return fit;
}

bool inside(const Bounds& bounds, double x, double y) {
    if (std::isnan(x) || std::isnan(y)) {
        return true; // NaN compares with nothing; Cairo is left to refuse it
    }
    return x >= bounds.minX && x <= bounds.maxX && y >= bounds.minY && y <= bounds.maxY;
}

void checkOutline(const PathGeometry& path) {
    const cairo_path_t view = path.view();
    size_t commands = 0;
    int i = 0;
    while (i < view.num_data) {
        const int length = view.data[i].header.length;
        if (length < 1 || length > view.num_data - i) {
            finding("path: a command runs past the outline");
        }
        for (int k = 1; k < length; ++k) {
            if (!inside(path.bounds(), view.data[i + k].point.x, view.data[i + k].point.y)) {
                finding("path: a point outside the bounds");
            }
        }
        i += length;
        ++commands;
    }
    if (commands != path.commandCount()) {
        finding("path: the command count disagrees with the outline");
    }
}

void checkCommands(uint32_t count, const uint8_t* bytes, size_t size) {
    PathGeometry path;
    const uint32_t decoded = decodeCommands(bytes, size, count, path);
    if (decoded != commandsThatFit(bytes, size, count)) {
        finding("path: decoding stopped at the wrong command");
    }
    checkOutline(path);
    PathGeometry copy;
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    copy.append(path, identity);
    if (copy.commandCount() != path.commandCount()) {
        finding("path: appending an outline changed its command count");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    const uint8_t dirty = data[0];
    const uint32_t count = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                           static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    checkPaint(dirty, data + 5, size - 5);
    checkCommands(count, data + 5, size - 5);
    return 0;
}
