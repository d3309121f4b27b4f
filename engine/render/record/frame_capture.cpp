/*
 * Stores a recorded display list as one flat run of bytes and rebuilds it from them for a replay.
 * `encodeCapture` numbers each shared path, gradient and mask, then writes those objects ahead of
 * the clips and draws that name them by index, so `readCapture` can resolve an index against
 * entries it has already read. The layout is written down nowhere else: each write function has a
 * read function that takes the same fields in the same order, and a change to one needs the same
 * change in the other. Reading checks sizes, indices and numbers against limits and keeps the
 * first error for `readCapture` to return. The rebuilt commands hold plain pointers into the
 * `FrameCapture`'s own lists.
 */
#include "render/record/frame_capture.hpp"

#include "render/raster/raster.hpp"

#include "wendo/byte_reader.hpp"

#include <cassert>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace orvo::render {

namespace {

constexpr uint8_t magic[4] = {'W', 'C', 'A', 'P'};
// Where the digest sits: after the magic, the version, the size, the flags and the clear colour.
constexpr size_t digestOffset = 4 + 4 + 4 + 4 + 1 + 4;

constexpr uint8_t flagClear = 1, flagExact = 2;
// The values of these enums are bytes in the capture, so reordering them changes the format. The
// readers reject an unknown byte by comparing it with the last enumerator, so a new one goes at
// the end and that comparison moves with it.
enum class Verb : uint8_t { move, line, curve, close };
enum class DrawKind : uint8_t { path, mask };
enum class PatternKind : uint8_t { linear, radial };

// Beyond these a capture is refused: far past anything a frame holds, and low enough that a replay
// of the largest allowed cannot exhaust memory or overflow the raster's counts.
constexpr uint32_t maxPathCommands = 1u << 22;
constexpr uint32_t maxStops = 1024;
// Numbers stay well inside what Cairo takes (it draws what the core leaves, in 24.8 fixed point, and
// refuses matrices it cannot invert within its precision): coordinates, a matrix's scale, and how
// far a matrix may shrink an area.
constexpr double maxCoordinate = 1e7;
// How far a draw's or clip's matrix may stretch, and its inverse; a gradient's own matrix (user
// space to the gradient's, the identity in the game) far less, so that the gradient's matrix times
// the inverse of the draw's stays within pixman's 16.16 fixed point when Cairo draws it.
constexpr double maxScale = 1e4, maxInverseScale = 1e3, maxGradientScale = 10;
constexpr double maxThickness = 1e6;
constexpr double minFlatness = 0.01, maxFlatness = 16;

// ---------------------------------------------------------------------------------------------
// Writing

class Writer {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    // Lowest byte first whatever the machine's order: 0x01020304 is stored as 04 03 02 01. The
    // signed and wider writes go through here, so they share that order.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void matrix(const cairo_matrix_t& m) {
        for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
            f64(v);
        }
    }
    void box(const DeviceBox& b) {
        for (int32_t v : {b.x0, b.y0, b.x1, b.y1}) {
            i32(v);
        }
    }
};

// Gives each distinct object an index in the order first met.
template <typename T>
class Numbering {
public:
    // The map is offered the next free number, the count of objects so far, and keeps an older
    // entry if there is one: A, B, A gives 0, 1, 0. Objects are told apart by address, so two
    // equal paths at different addresses are stored twice.
    uint32_t index(const T* object) {
        const auto [it, added] = _indices.emplace(object, static_cast<uint32_t>(_objects.size()));
        if (added) {
            _objects.push_back(object);
        }
        return it->second;
    }
    const std::vector<const T*>& objects() const { return _objects; }

private:
    std::unordered_map<const T*, uint32_t> _indices;
    std::vector<const T*> _objects;
};

// The command count goes first and `readPath` loops on it, so it must equal the number of elements
// the walk below writes.
void writePath(Writer& out, const PathGeometry& path) {
    const cairo_path_t view = path.view();
    out.u32(static_cast<uint32_t>(path.commandCount()));
    // Cairo keeps a path as header elements, each followed by its points, and a header's length
    // counts itself: a curve has length 4, so the step lands on the next header and its points are
    // `d[1]` to `d[3]`.
    for (int i = 0; i < view.num_data; i += view.data[i].header.length) {
        const cairo_path_data_t* d = &view.data[i];
        int points = 0;
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            out.u8(static_cast<uint8_t>(Verb::move));
            points = 1;
            break;
        case CAIRO_PATH_LINE_TO:
            out.u8(static_cast<uint8_t>(Verb::line));
            points = 1;
            break;
        case CAIRO_PATH_CURVE_TO:
            out.u8(static_cast<uint8_t>(Verb::curve));
            points = 3;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            out.u8(static_cast<uint8_t>(Verb::close));
            break;
        }
        for (int k = 1; k <= points; ++k) {
            out.f64(d[k].point.x);
            out.f64(d[k].point.y);
        }
    }
}

void writePattern(Writer& out, cairo_pattern_t* pattern) {
    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    if (cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_RADIAL) {
        cairo_pattern_get_radial_circles(pattern, &x0, &y0, &r0, &x1, &y1, &r1);
        out.u8(static_cast<uint8_t>(PatternKind::radial));
        for (double v : {x0, y0, r0, x1, y1, r1}) {
            out.f64(v);
        }
    } else {
        // The renderer records linear and radial gradients only.
        assert(cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_LINEAR);
        cairo_pattern_get_linear_points(pattern, &x0, &y0, &x1, &y1);
        out.u8(static_cast<uint8_t>(PatternKind::linear));
        for (double v : {x0, y0, x1, y1}) {
            out.f64(v);
        }
    }
    out.u8(static_cast<uint8_t>(cairo_pattern_get_extend(pattern)));
    cairo_matrix_t m;
    cairo_pattern_get_matrix(pattern, &m);
    out.matrix(m);
    int stops = 0;
    cairo_pattern_get_color_stop_count(pattern, &stops);
    out.u32(static_cast<uint32_t>(stops));
    for (int i = 0; i < stops; ++i) {
        double offset = 0, r = 0, g = 0, b = 0, a = 0;
        cairo_pattern_get_color_stop_rgba(pattern, i, &offset, &r, &g, &b, &a);
        for (double v : {offset, r, g, b, a}) {
            out.f64(v);
        }
    }
}

void writeMask(Writer& out, const GlyphMask& mask) {
    out.u32(static_cast<uint32_t>(mask.width));
    out.u32(static_cast<uint32_t>(mask.height));
    cairo_surface_t* surface = mask.surface.get();
    // Cairo asks for a flush before a surface's pixels are read directly, so that pending drawing
    // has reached them.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < mask.height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        // Rows in the surface may be padded to the stride; only the `width` bytes of coverage are
        // kept, so a mask 5 wide costs 5 bytes a row even where its stride is 8.
        out.bytes.insert(out.bytes.end(), row, row + mask.width);
    }
}

// `pattern` is the gradient's number, or -1 for the solid colour. The colour is written in both
// cases, which keeps the record at a fixed 50 bytes, the figure `drawBytes` counts on.
void writePaint(Writer& out, const PaintSnapshot& paint, int32_t pattern) {
    out.i32(pattern);
    for (double v : {paint.red, paint.green, paint.blue, paint.alpha}) {
        out.f64(v);
    }
    out.u8(static_cast<uint8_t>(paint.op));
    out.u8(paint.stroke ? 1 : 0);
    out.u8(static_cast<uint8_t>(paint.fillRule));
    out.f64(paint.thickness);
    out.u8(static_cast<uint8_t>(paint.cap));
    out.u8(static_cast<uint8_t>(paint.join));
    out.u8(paint.fillHidesInside ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Reading

// A matrix whose entries are at most `scale`, its inverse's at most `inverseScale`, and whose
// translation is within maxCoordinate.
bool moderate(const cairo_matrix_t& m, double scale, double inverseScale) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    // Written as a negated `>` so that a NaN determinant is refused together with 0.
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
        return false;
    }
    for (double v : {m.xx, m.yx, m.xy, m.yy}) {
        if (!(std::fabs(v) <= scale)) {
            return false;
        }
    }
    // The inverse's entries are these cofactors over the determinant; their signs are left out
    // because only the size is tested. A uniform scale of 0.0005 has determinant 2.5e-7 and
    // inverse entries of 2000, over `maxInverseScale`, while 0.002 gives 500 and passes.
    for (double v : {m.yy / det, m.yx / det, m.xy / det, m.xx / det}) {
        if (!(std::fabs(v) <= inverseScale)) {
            return false;
        }
    }
    return std::fabs(m.x0) <= maxCoordinate && std::fabs(m.y0) <= maxCoordinate;
}

// Reads what follows the magic: offsets in messages count from the capture's start.
constexpr size_t headerBytes = 4;

// Wraps the byte reader so that a message can name what was being read and where. A value it
// returns means something only while `ok()` holds, so callers test that before they use one as an
// index.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : _in(bytes, size) {}

    // The first fault met; later reads fail at once, so a parse reads on and checks once.
    const std::string& error() const { return _error; }
    bool atEnd() const { return _in.atEnd(); }
    bool ok() const { return _error.empty(); }
    // Keeps the first message, since later faults may only follow from it, and returns false so
    // that a bool reader can end with `return in.fail(...)`.
    bool fail(const std::string& why) {
        if (_error.empty()) {
            _error = why + " (at byte " + std::to_string(_in.offset() + headerBytes) + ")";
        }
        return false;
    }

    uint8_t u8(const char* what) { return check(_in.u8(), what); }
    uint32_t u32(const char* what) { return check(_in.u32(), what); }
    int32_t i32(const char* what) { return check(_in.i32(), what); }
    uint64_t u64(const char* what) { return check(_in.u64(), what); }
    double f64(const char* what) {
        const uint64_t bits = u64(what);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    const uint8_t* bytes(size_t count, const char* what) { return check(_in.take(count), what); }
    // A count of entries of at least `entryBytes` bytes each: no more than the bytes left can hold.
    uint32_t count(const char* what, size_t entryBytes, uint32_t limit) {
        const uint32_t n = u32(what);
        // The limit is tested first, which also bounds the product. With 5 bytes a path, a count
        // of 10 needs 50 bytes left; a count of millions in a short capture is refused here,
        // before a loop relies on it.
        if (ok() && (n > limit || !_in.has(static_cast<size_t>(n) * entryBytes))) {
            fail(std::string("the count of ") + what + " (" + std::to_string(n) +
                 ") is more than the capture holds");
            return 0;
        }
        return ok() ? n : 0;
    }
    cairo_matrix_t matrix(const char* what, double scale = maxScale, double inverseScale = maxInverseScale) {
        cairo_matrix_t m;
        m.xx = f64(what);
        m.yx = f64(what);
        m.xy = f64(what);
        m.yy = f64(what);
        m.x0 = f64(what);
        m.y0 = f64(what);
        if (ok() && !moderate(m, scale, inverseScale)) {
            fail(std::string("a ") + what + " is not finite, invertible and of moderate scale");
        }
        return m;
    }
    // A box within a width x height target; `allowEmpty` for clips, which may leave nothing.
    DeviceBox box(const char* what, int32_t width, int32_t height, bool allowEmpty) {
        DeviceBox b;
        b.x0 = i32(what);
        b.y0 = i32(what);
        b.x1 = i32(what);
        b.y1 = i32(what);
        const bool inside = b.x0 >= 0 && b.y0 >= 0 && b.x1 <= width && b.y1 <= height && b.x0 <= b.x1 &&
                            b.y0 <= b.y1 && (allowEmpty || !b.empty());
        if (ok() && !inside) {
            fail(std::string("a ") + what + " lies outside the target or is empty");
        }
        return b;
    }
    // An index into a list of `size` entries already read.
    uint32_t index(const char* what, size_t size) {
        const uint32_t i = u32(what);
        if (ok() && i >= size) {
            fail(std::string("a ") + what + " index (" + std::to_string(i) + ") names no entry");
        }
        return i;
    }

private:
    // `value`, after noting that the bytes ran out inside `what` if they did.
    template <typename T>
    T check(T value, const char* what) {
        if (!_in.ok() && _error.empty()) {
            _error = std::string("the capture ends inside ") + what + " (at byte " +
                     std::to_string(_in.failedAt() + headerBytes) + ")";
        }
        return value;
    }

    wendo::ByteReader _in;
    std::string _error;
};

// Appends the commands to `path` and returns false, with the reader's error set, on the first
// fault; the path may then be half built, so the caller drops it.
bool readPath(Reader& in, PathGeometry& path) {
    // A command is at least its verb.
    const uint32_t commands = in.count("path commands", 1, maxPathCommands);
    if (in.ok() && commands == 0) {
        return in.fail("a path has no commands");
    }
    double x[3], y[3];
    for (uint32_t c = 0; c < commands && in.ok(); ++c) {
        const uint8_t verb = in.u8("a path command");
        const int points =
            verb == static_cast<uint8_t>(Verb::curve)                                              ? 3
            : verb == static_cast<uint8_t>(Verb::move) || verb == static_cast<uint8_t>(Verb::line) ? 1
                                                                                                   : 0;
        if (in.ok() && verb > static_cast<uint8_t>(Verb::close)) {
            return in.fail("a path command's verb (" + std::to_string(verb) + ") is unknown");
        }
        for (int k = 0; k < points; ++k) {
            x[k] = in.f64("a path point");
            y[k] = in.f64("a path point");
            // As in `moderate`, the negated comparison refuses NaN as well as points beyond 1e7.
            if (in.ok() && !(std::fabs(x[k]) <= maxCoordinate && std::fabs(y[k]) <= maxCoordinate)) {
                return in.fail("a path point is not finite or lies too far out");
            }
        }
        if (!in.ok()) {
            return false;
        }
        switch (static_cast<Verb>(verb)) {
        case Verb::move:
            path.moveTo(x[0], y[0]);
            break;
        case Verb::line:
            path.lineTo(x[0], y[0]);
            break;
        case Verb::curve:
            path.cubicTo(x[0], y[0], x[1], y[1], x[2], y[2]);
            break;
        case Verb::close:
            path.close();
            break;
        }
    }
    if (in.ok() && path.empty()) {
        return in.fail("a path draws nothing (a close with no point before it)");
    }
    return in.ok();
}

// Returns null exactly when the reader holds an error, which lets `readCapture` skip a null
// without shifting the numbers of later gradients: its loop ends there.
CairoPattern readPattern(Reader& in) {
    const uint8_t kind = in.u8("a gradient");
    if (in.ok() && kind > static_cast<uint8_t>(PatternKind::radial)) {
        in.fail("a gradient's kind (" + std::to_string(kind) + ") is unknown");
        return nullptr;
    }
    const bool radial = kind == static_cast<uint8_t>(PatternKind::radial);
    double v[6] = {};
    for (int i = 0; i < (radial ? 6 : 4); ++i) {
        v[i] = in.f64("a gradient");
    }
    bool near = true;
    for (double value : v) {
        near = near && std::fabs(value) <= maxCoordinate;
    }
    // The order is x0, y0, x1, y1 for a linear gradient and x0, y0, r0, x1, y1, r1 for a radial
    // one, so `v[2]` and `v[5]` are radii only in the second; a linear gradient's `v[2]` is a
    // coordinate and may be negative.
    if (in.ok() && !(near && (!radial || (v[2] >= 0 && v[5] >= 0)))) {
        in.fail("a gradient's points are not finite or lie too far out, or a radius is negative");
    }
    const uint8_t extend = in.u8("a gradient");
    if (in.ok() && extend > CAIRO_EXTEND_PAD) {
        in.fail("a gradient's extend mode (" + std::to_string(extend) + ") is unknown");
    }
    const cairo_matrix_t m = in.matrix("gradient matrix", maxGradientScale, maxGradientScale);
    // A stop is five numbers.
    const uint32_t stops = in.count("gradient stops", 5 * 8, maxStops);
    if (in.ok() && stops == 0) {
        in.fail("a gradient has no stops");
    }
    // Nothing is made in Cairo until the fixed fields have passed, so the casts and calls below
    // get values in range.
    if (!in.ok()) {
        return nullptr;
    }
    CairoPattern pattern(radial ? cairo_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5])
                                : cairo_pattern_create_linear(v[0], v[1], v[2], v[3]));
    cairo_pattern_set_extend(pattern.get(), static_cast<cairo_extend_t>(extend));
    cairo_pattern_set_matrix(pattern.get(), &m);
    double last = 0;
    for (uint32_t i = 0; i < stops; ++i) {
        double s[5];
        for (double& value : s) {
            value = in.f64("a gradient stop");
        }
        if (!in.ok()) {
            return nullptr;
        }
        for (double value : s) {
            if (!(value >= 0 && value <= 1)) {
                in.fail("a gradient stop's offset or colour lies outside 0 to 1");
                return nullptr;
            }
        }
        // Equal offsets pass, as two stops at 0.5 make a hard edge; only a step back, such as 0.5
        // then 0.4, is refused. The range test above has already ruled out NaN here.
        if (s[0] < last) {
            in.fail("a gradient's stops are not in order");
            return nullptr;
        }
        last = s[0];
        cairo_pattern_add_color_stop_rgba(pattern.get(), s[0], s[1], s[2], s[3], s[4]);
    }
    // Cairo keeps an error in the pattern's status, so this one test covers its creation and the
    // calls above.
    if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) {
        in.fail("Cairo refuses a gradient");
        return nullptr;
    }
    return pattern;
}

std::unique_ptr<GlyphMask> readMask(Reader& in) {
    const uint32_t width = in.u32("a text mask");
    const uint32_t height = in.u32("a text mask");
    if (in.ok() && (width == 0 || height == 0 || width > static_cast<uint32_t>(maxCaptureSide) ||
                    height > static_cast<uint32_t>(maxCaptureSide))) {
        in.fail("a text mask's size is 0 or larger than " + std::to_string(maxCaptureSide));
    }
    const uint8_t* coverage = in.bytes(static_cast<size_t>(width) * height, "a text mask");
    if (!in.ok()) {
        return nullptr;
    }
    auto mask = std::make_unique<GlyphMask>();
    mask->width = static_cast<int32_t>(width);
    mask->height = static_cast<int32_t>(height);
    mask->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, mask->width, mask->height));
    if (cairo_surface_status(mask->surface.get()) != CAIRO_STATUS_SUCCESS) {
        in.fail("no memory for a text mask");
        return nullptr;
    }
    // Direct writes to the pixels need the flush before and `cairo_surface_mark_dirty` after, or
    // Cairo may go on using what it knew of the old contents.
    cairo_surface_flush(mask->surface.get());
    uint8_t* data = cairo_image_surface_get_data(mask->surface.get());
    const int stride = cairo_image_surface_get_stride(mask->surface.get());
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, coverage + static_cast<size_t>(y) * width,
                    width);
    }
    cairo_surface_mark_dirty(mask->surface.get());
    return mask;
}

// Needs `capture.patterns` filled, since the paint borrows its gradient from there. It reads to
// the end even after a fault and leaves the test of `ok()` to the caller.
PaintSnapshot readPaint(Reader& in, const FrameCapture& capture) {
    PaintSnapshot paint;
    const int32_t pattern = in.i32("a paint");
    // -1 stands for no gradient. Comparing in signed 64 bits avoids an unsigned comparison, in
    // which -1 would become a huge number.
    if (in.ok() && (pattern < -1 || pattern >= static_cast<int64_t>(capture.patterns.size()))) {
        in.fail("a paint's gradient index (" + std::to_string(pattern) + ") names no gradient");
    }
    paint.pattern = in.ok() && pattern >= 0 ? capture.patterns[static_cast<size_t>(pattern)].get() : nullptr;
    paint.red = in.f64("a paint");
    paint.green = in.f64("a paint");
    paint.blue = in.f64("a paint");
    paint.alpha = in.f64("a paint");
    for (double v : {paint.red, paint.green, paint.blue, paint.alpha}) {
        if (in.ok() && !(v >= 0 && v <= 1)) {
            in.fail("a paint's colour lies outside 0 to 1");
        }
    }
    const uint8_t op = in.u8("a paint");
    const uint8_t stroke = in.u8("a paint");
    const uint8_t rule = in.u8("a paint");
    paint.thickness = in.f64("a paint");
    const uint8_t cap = in.u8("a paint");
    const uint8_t join = in.u8("a paint");
    const uint8_t coversInside = in.u8("a paint");
    if (in.ok() && (op > CAIRO_OPERATOR_HSL_LUMINOSITY || stroke > 1 || rule > CAIRO_FILL_RULE_EVEN_ODD ||
                    cap > CAIRO_LINE_CAP_SQUARE || join > CAIRO_LINE_JOIN_BEVEL || coversInside > 1)) {
        in.fail("a paint's operator, style, fill rule, cap, join or flag is unknown");
    }
    // Applies to fills as well: the thickness is stored for them too, and a fill with 0 here is
    // refused.
    if (in.ok() && !(paint.thickness > 0 && paint.thickness <= maxThickness)) {
        in.fail("a paint's thickness is not above 0 and at most " + std::to_string(maxThickness));
    }
    paint.op = static_cast<cairo_operator_t>(op);
    paint.stroke = stroke != 0;
    paint.fillRule = static_cast<cairo_fill_rule_t>(rule);
    paint.cap = static_cast<cairo_line_cap_t>(cap);
    paint.join = static_cast<cairo_line_join_t>(join);
    paint.fillHidesInside = coversInside != 0;
    return paint;
}

// The smallest sizes of a list's entries, for the counts' checks.
constexpr size_t pathBytes = 4 + 1;
// One kind byte, the 4 numbers of a linear gradient, extend mode, matrix, stop count and one stop:
// 126 bytes. A radial gradient or a second stop only adds to that. These sizes must be true
// minimums, because one too large could make `Reader::count` refuse a valid capture.
constexpr size_t patternBytes = 1 + 4 * 8 + 1 + 6 * 8 + 4 + 5 * 8;
constexpr size_t maskBytes = 4 + 4 + 1;
constexpr size_t clipBytes = 6 * 8 + 4 + 4 + 4 * 4;
// 139 bytes, the exact size of a draw, in the order `encodeCapture` writes it: kind, matrix,
// index, mask position, paint (the bracket), clip, box and flatness.
constexpr size_t drawBytes = 1 + 6 * 8 + 4 + 4 + 4 + (4 + 4 * 8 + 3 + 8 + 3) + 4 + 4 * 4 + 8;
constexpr uint32_t maxEntries = 1u << 24;

} // namespace

// The 64-bit FNV-1a scheme, xor and then multiply, but a whole 32-bit pixel at a time instead of a
// byte, so the result differs from a bytewise hash of the same memory. Row padding is skipped, so
// surfaces with the same pixels and different strides give the same digest. The size itself is not
// mixed in: one row of 4 pixels and two rows of 2 hash alike.
uint64_t pictureDigest(const Surface& surface) {
    uint64_t hash = 14695981039346656037ull;
    for (int32_t y = 0; y < surface.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(surface.pixels) +
                                                            static_cast<ptrdiff_t>(y) * surface.stride);
        for (int32_t x = 0; x < surface.width; ++x) {
            hash = (hash ^ row[x]) * 1099511628211ull;
        }
    }
    return hash;
}

// Works in two passes: the first numbers the objects, the second writes them and then the records
// that refer to them. The outlines, patterns and masks must stay alive throughout, as the
// numberings hold bare pointers.
std::vector<uint8_t> encodeCapture(const DisplayList& list, int32_t width, int32_t height, uint64_t digest) {
    assert(width > 0 && height > 0);
    Numbering<PathGeometry> paths;
    Numbering<cairo_pattern_t> patterns;
    Numbering<GlyphMask> masks;
    bool exact = true;
    // Numbered in the order the lists below are written, so that every index names an entry before it.
    std::vector<uint32_t> clipPaths, drawIndices;
    std::vector<int32_t> drawPatterns;
    for (const ClipEntry& clip : list.clips()) {
        clipPaths.push_back(paths.index(clip.path));
    }
    for (const DrawCommand& command : list.draws()) {
        drawPatterns.push_back(command.paint.pattern != nullptr
                                   ? static_cast<int32_t>(patterns.index(command.paint.pattern))
                                   : -1);
        // Masks and paths are numbered separately, so `drawIndices` holds numbers of either; the
        // kind byte written with the draw tells the reader which list to look in.
        if (command.mask != nullptr) {
            drawIndices.push_back(masks.index(command.mask));
        } else if (command.path != nullptr) {
            drawIndices.push_back(paths.index(command.path));
        } else {
            // A text run has no record of its own: its glyph outlines are stored as an ordinary
            // path, so the capture is no longer marked exact. The outlines are visited again when
            // the paths are written, so the reference must stay valid until then.
            exact = false;
            drawIndices.push_back(paths.index(&FontLibrary::shared().glyphOutlines(*command.text)));
        }
    }
    Writer out;
    out.bytes.insert(out.bytes.end(), std::begin(magic), std::end(magic));
    out.u32(captureVersion);
    out.i32(width);
    out.i32(height);
    out.u8(static_cast<uint8_t>((list.hasClear() ? flagClear : 0) | (exact ? flagExact : 0)));
    // Written without a clear as well, so that the digest sits at byte 21 in every capture; the
    // reader ignores it unless `flagClear` is set.
    out.u32(list.clearColor());
    assert(out.bytes.size() == digestOffset);
    out.u64(digest);
    out.u32(static_cast<uint32_t>(paths.objects().size()));
    for (const PathGeometry* path : paths.objects()) {
        writePath(out, *path);
    }
    out.u32(static_cast<uint32_t>(patterns.objects().size()));
    for (const cairo_pattern_t* pattern : patterns.objects()) {
        writePattern(out, const_cast<cairo_pattern_t*>(pattern)); // Cairo's getters take no const
    }
    out.u32(static_cast<uint32_t>(masks.objects().size()));
    for (const GlyphMask* mask : masks.objects()) {
        writeMask(out, *mask);
    }
    out.u32(static_cast<uint32_t>(list.clips().size()));
    for (size_t i = 0; i < list.clips().size(); ++i) {
        const ClipEntry& clip = list.clips()[i];
        out.matrix(clip.matrix);
        out.u32(clipPaths[i]);
        out.i32(clip.parent);
        out.box(clip.box);
    }
    out.u32(static_cast<uint32_t>(list.draws().size()));
    for (size_t i = 0; i < list.draws().size(); ++i) {
        const DrawCommand& command = list.draws()[i];
        const bool mask = command.mask != nullptr;
        out.u8(static_cast<uint8_t>(mask ? DrawKind::mask : DrawKind::path));
        out.matrix(command.matrix);
        out.u32(drawIndices[i]);
        out.i32(command.maskX);
        out.i32(command.maskY);
        // Changed on a copy, since the list is const: a stored outline has no `text` to mark it,
        // so the non-zero rule that goes with glyph runs has to be in its paint.
        PaintSnapshot paint = command.paint;
        if (command.text != nullptr) {
            paint.fillRule = CAIRO_FILL_RULE_WINDING;
        }
        writePaint(out, paint, drawPatterns[i]);
        out.i32(command.clip);
        out.box(command.box);
        out.f64(command.text != nullptr ? glyphTolerance : command.flatness);
    }
    // `out.bytes` is a member, which a plain return would copy; the move hands the buffer over.
    return std::move(out.bytes);
}

// Fills in the digest after encoding, lowest byte first as `Writer::u64` does, so a capture can be
// encoded before its picture has been hashed. It touches bytes 21 to 28 and needs a capture of at
// least 29.
void patchCaptureDigest(std::vector<uint8_t>& capture, uint64_t digest) {
    assert(capture.size() >= digestOffset + 8);
    for (size_t i = 0; i < 8; ++i) {
        capture[digestOffset + i] = static_cast<uint8_t>(digest >> (8 * i));
    }
}

// Returns a capture only when the whole buffer parsed; any fault discards what was built. The
// sections must be read in this order, because each index is checked against the lists filled so
// far.
wendo::Result<std::unique_ptr<FrameCapture>> readCapture(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < sizeof magic || std::memcmp(bytes, magic, sizeof magic) != 0) {
        return wendo::fail("not a frame capture (it does not start with \"WCAP\")");
    }
    Reader in(bytes + sizeof magic, size - sizeof magic);
    auto capture = std::make_unique<FrameCapture>();
    const uint32_t version = in.u32("the header");
    // Returned at once, because the fields after the version may be laid out differently in
    // another one.
    if (in.ok() && version != captureVersion) {
        return wendo::fail("a capture of version " + std::to_string(version) + "; this build reads version " +
                           std::to_string(captureVersion));
    }
    capture->width = in.i32("the header");
    capture->height = in.i32("the header");
    if (in.ok() && (capture->width < 1 || capture->height < 1 || capture->width > maxCaptureSide ||
                    capture->height > maxCaptureSide)) {
        in.fail("the target's size is not from 1 to " + std::to_string(maxCaptureSide) + " a side");
    }
    const uint8_t flags = in.u8("the header");
    const uint32_t clear = in.u32("the header");
    capture->digest = in.u64("the header");
    if (in.ok() && (flags & ~(flagClear | flagExact)) != 0) {
        in.fail("the header's flags hold unknown bits");
    }
    capture->exact = (flags & flagExact) != 0;
    if (flags & flagClear) {
        capture->list.setClear(clear);
    }
    const uint32_t paths = in.count("paths", pathBytes, maxEntries);
    for (uint32_t i = 0; i < paths && in.ok(); ++i) {
        // Held by pointer so that the path keeps its address while the vector grows: clips and
        // draws store that address.
        auto path = std::make_unique<PathGeometry>();
        if (readPath(in, *path)) {
            capture->paths.push_back(std::move(path));
        }
    }
    const uint32_t patterns = in.count("gradients", patternBytes, maxEntries);
    for (uint32_t i = 0; i < patterns && in.ok(); ++i) {
        if (CairoPattern pattern = readPattern(in)) {
            capture->patterns.push_back(std::move(pattern));
        }
    }
    const uint32_t masks = in.count("text masks", maskBytes, maxEntries);
    for (uint32_t i = 0; i < masks && in.ok(); ++i) {
        if (std::unique_ptr<GlyphMask> mask = readMask(in)) {
            capture->masks.push_back(std::move(mask));
        }
    }
    const uint32_t clips = in.count("clips", clipBytes, maxEntries);
    for (uint32_t i = 0; i < clips && in.ok(); ++i) {
        ClipEntry clip;
        clip.matrix = in.matrix("clip matrix");
        const uint32_t path = in.index("clip path", capture->paths.size());
        clip.path = in.ok() ? capture->paths[path].get() : nullptr;
        clip.parent = in.i32("a clip");
        // A parent must come earlier, so a chain of parents ends and cannot loop: clip 0 can have
        // only -1, clip 2 may have -1, 0 or 1. `i` equals the clip's place in the list, since the
        // loop stops at the first one not added.
        if (in.ok() && (clip.parent < -1 || clip.parent >= static_cast<int64_t>(i))) {
            in.fail("a clip's parent (" + std::to_string(clip.parent) + ") is not a clip before it");
        }
        clip.box = in.box("clip box", capture->width, capture->height, true);
        if (in.ok()) {
            capture->list.addClip(clip);
        }
    }
    const uint32_t draws = in.count("draws", drawBytes, maxEntries);
    for (uint32_t i = 0; i < draws && in.ok(); ++i) {
        DrawCommand command;
        const uint8_t kind = in.u8("a draw");
        if (in.ok() && kind > static_cast<uint8_t>(DrawKind::mask)) {
            in.fail("a draw's kind (" + std::to_string(kind) + ") is unknown");
        }
        command.matrix = in.matrix("draw matrix");
        if (kind == static_cast<uint8_t>(DrawKind::mask)) {
            const uint32_t mask = in.index("text mask", capture->masks.size());
            command.mask = in.ok() ? capture->masks[mask].get() : nullptr;
        } else {
            const uint32_t path = in.index("draw path", capture->paths.size());
            command.path = in.ok() ? capture->paths[path].get() : nullptr;
        }
        command.maskX = in.i32("a draw");
        command.maskY = in.i32("a draw");
        // The position may be negative, for a mask partly off the target. Widening comes before
        // `std::abs` because the smallest 32-bit integer has no positive counterpart in 32 bits.
        // Path draws store a position too, but it is not tested.
        if (in.ok() && command.mask != nullptr &&
            (std::abs(int64_t{command.maskX}) > maxCaptureSide * int64_t{2} ||
             std::abs(int64_t{command.maskY}) > maxCaptureSide * int64_t{2})) {
            in.fail("a text mask's position lies too far off the target");
        }
        command.paint = readPaint(in, *capture);
        command.clip = in.i32("a draw");
        if (in.ok() &&
            (command.clip < -1 || command.clip >= static_cast<int64_t>(capture->list.clips().size()))) {
            in.fail("a draw's clip (" + std::to_string(command.clip) + ") names no clip");
        }
        command.box = in.box("draw box", capture->width, capture->height, false);
        command.flatness = in.f64("a draw");
        // 0 means the raster settings' own flatness and so skips the range; NaN fails all three
        // comparisons and is refused.
        if (in.ok() && !(command.flatness == 0 ||
                         (command.flatness >= minFlatness && command.flatness <= maxFlatness))) {
            in.fail("a draw's flatness is neither 0 nor from " + std::to_string(minFlatness) + " to " +
                    std::to_string(maxFlatness));
        }
        if (in.ok()) {
            capture->list.addDraw(command);
        }
    }
    if (!in.ok()) {
        return wendo::fail(in.error());
    }
    // The counts must account for the whole buffer, so a capture with something appended is
    // refused rather than partly read.
    if (!in.atEnd()) {
        return wendo::fail("bytes follow the last draw");
    }
    return capture;
}

} // namespace orvo::render
