/*
 * Builds an outline as one flat array of Cairo path elements, a header followed by its points,
 * which view() lends to Cairo as it is. The drawing calls write through header() and point(), so
 * the command count and the bounds follow the data without a second pass. The current point, the
 * sub-path's start and the two open flags are tracked alongside, for raising quadratics and for
 * telling whether the outline is closed.
 */
#include "render/record/path_geometry.hpp"

#include <cassert>
#include <cmath>

namespace orvo::render {

// The vector keeps its capacity, so an outline refilled to a similar size need not allocate.
void PathGeometry::clear() {
    _data.clear();
    _bounds = Bounds{};
    _commands = 0;
    _hasCurrent = false;
    _open = _leftOpen = false;
    _currentX = _currentY = _startX = _startY = 0;
}

void PathGeometry::header(cairo_path_data_type_t type, int length) {
    cairo_path_data_t data;
    data.header.type = type;
    data.header.length = length;
    _data.push_back(data);
    ++_commands;
}

void PathGeometry::point(double x, double y) {
    cairo_path_data_t data;
    data.point.x = x;
    data.point.y = y;
    _data.push_back(data);
    _bounds.add(x, y);
}

void PathGeometry::moveTo(double x, double y) {
    header(CAIRO_PATH_MOVE_TO, 2);
    point(x, y);
    // Once set, this stays set until clear(): closing a later sub-path cannot close an earlier
    // one.
    _leftOpen = _leftOpen || _open;
    _open = false;
    _hasCurrent = true;
    _currentX = _startX = x;
    _currentY = _startY = y;
}

void PathGeometry::lineTo(double x, double y) {
    if (!_hasCurrent) {
        moveTo(x, y);
        return;
    }
    header(CAIRO_PATH_LINE_TO, 2);
    point(x, y);
    _open = true;
    _currentX = x;
    _currentY = y;
}

void PathGeometry::quadTo(double cx, double cy, double x, double y) {
    if (!_hasCurrent) {
        moveTo(cx, cy);
    }
    // Read only after the possible moveTo above, which sets the current point.
    const double x0 = _currentX, y0 = _currentY;
    // Each cubic control point lies two thirds of the way from an end point to the quadratic's
    // control: from (0,0) by (3,3) to (6,0) gives (2,2) and (4,2).
    cubicTo(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
            y + 2.0 / 3.0 * (cy - y), x, y);
}

void PathGeometry::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    if (!_hasCurrent) {
        moveTo(c1x, c1y);
    }
    header(CAIRO_PATH_CURVE_TO, 4);
    point(c1x, c1y);
    point(c2x, c2y);
    point(x, y);
    _open = true;
    _currentX = x;
    _currentY = y;
}

void PathGeometry::close() {
    if (!_hasCurrent) {
        return; // nothing to close; Cairo would ignore it too
    }
    header(CAIRO_PATH_CLOSE_PATH, 1);
    _open = false;
    // A segment added straight after a close continues from the sub-path's start, and opens the
    // outline again.
    _currentX = _startX;
    _currentY = _startY;
}

void PathGeometry::append(const PathGeometry& other, const cairo_matrix_t& matrix) {
    // Appending to itself would grow the array being walked, and the loop would chase its own end.
    assert(&other != this);
    _data.reserve(_data.size() + other._data.size());
    const auto map = [&matrix](const cairo_path_data_t& p, double* x, double* y) {
        *x = p.point.x;
        *y = p.point.y;
        cairo_matrix_transform_point(&matrix, x, y);
    };
    // The header's length counts itself and its points, so the step lands on the next header: 2
    // for a move or line, 4 for a curve, 1 for a close.
    for (size_t i = 0; i < other._data.size(); i += other._data[i].header.length) {
        const cairo_path_data_t* d = &other._data[i];
        double x[3], y[3];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            map(d[1], &x[0], &y[0]);
            moveTo(x[0], y[0]);
            break;
        case CAIRO_PATH_LINE_TO:
            map(d[1], &x[0], &y[0]);
            lineTo(x[0], y[0]);
            break;
        case CAIRO_PATH_CURVE_TO:
            for (int k = 0; k < 3; ++k) {
                map(d[1 + k], &x[k], &y[k]);
            }
            cubicTo(x[0], y[0], x[1], y[1], x[2], y[2]);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            close();
            break;
        }
    }
}

cairo_path_t PathGeometry::view() const {
    cairo_path_t path;
    path.status = CAIRO_STATUS_SUCCESS;
    // Cairo's path API is not const-correct; cairo_append_path only reads.
    path.data = const_cast<cairo_path_data_t*>(_data.data());
    path.num_data = static_cast<int>(_data.size());
    return path;
}

} // namespace orvo::render
