/*
 * Finds draws that are wholly covered by opaque draws above them, so that they can be skipped.
 * Each path gets a summary in its own space, computed once and cached: a polygon around its
 * outline and a few rectangles found inside it. The culler walks the display list from the topmost
 * draw down with a bitmap of one bit per device pixel. A draw is first tested against the bits set
 * by the draws above it, and only if it stays visible does it add the pixels it replaces itself.
 */
#include "render/raster/occlusion.hpp"

#include "render/raster/core_raster.hpp"
#include "render/raster/flatten.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace orvo::render {

namespace {

// Cells along each axis of the grid laid over a path's bounds.
constexpr int grid = 32;
// Outlines with more commands than this (a word's glyphs, a layer of gravel) hide little behind
// one rectangle and would cost a walk over all their points: they are no occluders.
constexpr size_t maxInteriorCommands = 512;

using Cells = std::array<std::array<bool, grid>, grid>;

// The polygon whose sides lie along hullSides directions, each as far out as the outline reaches
// that way (a chord's curve a tolerance further): it holds the whole outline.
void findHull(const Polylines& flat, double tolerance, PathGeometry::InteriorCache& out) {
    constexpr size_t sides = PathGeometry::InteriorCache::hullSides;
    std::array<double, sides> reach;
    std::array<Vec2, sides> normal;
    for (size_t k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * static_cast<double>(k) / sides;
        normal[k] = Vec2{std::cos(angle), std::sin(angle)};
        // Starts below any number, so the first point sets the reach even where it is negative.
        // The outline must have a point, or the corners would come out infinite.
        reach[k] = -std::numeric_limits<double>::infinity();
    }
    for (const Vec2& p : flat.points) {
        for (size_t k = 0; k < sides; ++k) {
            reach[k] = std::max(reach[k], p.x * normal[k].x + p.y * normal[k].y);
        }
    }
    for (size_t k = 0; k < sides; ++k) {
        // Neighbouring sides meet at a corner; a little more out covers rounding.
        const Vec2& a = normal[k];
        const Vec2& b = normal[(k + 1) % sides];
        const double ra = reach[k] + 2 * tolerance, rb = reach[(k + 1) % sides] + 2 * tolerance;
        const double det = a.x * b.y - a.y * b.x;
        // The point where a.p = ra and b.p = rb, by Cramer's rule: for a = (1,0), b = (0,1), ra =
        // 5 and rb = 3 it is (5,3).
        out.corners[2 * k] = (ra * b.y - rb * a.y) / det;
        out.corners[2 * k + 1] = (a.x * rb - b.x * ra) / det;
    }
    out.hull = true;
}

// Works in steps: flatten the outline, take its hull, mark the grid cells that edges cross, find
// which other cells are inside, then join runs of inside cells into rectangles. An early return
// leaves no hull and no rectangles, which callers read as nothing known about the shape.
void findInterior(const PathGeometry& path, PathGeometry::InteriorCache& out) {
    out.count = 0;
    out.hull = false;
    const Bounds& b = path.bounds();
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    if (path.commandCount() > maxInteriorCommands || b.empty() || !(w > 0 && h > 0) ||
        !std::isfinite(w + h)) {
        return;
    }
    // Chords may pass outside their curves by the tolerance: the rectangle keeps more than that
    // from every chord.
    const double tolerance = std::max(w, h) / 256.0;
    // Kept per thread so that its storage is reused from path to path.
    thread_local Polylines flat;
    // No matrix is applied, so the result stays in the path's own space and serves for any
    // transform it is later drawn with.
    if (!flatten(path, nullptr, tolerance, nullptr, flat) || flat.points.empty()) {
        return;
    }
    findHull(flat, tolerance, out);
    const double cw = w / grid, ch = h / grid;
    // The cells whose open interiors meet [lo, hi] along one axis: an edge along a cell's side
    // crosses neither cell. Rounding can miss a cell by far less than the margin kept below.
    constexpr double slack = 1e-6;
    const auto first = [](double lo) {
        return std::clamp(static_cast<int>(std::floor(lo + slack)), 0, grid);
    };
    const auto last = [](double hi) {
        return std::clamp(static_cast<int>(std::ceil(hi - slack)) - 1, -1, grid - 1);
    };
    Cells crossed{};
    // Each contour with its closing edge, as a fill sees it.
    const auto forEachEdge = [](auto&& visit) {
        for (const Polylines::Contour& contour : flat.contours) {
            for (uint32_t i = 0; i < contour.count; ++i) {
                visit(flat.points[contour.start + i], flat.points[contour.start + (i + 1) % contour.count]);
            }
        }
    };
    forEachEdge([&](const Vec2& p, const Vec2& q) {
        // Pieces no longer than a cell each way: their boxes cover the cells the edge crosses.
        const int pieces =
            1 + static_cast<int>(std::max(std::fabs(q.x - p.x) / cw, std::fabs(q.y - p.y) / ch));
        // An edge 2.5 cells wide and 1 high is cut into 3 pieces. Taken whole, the box of a long
        // diagonal would mark cells far from the edge.
        for (int k = 0; k < pieces; ++k) {
            const double t0 = static_cast<double>(k) / pieces, t1 = static_cast<double>(k + 1) / pieces;
            const double x0 = p.x + (q.x - p.x) * t0, x1 = p.x + (q.x - p.x) * t1;
            const double y0 = p.y + (q.y - p.y) * t0, y1 = p.y + (q.y - p.y) * t1;
            const int c0 = first((std::min(x0, x1) - b.minX) / cw),
                      c1 = last((std::max(x0, x1) - b.minX) / cw);
            const int r0 = first((std::min(y0, y1) - b.minY) / ch),
                      r1 = last((std::max(y0, y1) - b.minY) / ch);
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    crossed[r][c] = true;
                }
            }
        }
    });
    Cells inside{};
    thread_local std::vector<double> crossings;
    for (int r = 0; r < grid; ++r) {
        const double y = b.minY + (r + 0.5) * ch;
        crossings.clear();
        forEachEdge([&](const Vec2& p, const Vec2& q) {
            // A vertex exactly on the scan line counts as belonging to one side, so an outline
            // passing through it is counted once and not twice. Horizontal edges never pass the
            // test, which keeps the division from being by zero.
            if ((p.y <= y) != (q.y <= y)) {
                crossings.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
            }
        });
        std::sort(crossings.begin(), crossings.end());
        // The crossings are sorted and the cell centres move right, so one counter sweeps the row.
        // No edge enters an uncrossed cell, so its centre speaks for the whole cell.
        size_t passed = 0;
        for (int c = 0; c < grid; ++c) {
            const double x = b.minX + (c + 0.5) * cw;
            while (passed < crossings.size() && crossings[passed] < x) {
                ++passed;
            }
            // An odd count of crossings to the left: inside under either rule.
            inside[r][c] = !crossed[r][c] && (passed & 1) != 0;
        }
    }
    // Each row's longest run; rows whose runs are mostly the same share one rectangle.
    const double margin = 2 * tolerance;
    // The ends c1 and r1 are exclusive. For a path 256 wide and no higher, starting at x = 0,
    // cells are 8 wide and the margin is 2, so columns 4 to 28 span x = 34 to 222. Once the boxes
    // are full, later ones are dropped.
    const auto emit = [&](int c0, int r0, int c1, int r1) {
        Bounds box;
        box.add(b.minX + c0 * cw + margin, b.minY + r0 * ch + margin);
        box.add(b.minX + c1 * cw - margin, b.minY + r1 * ch - margin);
        if (box.maxX - box.minX > 0 && box.maxY - box.minY > 0 && out.count < out.boxes.size()) {
            out.boxes[out.count++] = box;
        }
    };
    int open0 = 0, open1 = 0, openRow = 0;
    // The extra round at r == grid has an empty run, which matches nothing and so emits the
    // rectangle still open.
    for (int r = 0; r <= grid; ++r) {
        int best0 = 0, best1 = 0;
        for (int c = 0; r < grid && c < grid;) {
            int end = c;
            while (end < grid && inside[r][end]) {
                ++end;
            }
            if (end - c > best1 - best0) {
                best0 = c;
                best1 = end;
            }
            // The cell at end is known not to be inside, so the search goes on behind it.
            c = end + 1;
        }
        const int shared0 = std::max(open0, best0), shared1 = std::min(open1, best1);
        const int shared = shared1 - shared0;
        // The shared part must be at least three quarters of both runs. An open run 4 to 24 and a
        // row's 6 to 26 share 18 of 20 cells, and the rectangle goes on as 6 to 24. Narrowing it
        // to the shared part keeps it within the runs of all its rows.
        if (open1 > open0 && 4 * shared >= 3 * (open1 - open0) && 4 * shared >= 3 * (best1 - best0)) {
            open0 = shared0;
            open1 = shared1;
            continue;
        }
        if (open1 > open0) {
            emit(open0, openRow, open1, r);
        }
        open0 = best0;
        open1 = best1;
        openRow = r;
    }
}

int32_t pixel(double v) {
    // Clamped before the cast, as converting a double outside the integer's range is undefined.
    // The limit also lets the difference of two such values fit in 32 bits. The value must not be
    // NaN, which passes through the clamp.
    return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

// The solid or gradient paint replaces what lies below wherever it covers a pixel whole.
bool opaquePaint(const PaintSnapshot& paint) {
    // A stroke paints along the outline and not the interior that the rectangles describe.
    if (paint.stroke) {
        return false;
    }
    if (paint.pattern == nullptr) {
        return (paint.op == CAIRO_OPERATOR_OVER || paint.op == CAIRO_OPERATOR_SOURCE) && paint.alpha >= 1.0;
    }
    int stops = 0;
    // Without padding, a gradient can leave pixels beyond its ends unpainted. Patterns that are
    // not gradients have no colour stops, so the count fails and they are refused here.
    if (paint.op != CAIRO_OPERATOR_OVER || cairo_pattern_get_extend(paint.pattern) != CAIRO_EXTEND_PAD ||
        cairo_pattern_get_color_stop_count(paint.pattern, &stops) != CAIRO_STATUS_SUCCESS || stops < 1) {
        return false;
    }
    for (int i = 0; i < stops; ++i) {
        double offset = 0, r = 0, g = 0, b = 0, a = 0;
        cairo_pattern_get_color_stop_rgba(paint.pattern, i, &offset, &r, &g, &b, &a);
        // Written as a negation so that a NaN alpha is refused as well.
        if (!(a >= 1.0)) {
            return false;
        }
    }
    return true;
}

} // namespace

const PathGeometry::InteriorCache& interiorOf(const PathGeometry& path) {
    PathGeometry::InteriorCache& cache = path.interiorCache();
    if (!cache.known) {
        findInterior(path, cache);
        // Set even when nothing was found, so that a path turned down once is not examined again
        // for each draw.
        cache.known = true;
    }
    return cache;
}

// Turns a rectangle in path space into a box of whole device pixels inside its image under the
// matrix. The image may be rotated or skewed, so the box is generally smaller than it. An empty
// box comes back when the matrix flattens the rectangle or the numbers are not finite.
DeviceBox deviceInterior(const Bounds& inner, const cairo_matrix_t& m) {
    if (inner.empty()) {
        return DeviceBox{};
    }
    const double hw = 0.5 * (inner.maxX - inner.minX), hh = 0.5 * (inner.maxY - inner.minY);
    double cx = 0.5 * (inner.minX + inner.maxX), cy = 0.5 * (inner.minY + inner.maxY);
    cairo_matrix_transform_point(&m, &cx, &cy);
    // The parallelogram's half sides u and v; N maps a device offset to its coordinates along them.
    const double ux = m.xx * hw, uy = m.yx * hw, vx = m.xy * hh, vy = m.yy * hh;
    const double det = ux * vy - vx * uy;
    // The negated comparison catches NaN as well as zero, before the division by det.
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
        return DeviceBox{};
    }
    const double n11 = vy / det, n12 = -vx / det, n21 = -uy / det, n22 = ux / det;
    // A box of the parallelogram's proportions, as large as fits: its corners' coordinates along u
    // and v stay within 1.
    const double alpha = std::fabs(ux) + std::fabs(vx), beta = std::fabs(uy) + std::fabs(vy);
    // An unrotated rectangle gives k = 1 and is kept whole. A square of half side 10 turned by 45
    // degrees has alpha = beta = 14.14 and k = 0.5, so the box has half sides of 7.07, the largest
    // upright square that fits.
    const double k = 1.0 / std::max(std::fabs(n11) * alpha + std::fabs(n12) * beta,
                                    std::fabs(n21) * alpha + std::fabs(n22) * beta);
    const double a = k * alpha, b = k * beta;
    if (!std::isfinite(cx + cy + a + b)) {
        return DeviceBox{};
    }
    // Rounded inwards, so that partly covered pixels are left out: 2.3 to 7.8 becomes 3 to 7, the
    // pixels 3, 4, 5 and 6.
    return DeviceBox{pixel(std::ceil(cx - a)), pixel(std::ceil(cy - b)), pixel(std::floor(cx + a)),
                     pixel(std::floor(cy + b))};
}

// Sets hidden[i] to 1 for each draw that need not be drawn and returns how many there are.
size_t OcclusionCuller::cull(const DisplayList& list, int32_t width, int32_t height,
                             std::vector<uint8_t>& hidden) {
    assert(width > 0 && height > 0);
    const std::vector<DrawCommand>& draws = list.draws();
    hidden.assign(draws.size(), 0);
    // Rounded up to whole words: a width of 100 takes 2 words per row.
    _words = (width + 63) / 64;
    _bits.assign(static_cast<size_t>(_words) * static_cast<size_t>(height), 0);
    // Per clip of this list: 0 is not looked at yet, 1 a rectangle, 2 anything else. Clip indices
    // mean nothing in another list, so the kinds are reset on each call.
    _clipKinds.assign(list.clips().size(), 0);
    _clipBoxes.resize(list.clips().size());
    size_t count = 0;
    bool anyMarked = false;
    for (size_t i = draws.size(); i-- > 0;) {
        const DrawCommand& command = draws[i];
        // Tested before the draw marks anything, or it could hide itself. Until something is
        // marked the test is skipped, which saves working out the draw's box. A hidden draw marks
        // nothing, as the pixels it would replace are marked already.
        if (anyMarked && allMarked(drawnBox(command))) {
            hidden[i] = 1;
            ++count;
            continue;
        }
        anyMarked = markReplaced(list, command) || anyMarked;
    }
    return count;
}

// Gives a box that holds what the command paints, tighter than its own box where a hull is known.
// An affine map keeps the outline inside the mapped hull, so the bounds of the mapped corners are
// enough.
DeviceBox OcclusionCuller::drawnBox(const DrawCommand& command) {
    if (command.path == nullptr) {
        return command.box;
    }
    const PathGeometry::InteriorCache& shape = interiorOf(*command.path);
    if (!shape.hull) {
        return command.box;
    }
    Bounds device;
    for (size_t k = 0; k < shape.corners.size(); k += 2) {
        double x = shape.corners[k], y = shape.corners[k + 1];
        cairo_matrix_transform_point(&command.matrix, &x, &y);
        device.add(x, y);
    }
    // As the renderer's box: a pixel of anti-aliasing, and a stroke's reach.
    const double margin = 1.0 + strokeMargin(command.paint, command.matrix);
    // Checked before the conversion to pixels, which needs real numbers.
    if (device.empty() || !std::isfinite(device.minX + device.minY + device.maxX + device.maxY)) {
        return command.box;
    }
    const DeviceBox tight{pixel(std::floor(device.minX - margin)), pixel(std::floor(device.minY - margin)),
                          pixel(std::ceil(device.maxX + margin)), pixel(std::ceil(device.maxY + margin))};
    // The command's own box still limits the result, so the tighter one can only shrink it. If
    // nothing is left, the command's box is used, as the bitmap test needs a box with pixels in
    // it.
    const DeviceBox box = intersect(command.box, tight);
    return box.empty() ? command.box : box;
}

// Sets the bits of the pixels this command replaces completely, and returns whether there were
// any. Failing to recognise an occluder only means that fewer draws are hidden.
bool OcclusionCuller::markReplaced(const DisplayList& list, const DrawCommand& command) {
    if (command.path == nullptr || !opaquePaint(command.paint)) {
        return false;
    }
    DeviceBox box = command.box;
    if (command.clip >= 0) {
        const auto clip = static_cast<size_t>(command.clip);
        // Commands may share a clip, so its shape is worked out at first use and kept for the rest
        // of the call.
        if (_clipKinds[clip] == 0) {
            RectClip rect;
            const bool isRect = rectClip(list.clips(), command.clip, rect);
            _clipKinds[clip] = isRect ? 1 : 2;
            // Rounded inwards: a pixel the clip cuts through still shows part of what lies below.
            _clipBoxes[clip] = isRect ? DeviceBox{pixel(std::ceil(rect.x0)), pixel(std::ceil(rect.y0)),
                                                  pixel(std::floor(rect.x1)), pixel(std::floor(rect.y1))}
                                      : DeviceBox{};
        }
        if (_clipKinds[clip] != 1) {
            return false;
        }
        box = intersect(box, _clipBoxes[clip]);
    }
    if (box.empty()) {
        return false;
    }
    const PathGeometry::InteriorCache& interior = interiorOf(*command.path);
    bool marked = false;
    for (uint8_t i = 0; i < interior.count; ++i) {
        // Cut to the command's box and clip before marking, since mark writes to the bitmap
        // without checking bounds.
        const DeviceBox covered = intersect(box, deviceInterior(interior.boxes[i], command.matrix));
        if (!covered.empty()) {
            mark(covered);
            marked = true;
        }
    }
    return marked;
}

// The box is half open and must be non-empty and within the target, as rows and words are indexed
// unchecked.
bool OcclusionCuller::allMarked(const DeviceBox& box) const {
    const int32_t w0 = box.x0 / 64, w1 = (box.x1 - 1) / 64;
    // For x0 = 70 and x1 = 130 the words are 1 and 2: the first mask keeps bits 6 and up of word
    // 1, the last one bits 0 and 1 of word 2.
    const uint64_t first = ~uint64_t{0} << (box.x0 % 64);
    const uint64_t last = ~uint64_t{0} >> (63 - (box.x1 - 1) % 64);
    for (int32_t y = box.y0; y < box.y1; ++y) {
        const uint64_t* row = _bits.data() + static_cast<size_t>(y) * static_cast<size_t>(_words);
        for (int32_t w = w0; w <= w1; ++w) {
            // When the box lies within one word both masks apply: x from 3 to 5 leaves bits 3 and
            // 4.
            const uint64_t want = (w == w0 ? first : ~uint64_t{0}) & (w == w1 ? last : ~uint64_t{0});
            if ((row[w] & want) != want) {
                return false;
            }
        }
    }
    return true;
}

// Uses the same bit layout and masks as allMarked, and the two must change together. It only ever
// sets bits, so overlapping boxes do no harm.
void OcclusionCuller::mark(const DeviceBox& box) {
    const int32_t w0 = box.x0 / 64, w1 = (box.x1 - 1) / 64;
    const uint64_t first = ~uint64_t{0} << (box.x0 % 64);
    const uint64_t last = ~uint64_t{0} >> (63 - (box.x1 - 1) % 64);
    for (int32_t y = box.y0; y < box.y1; ++y) {
        uint64_t* row = _bits.data() + static_cast<size_t>(y) * static_cast<size_t>(_words);
        for (int32_t w = w0; w <= w1; ++w) {
            row[w] |= (w == w0 ? first : ~uint64_t{0}) & (w == w1 ? last : ~uint64_t{0});
        }
    }
}

} // namespace orvo::render
