#pragma once

// An outline in Cairo's own path layout, so that drawing it is one cairo_append_path with no
// conversion. Quadratic segments are raised to cubics on the way in. The control-point hull is kept
// up to date, which bounds the outline (curves never leave the hull of their control points).

#include <cairo.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace orvo::render {

struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    bool empty() const { return !(minX <= maxX && minY <= maxY); }
    void add(double x, double y) {
        minX = x < minX ? x : minX;
        minY = y < minY ? y : minY;
        maxX = x > maxX ? x : maxX;
        maxY = y > maxY ? y : maxY;
    }
};

class PathGeometry {
public:
    void clear();
    void reserve(size_t dataCount) { _data.reserve(dataCount); }
    // Path elements (headers and points, as Cairo counts them) held.
    size_t dataCount() const { return _data.size(); }

    // A segment without a current point starts a new sub-path at its first point, as Cairo does.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double cx, double cy, double x, double y);
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void close();

    // Appends `other`'s outline with every point mapped through `matrix`.
    void append(const PathGeometry& other, const cairo_matrix_t& matrix);

    // Cairo's view of the outline; valid until the next change.
    cairo_path_t view() const;

    const Bounds& bounds() const { return _bounds; }
    // Move, line, curve and close commands, in the order given.
    size_t commandCount() const { return _commands; }
    bool empty() const { return _commands == 0; }
    // True when every sub-path with a segment ends in a close: a fill's edges are then exactly the
    // stroke's centre line (an open one's fill would add a closing edge the stroke leaves out).
    bool closed() const { return !_leftOpen && !_open; }
    // What the outline's storage holds, used or not.
    size_t capacityBytes() const { return _data.capacity() * sizeof(cairo_path_data_t); }

private:
    void header(cairo_path_data_type_t type, int length);
    void point(double x, double y);

    std::vector<cairo_path_data_t> _data;
    Bounds _bounds;
    size_t _commands = 0;
    bool _hasCurrent = false;
    bool _open = false;     // the current sub-path has a segment after its start or last close
    bool _leftOpen = false; // an earlier sub-path was left open
    double _currentX = 0, _currentY = 0;
    double _startX = 0, _startY = 0;
};

} // namespace orvo::render
