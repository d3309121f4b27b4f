#include "render/raster/device_outline.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace orvo::render {

namespace {

// Coordinates within this many pixels of the origin are safe in 26.6 and in the rasteriser's
// internal arithmetic; beyond it, geometry is cut to `cutMargin` pixels around the target.
constexpr double safeReach = 100000;
constexpr double cutMargin = 1024;
constexpr uint32_t maxCount = std::numeric_limits<short>::max();

// One Sutherland-Hodgman pass: the part of `in` on the inner side of the line axis = limit
// (axis 0: x, 1: y; keep: +1 keeps greater values, -1 smaller). Cutting every contour of a fill
// this way leaves the winding number of every point on the inner side unchanged.
void cut(const std::vector<Vec2>& in, int axis, double limit, double keep, std::vector<Vec2>& out) {
    out.clear();
    const size_t n = in.size();
    const auto coord = [axis](const Vec2& p) { return axis == 0 ? p.x : p.y; };
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = in[i];
        const Vec2& b = in[(i + 1) % n];
        const double da = (coord(a) - limit) * keep, db = (coord(b) - limit) * keep;
        if (da >= 0) {
            out.push_back(a);
        }
        if ((da >= 0) != (db >= 0)) {
            // The crossing lies on the line exactly, and the other coordinate between a's and b's:
            // `a + (b - a) * t` at far coordinates rounds (or overflows) off the line by more than
            // the whole box, which the later passes, cutting the other axis, never bring back.
            const double t = da / (da - db);
            const double across = std::lerp(axis == 0 ? a.y : a.x, axis == 0 ? b.y : b.x, t);
            out.push_back(axis == 0 ? Vec2{limit, across} : Vec2{across, limit});
        }
    }
}

// 26.6 fixed point, rounded to nearest (coordinates are within safeReach here).
FT_Pos fixed(double v) {
    return static_cast<FT_Pos>(v * 64 + (v >= 0 ? 0.5 : -0.5));
}

void cutToBox(std::vector<Vec2>& points, const Bounds& box, std::vector<Vec2>& swap) {
    cut(points, 0, box.minX, 1, swap);
    cut(swap, 0, box.maxX, -1, points);
    cut(points, 1, box.minY, 1, swap);
    cut(swap, 1, box.maxY, -1, points);
}

} // namespace

FT_Vector* PointBlocks::extend(uint32_t& start, uint32_t count) {
    const uint32_t held = _blocks.empty() ? 0 : _used - (start & offsetMask);
    assert(_blocks.empty() || (start >> offsetBits == _block && (start & offsetMask) <= _used));
    if (_blocks.empty() || _used + count > _blocks[_block].capacity) {
        // To the start of the next block, with the points it has so far.
        const auto next = static_cast<uint32_t>(_blocks.empty() ? 0 : _block + 1);
        const size_t needed = size_t{held} + count;
        if (next == _blocks.size() || _blocks[next].capacity < needed) {
            const auto room = static_cast<uint32_t>(
                std::min<size_t>(std::max({needed, size_t{firstBlockPoints}, heldPoints()}), offsetMask));
            assert(next < (uint32_t{1} << (32 - offsetBits)) && needed <= room);
            Block block{std::make_unique_for_overwrite<FT_Vector[]>(room), room};
            if (next == _blocks.size()) {
                _blocks.push_back(std::move(block));
            } else {
                _blocks[next] = std::move(block);
            }
        }
        if (held > 0) {
            std::copy_n(at(start), held, _blocks[next].points.get());
        }
        _block = next;
        _used = held;
        start = next << offsetBits;
    }
    FT_Vector* out = _blocks[_block].points.get() + _used;
    _used += count;
    return out;
}

size_t PointBlocks::usedPoints() const {
    size_t points = _used;
    for (uint32_t b = 0; b < _block; ++b) {
        points += _blocks[b].capacity;
    }
    return points;
}

size_t PointBlocks::heldPoints() const {
    size_t points = 0;
    for (const Block& block : _blocks) {
        points += block.capacity;
    }
    return points;
}

FT_Outline OutlineRef::view(const OutlineArena& arena) const {
    // FreeType's outline type is not const-correct; rendering only reads it.
    OutlineArena& a = const_cast<OutlineArena&>(arena);
    FT_Outline outline{};
    outline.n_points = static_cast<short>(pointCount);
    outline.n_contours = static_cast<short>(contourCount);
    outline.points = a.points.at(pointStart);
    outline.contours = a.contourEnds.data() + contourStart;
    outline.tags = a.tags.data();
    outline.flags = evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    return outline;
}

OutlineRef appendOutline(const Polylines& polygons, const cairo_matrix_t* matrix, bool evenOdd, int32_t width,
                         int32_t height, OutlineArena& arena) {
    OutlineRef ref;
    ref.evenOdd = evenOdd;
    ref.pointStart = arena.points.position();
    ref.contourStart = static_cast<uint32_t>(arena.contourEnds.size());
    // As long as the longest outline so far: grown by doubling, where sizing it to each outline would
    // make every new longest one a new allocation.
    std::vector<Vec2>& device = arena.device;
    const size_t n = polygons.points.size();
    if (device.size() < n) {
        device.resize(n);
    }
    Bounds bounds;
    const cairo_matrix_t m = matrix != nullptr ? *matrix : cairo_matrix_t{1, 0, 0, 1, 0, 0};
    bool finite = true; // the bounds pass over a NaN
    for (size_t i = 0; i < n; ++i) {
        const Vec2 u = polygons.points[i];
        const Vec2 p{m.xx * u.x + m.xy * u.y + m.x0, m.yx * u.x + m.yy * u.y + m.y0};
        device[i] = p;
        bounds.add(p.x, p.y);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    }
    if (bounds.empty() || !finite) {
        return ref;
    }
    const bool far = bounds.minX < -safeReach || bounds.minY < -safeReach || bounds.maxX > safeReach ||
                     bounds.maxY > safeReach;
    const Bounds cutBox{-cutMargin, -cutMargin, width + cutMargin, height + cutMargin};
    Bounds drawn;
    uint32_t count = 0;
    for (const Polylines::Contour& c : polygons.contours) {
        const Vec2* first = device.data() + c.start;
        const Vec2* last = first + c.count;
        if (far) {
            arena.clipped.assign(first, last);
            cutToBox(arena.clipped, cutBox, arena.swap);
            first = arena.clipped.data();
            last = first + arena.clipped.size();
        }
        if (last - first < 3) {
            continue;
        }
        const auto added = static_cast<uint32_t>(last - first);
        if (count + added > maxCount || ref.contourCount >= maxCount) {
            arena.points.truncate(ref.pointStart);
            arena.contourEnds.resize(ref.contourStart);
            ref.status = OutlineRef::Status::tooLarge;
            return ref;
        }
        FT_Vector* out = arena.points.extend(ref.pointStart, added);
        for (const Vec2* p = first; p != last; ++p, ++out) {
            *out = FT_Vector{fixed(p->x), fixed(p->y)};
        }
        if (far) {
            for (const Vec2* p = first; p != last; ++p) {
                drawn.add(p->x, p->y);
            }
        }
        count += added;
        arena.contourEnds.push_back(static_cast<short>(count - 1));
        ++ref.contourCount;
    }
    ref.pointCount = count;
    if (!far) {
        drawn = bounds;
    }
    if (count == 0) {
        return ref;
    }
    if (arena.tags.size() < count) {
        arena.tags.resize(count, FT_CURVE_TAG_ON);
    }
    const auto clampTo = [](double v, int32_t limit) {
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    ref.box = DeviceBox{clampTo(std::floor(drawn.minX), width), clampTo(std::floor(drawn.minY), height),
                        clampTo(std::ceil(drawn.maxX), width), clampTo(std::ceil(drawn.maxY), height)};
    ref.status = ref.box.empty() ? OutlineRef::Status::empty : OutlineRef::Status::ready;
    return ref;
}

} // namespace orvo::render
