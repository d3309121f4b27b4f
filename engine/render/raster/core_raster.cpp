#include "render/raster/core_raster.hpp"

#include "render/color.hpp"
#include "render/matrix.hpp"
#include "render/raster/stroker.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace orvo::render {

namespace {

constexpr int32_t nowhere = std::numeric_limits<int32_t>::min();

// A gradient the same in every row is made once for a draw of at least this many rows.
constexpr int32_t gradientRowsForCache = 4;

// The four corners of an outline that is one axis-aligned rectangle under `clip`'s matrix.
bool rectOf(const ClipEntry& clip, RectClip& out) {
    const cairo_path_t view = clip.path->view();
    Vec2 p[5];
    int n = 0;
    for (int i = 0; i < view.num_data; i += view.data[i].header.length) {
        const cairo_path_data_t* d = &view.data[i];
        const bool first = i == 0;
        if (d->header.type == CAIRO_PATH_CLOSE_PATH) {
            if (i + d->header.length != view.num_data) {
                return false;
            }
            break;
        }
        if (d->header.type == CAIRO_PATH_CURVE_TO || (d->header.type == CAIRO_PATH_MOVE_TO) != first ||
            n == 5) {
            return false;
        }
        p[n] = Vec2{d[1].point.x, d[1].point.y};
        cairo_matrix_transform_point(&clip.matrix, &p[n].x, &p[n].y);
        ++n;
    }
    if (n == 5 && p[4].x == p[0].x && p[4].y == p[0].y) {
        n = 4;
    }
    if (n != 4) {
        return false;
    }
    const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!across && !down) {
        return false;
    }
    out = RectClip{std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
                   std::max(p[0].y, p[2].y)};
    return std::isfinite(out.x0 + out.y0 + out.x1 + out.y1);
}

struct SpanTarget {
    uint8_t* rows;
    int32_t stride;
    int32_t y0;
    const SpanPaint* paint;
    uint32_t* scratch;
    uint8_t* bytes; // a row's worth of coverage, for combining two masks
    // The clip: rows [cy0, cy1) in pixels; whole columns [innerX0, innerX1), and the partly
    // covered columns at either side with their weights.
    double cy0, cy1;
    int32_t innerX0, innerX1, leftX, rightX;
    double leftWeight, rightWeight;
    const ClipMask* mask; // a clip that is not a rectangle

    uint32_t* row(int y) const {
        return reinterpret_cast<uint32_t*>(rows + static_cast<ptrdiff_t>(y - y0) * stride);
    }
};

// Rows lie a page or more apart, too far for the hardware to fetch the next one ahead; a shape's
// edges on the coming rows are where the next spans start and end.
void prefetchAhead(const SpanTarget& t, int y, const RowRuns& runs) {
    const uintptr_t ahead =
        reinterpret_cast<uintptr_t>(t.rows) + static_cast<uintptr_t>(y + 2 - t.y0) * t.stride;
    const FT_Span& last = runs.spans[runs.count - 1];
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + runs.spans[0].x * 4u), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + (last.x + last.len) * 4u), 1);
}

// Composites pixels [x0, x1) of span i with its coverage scaled by `weight` (0..1).
void compositeRun(const SpanTarget& t, uint32_t* row, int y, const RowRuns& runs, int i, int32_t x0,
                  int32_t x1, double weight) {
    const auto coverage = static_cast<uint32_t>(runs.spans[i].coverage * weight + 0.5);
    if (x0 >= x1 || coverage == 0) {
        return;
    }
    if (const uint8_t* mask = runs.mask(i); mask != nullptr) {
        compositeMasked(*t.paint, row, y, x0, x1 - x0, coverage, mask + (x0 - runs.spans[i].x), t.scratch);
    } else {
        compositeSpan(*t.paint, row, y, x0, x1 - x0, coverage, t.scratch);
    }
}

void plainRuns(int y, const RowRuns& runs, void* user) {
    const SpanTarget& t = *static_cast<const SpanTarget*>(user);
    prefetchAhead(t, y, runs);
    uint32_t* row = t.row(y);
    for (int i = 0; i < runs.count; ++i) {
        compositeRun(t, row, y, runs, i, runs.spans[i].x, runs.spans[i].x + runs.spans[i].len, 1.0);
    }
}

void solidRuns(int y, const RowRuns& runs, void* user) {
    const SpanTarget& t = *static_cast<const SpanTarget*>(user);
    prefetchAhead(t, y, runs);
    solidOverRuns(t.row(y), runs, t.paint->color);
}

void clippedRuns(int y, const RowRuns& runs, void* user) {
    const SpanTarget& t = *static_cast<const SpanTarget*>(user);
    const double rowWeight =
        std::clamp(std::min(y + 1.0, t.cy1) - std::max(static_cast<double>(y), t.cy0), 0.0, 1.0);
    if (!(rowWeight > 0)) {
        return;
    }
    uint32_t* row = t.row(y);
    for (int i = 0; i < runs.count; ++i) {
        const int32_t x0 = runs.spans[i].x, x1 = x0 + runs.spans[i].len;
        if (t.leftX >= x0 && t.leftX < x1) {
            compositeRun(t, row, y, runs, i, t.leftX, t.leftX + 1, t.leftWeight * rowWeight);
        }
        compositeRun(t, row, y, runs, i, std::max(x0, t.innerX0), std::min(x1, t.innerX1), rowWeight);
        if (t.rightX >= x0 && t.rightX < x1) {
            compositeRun(t, row, y, runs, i, t.rightX, t.rightX + 1, t.rightWeight * rowWeight);
        }
    }
}

void maskedRuns(int y, const RowRuns& runs, void* user) {
    const SpanTarget& t = *static_cast<const SpanTarget*>(user);
    uint32_t* row = t.row(y);
    const uint8_t* clip = t.mask->row(y) - t.mask->box.x0;
    for (int i = 0; i < runs.count; ++i) {
        const FT_Span& span = runs.spans[i];
        if (span.coverage == 0 || span.len == 0) {
            continue;
        }
        const uint8_t* mask = clip + span.x;
        if (const uint8_t* own = runs.mask(i); own != nullptr) {
            for (int32_t k = 0; k < span.len; ++k) {
                const uint32_t product = own[k] * clip[span.x + k] + 128u;
                t.bytes[k] = static_cast<uint8_t>((product + (product >> 8)) >> 8);
            }
            mask = t.bytes;
        }
        compositeMasked(*t.paint, row, y, span.x, span.len, span.coverage, mask, t.scratch);
    }
}

int32_t toPixel(double v) {
    return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

bool contains(const DeviceBox& outer, const DeviceBox& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

// The pixels a clip rectangle holds whole.
DeviceBox wholePixels(const RectClip& c) {
    return DeviceBox{toPixel(std::ceil(c.x0)), toPixel(std::ceil(c.y0)), toPixel(std::floor(c.x1)),
                     toPixel(std::floor(c.y1))};
}

// The pixels that `outline` covers whole when it is one axis-aligned rectangle: a single contour
// through its box's corners only, along axis-aligned edges, enclosing the box's whole area once.
// Empty for any other outline.
DeviceBox coveredRect(const FT_Outline& outline) {
    if (outline.n_contours != 1 || outline.n_points < 4) {
        return DeviceBox{};
    }
    FT_Pos xMin = outline.points[0].x, xMax = xMin, yMin = outline.points[0].y, yMax = yMin;
    for (short i = 1; i < outline.n_points; ++i) {
        xMin = std::min(xMin, outline.points[i].x);
        xMax = std::max(xMax, outline.points[i].x);
        yMin = std::min(yMin, outline.points[i].y);
        yMax = std::max(yMax, outline.points[i].y);
    }
    int64_t twiceArea = 0;
    for (short i = 0; i < outline.n_points; ++i) {
        const FT_Vector& p = outline.points[i];
        const FT_Vector& q = outline.points[(i + 1) % outline.n_points];
        const bool corner = (p.x == xMin || p.x == xMax) && (p.y == yMin || p.y == yMax);
        if (!corner || (p.x != q.x && p.y != q.y)) {
            return DeviceBox{};
        }
        twiceArea += static_cast<int64_t>(p.x) * q.y - static_cast<int64_t>(q.x) * p.y;
    }
    if (std::llabs(twiceArea) != 2 * static_cast<int64_t>(xMax - xMin) * (yMax - yMin)) {
        return DeviceBox{};
    }
    // 26.6 fixed point: whole pixels inside the edges.
    return DeviceBox{static_cast<int32_t>((xMin + 63) >> 6), static_cast<int32_t>((yMin + 63) >> 6),
                     static_cast<int32_t>(xMax >> 6), static_cast<int32_t>(yMax >> 6)};
}

// True when what `draw` (prepared) paints is opaque wherever it covers a pixel whole: what lay
// below is replaced there.
bool replaces(const CoreDraw& draw) {
    const SpanPaint& paint = draw.paint;
    const bool opaque = paint.source == SpanSource::solid ? paint.color >> 24 == 255 : paint.opaque;
    return draw.core && draw.outline.status == OutlineRef::Status::ready &&
           ((paint.op == CAIRO_OPERATOR_OVER && opaque) ||
            (paint.op == CAIRO_OPERATOR_SOURCE && paint.source == SpanSource::solid));
}

// The pixels `draw` (prepared) replaces whole when it is one axis-aligned rectangle, or an empty box.
DeviceBox replacedPixels(const CoreDraw& draw, const DeviceBox& commandBox) {
    if (!replaces(draw) || draw.clipKind == CoreDraw::Clip::mask) {
        return DeviceBox{};
    }
    DeviceBox box = intersect(coveredRect(draw.outline.view(draw.workspace->arena)), commandBox);
    if (draw.clipKind == CoreDraw::Clip::rect) {
        box = intersect(box, wholePixels(draw.clip));
    }
    return box;
}

// True when segment a-b meets the closed rectangle [x0, x1] x [y0, y1].
bool meets(const FT_Vector& a, const FT_Vector& b, FT_Pos x0, FT_Pos y0, FT_Pos x1, FT_Pos y1) {
    if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 ||
        std::min(a.y, b.y) > y1) {
        return false;
    }
    // The boxes overlap: the segment misses the rectangle only if all four corners lie strictly on
    // one side of its line.
    const auto side = [&](FT_Pos x, FT_Pos y) {
        const int64_t cross =
            static_cast<int64_t>(b.x - a.x) * (y - a.y) - static_cast<int64_t>(b.y - a.y) * (x - a.x);
        return (cross > 0) - (cross < 0);
    };
    const int s = side(x0, y0);
    return s == 0 || side(x1, y0) != s || side(x0, y1) != s || side(x1, y1) != s;
}

} // namespace

bool strokeHidesEdges(const DrawCommand& fill, const CoreDraw& prepared, const DrawCommand& stroke) {
    // A clip's partly covered pixels let the fill show through the stroke there.
    if (prepared.clipKind == CoreDraw::Clip::mask ||
        (prepared.clipKind == CoreDraw::Clip::rect && !contains(wholePixels(prepared.clip), fill.box))) {
        return false;
    }
    const cairo_matrix_t& m = fill.matrix;
    const cairo_matrix_t& n = stroke.matrix;
    if (fill.path == nullptr || fill.paint.stroke || stroke.path != fill.path || !stroke.paint.stroke ||
        fill.clip != stroke.clip || m.xx != n.xx || m.yx != n.yx || m.xy != n.xy || m.yy != n.yy ||
        m.x0 != n.x0 || m.y0 != n.y0 || fill.paint.op != CAIRO_OPERATOR_OVER ||
        stroke.paint.op != CAIRO_OPERATOR_OVER || stroke.paint.pattern != nullptr ||
        !(stroke.paint.alpha >= 1.0) || !fill.path->closed()) {
        return false;
    }
    // The stroke's narrowest device width counts: the transform's smaller singular value times the
    // thickness.
    const double largest = maxScale(m);
    const double smallest = largest > 0 ? std::fabs(m.xx * m.yy - m.xy * m.yx) / largest : 0.0;
    return stroke.paint.thickness * smallest >= edgeHidingStrokeWidth;
}

bool hidesWhole(const CoreDraw& draw, DeviceBox rect) {
    if (rect.empty() || !contains(draw.outline.box, rect) || draw.clipKind == CoreDraw::Clip::mask ||
        !replaces(draw)) {
        return false;
    }
    if (draw.clipKind == CoreDraw::Clip::rect && !contains(wholePixels(draw.clip), rect)) {
        return false;
    }
    // A cover is a shape or two (a road's tarmac); a layer of many pieces (its gravel) is not, and
    // would cost a walk over all its points for every band.
    constexpr uint32_t coverContours = 8;
    if (draw.outline.contourCount > coverContours) {
        return false;
    }
    // No edge meets the rectangle, so the winding is the same all over it: its centre's.
    const FT_Outline outline = draw.outline.view(draw.workspace->arena);
    const FT_Pos x0 = FT_Pos{rect.x0} * 64, y0 = FT_Pos{rect.y0} * 64, x1 = FT_Pos{rect.x1} * 64,
                 y1 = FT_Pos{rect.y1} * 64;
    const double cx = 0.5 * static_cast<double>(x0 + x1), cy = 0.5 * static_cast<double>(y0 + y1);
    int winding = 0;
    const bool clear = forEachEdge(outline, [&](const FT_Vector& a, const FT_Vector& b) {
        if (meets(a, b, x0, y0, x1, y1)) {
            return false;
        }
        const auto ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
        const auto by = static_cast<double>(b.y);
        if ((ay <= cy) != (by <= cy)) {
            const double x = ax + (cy - ay) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
            winding += x > cx ? (b.y > a.y ? 1 : -1) : 0;
        }
        return true;
    });
    if (!clear) {
        return false;
    }
    return draw.outline.evenOdd ? (winding & 1) != 0 : winding != 0;
}

bool rectClip(const std::vector<ClipEntry>& clips, int32_t index, RectClip& out) {
    bool first = true;
    for (int32_t i = index; i >= 0; i = clips[static_cast<size_t>(i)].parent) {
        RectClip r;
        if (clips[static_cast<size_t>(i)].path == nullptr || !rectOf(clips[static_cast<size_t>(i)], r)) {
            return false;
        }
        out = first ? r
                    : RectClip{std::max(out.x0, r.x0), std::max(out.y0, r.y0), std::min(out.x1, r.x1),
                               std::min(out.y1, r.y1)};
        first = false;
    }
    return true;
}

void prepareCoreDraw(const DrawCommand& command, const std::vector<ClipEntry>& clips, double tolerance,
                     int32_t width, int32_t height, GeometryWorkspace& workspace, CoreDraw& draw) {
    draw = CoreDraw{};
    draw.workspace = &workspace;
    if (command.path == nullptr) {
        return;
    }
    if (command.flatness > 0) {
        tolerance = std::min(tolerance, command.flatness);
    }
    if (command.clip >= 0) {
        draw.clipKind =
            rectClip(clips, command.clip, draw.clip) ? CoreDraw::Clip::rect : CoreDraw::Clip::mask;
    }
    const PaintSnapshot& paint = command.paint;
    if (!preparePaint(paint, command.matrix, workspace.tables, &draw.tableStart, draw.paint)) {
        return;
    }
    if (!paint.stroke) {
        const Bounds cull{-1, -1, width + 1.0, height + 1.0};
        if (flatten(*command.path, &command.matrix, tolerance, &cull, workspace.flat)) {
            draw.outline = appendOutline(workspace.flat, nullptr, paint.fillRule == CAIRO_FILL_RULE_EVEN_ODD,
                                         width, height, workspace.arena);
        }
    } else {
        // Stroked in the path's own space, so that the pen is round there, as Cairo's is.
        const double userTolerance = tolerance / maxScale(command.matrix);
        if (flatten(*command.path, nullptr, userTolerance, nullptr, workspace.flat)) {
            StrokeStyle style;
            style.width = paint.thickness;
            style.join = paint.join;
            style.cap = paint.cap;
            style.tolerance = userTolerance;
            style.device = &command.matrix;
            style.fillHidesInside = paint.fillHidesInside;
            stroke(workspace.flat, style, workspace.stroked);
            draw.outline =
                appendOutline(workspace.stroked, &command.matrix, false, width, height, workspace.arena);
        }
    }
    draw.core = draw.outline.status != OutlineRef::Status::tooLarge;
    draw.replaced = replacedPixels(draw, command.box);
}

namespace {

// Cuts `box` to the pixels rectangle `c` touches and gives `target` the clip's edges and weights.
// True when the box reaches into a partly covered column or row, whose spans must be scaled.
bool clipToRect(const RectClip& c, DeviceBox& box, SpanTarget& target) {
    box = intersect(box, DeviceBox{toPixel(std::floor(c.x0)), toPixel(std::floor(c.y0)),
                                   toPixel(std::ceil(c.x1)), toPixel(std::ceil(c.y1))});
    const DeviceBox inner = wholePixels(c);
    target.cy0 = c.y0;
    target.cy1 = c.y1;
    target.innerX0 = inner.x0;
    target.innerX1 = inner.x1;
    if (inner.x0 > inner.x1) { // both edges inside one column
        target.leftX = toPixel(std::floor(c.x0));
        target.leftWeight = c.x1 - c.x0;
        target.rightX = nowhere;
    } else {
        target.leftX = inner.x0 > c.x0 ? inner.x0 - 1 : nowhere;
        target.leftWeight = inner.x0 - c.x0;
        target.rightX = c.x1 > inner.x1 ? inner.x1 : nowhere;
        target.rightWeight = c.x1 - inner.x1;
    }
    return box.x0 < inner.x0 || box.y0 < inner.y0 || box.x1 > inner.x1 || box.y1 > inner.y1;
}

} // namespace

// A gradient that changes only across (a road's) is the same in every row: its colours are made once
// for the band into `rowPaint`, not for every row. False when `paint` is not such a gradient or
// the box too short for it to pay.
bool CoreRaster::paintRowOnce(const SpanPaint& paint, DeviceBox box, SpanPaint& rowPaint) {
    if (!paint.sameInEveryRow() || box.y1 - box.y0 < gradientRowsForCache) {
        return false;
    }
    const auto width = static_cast<size_t>(box.x1 - box.x0);
    if (_gradientRow.size() < width) {
        _gradientRow.resize(width);
    }
    rowPaint = paint;
    fetchGradient(rowPaint, box.y0, box.x0, static_cast<int32_t>(width), _gradientRow.data());
    rowPaint.rowColors = _gradientRow.data();
    rowPaint.rowX0 = box.x0;
    return true;
}

void CoreRaster::draw(const CoreDraw& draw, uint8_t* rows, int32_t stride, int32_t y0, int32_t y1,
                      DeviceBox box, const ClipMask* mask) {
    assert(draw.core);
    if (draw.outline.status != OutlineRef::Status::ready) {
        return;
    }
    box = intersect(box, draw.outline.box);
    box.y0 = std::max(box.y0, y0);
    box.y1 = std::min(box.y1, y1);
    SpanTarget target{};
    target.rows = rows;
    target.stride = stride;
    target.y0 = y0;
    target.paint = &draw.paint;
    bool clipped = false;
    if (draw.clipKind == CoreDraw::Clip::mask) {
        assert(mask != nullptr && mask->clip >= 0);
        box = intersect(box, mask->box);
        target.mask = mask;
    } else if (draw.clipKind == CoreDraw::Clip::rect) {
        clipped = clipToRect(draw.clip, box, target);
    }
    if (box.empty()) {
        return;
    }
    const size_t width = static_cast<size_t>(box.x1 - box.x0);
    if (_scratch.size() < width) {
        _scratch.resize(width);
    }
    target.scratch = _scratch.data();
    if (_bytes.size() < width) {
        _bytes.resize(width);
    }
    target.bytes = _bytes.data();
    SpanPaint rowPaint;
    if (paintRowOnce(draw.paint, box, rowPaint)) {
        target.paint = &rowPaint;
    }
    const bool solidOver = draw.paint.source == SpanSource::solid && draw.paint.op == CAIRO_OPERATOR_OVER;
    const RunSink sink = target.mask != nullptr ? &maskedRuns
                         : clipped              ? &clippedRuns
                         : solidOver            ? &solidRuns
                                                : &plainRuns;
    if (draw.aliased) {
        _scan.renderAliased(draw.outline.view(draw.workspace->arena), box, sink, &target);
    } else {
        _scan.render(draw.outline.view(draw.workspace->arena), box, sink, &target);
    }
}

void CoreRaster::releaseStorage() {
    _scan.releaseStorage();
    std::vector<uint32_t>().swap(_scratch);
    std::vector<uint8_t>().swap(_bytes);
    std::vector<uint32_t>().swap(_gradientRow);
}

bool CoreRaster::buildMask(const std::vector<ClipEntry>& clips, int32_t index, double tolerance,
                           int32_t width, int32_t y0, int32_t y1, GeometryWorkspace& workspace,
                           ClipMask& mask) {
    const ClipEntry& leaf = clips[static_cast<size_t>(index)];
    mask.clip = index;
    mask.box = leaf.box; // what survives the clip and its parents
    mask.box.y0 = std::max(mask.box.y0, y0);
    mask.box.y1 = std::min(mask.box.y1, y1);
    if (mask.box.empty()) {
        mask.box = DeviceBox{};
        return true;
    }
    const size_t size =
        static_cast<size_t>(mask.box.x1 - mask.box.x0) * static_cast<size_t>(mask.box.y1 - mask.box.y0);
    mask.coverage.assign(size, 0);
    bool first = true;
    const Bounds cull{mask.box.x0 - 1.0, mask.box.y0 - 1.0, mask.box.x1 + 1.0, mask.box.y1 + 1.0};
    for (int32_t i = index; i >= 0; i = clips[static_cast<size_t>(i)].parent) {
        const ClipEntry& clip = clips[static_cast<size_t>(i)];
        workspace.clear();
        if (clip.path == nullptr || !flatten(*clip.path, &clip.matrix, tolerance, &cull, workspace.flat)) {
            mask.clip = -1;
            return false;
        }
        const OutlineRef outline = appendOutline(workspace.flat, nullptr, false, width, y1, workspace.arena);
        if (outline.status == OutlineRef::Status::tooLarge) {
            mask.clip = -1;
            return false;
        }
        if (outline.status == OutlineRef::Status::empty) {
            std::fill(mask.coverage.begin(), mask.coverage.end(), 0);
            return true;
        }
        uint8_t* out = mask.coverage.data();
        if (!first) {
            mask.scratch.assign(size, 0);
            out = mask.scratch.data();
        }
        _scan.fill(outline.view(workspace.arena), mask.box, out,
                   static_cast<size_t>(mask.box.x1 - mask.box.x0));
        if (!first) {
            for (size_t k = 0; k < size; ++k) {
                mask.coverage[k] = static_cast<uint8_t>(div255(mask.coverage[k] * mask.scratch[k]));
            }
        }
        first = false;
    }
    return true;
}

} // namespace orvo::render
