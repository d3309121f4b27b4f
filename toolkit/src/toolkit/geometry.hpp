#pragma once

#include <cmath>
#include <limits>

namespace toolkit {

// Positions and sizes in logical pixels unless a name says otherwise.
struct Offset {
    double dx = 0.0;
    double dy = 0.0;

    friend Offset operator+(Offset a, Offset b) { return {a.dx + b.dx, a.dy + b.dy}; }
    friend Offset operator-(Offset a, Offset b) { return {a.dx - b.dx, a.dy - b.dy}; }
    friend Offset operator*(Offset a, double s) { return {a.dx * s, a.dy * s}; }
    friend bool operator==(Offset a, Offset b) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;

    bool contains(Offset p) const { return p.dx >= 0.0 && p.dy >= 0.0 && p.dx < width && p.dy < height; }
    friend bool operator==(Size a, Size b) = default;
};

struct Rect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    static Rect fromOffsetSize(Offset o, Size s) { return {o.dx, o.dy, s.width, s.height}; }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

// The sizes a parent allows a child box. Maxima may be infinite; minima are always finite.
struct BoxConstraints {
    double minWidth = 0.0;
    double maxWidth = std::numeric_limits<double>::infinity();
    double minHeight = 0.0;
    double maxHeight = std::numeric_limits<double>::infinity();

    static BoxConstraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
    static BoxConstraints loose(Size s) { return {0.0, s.width, 0.0, s.height}; }

    bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
    bool isNormalized() const {
        return minWidth >= 0.0 && minWidth <= maxWidth && minHeight >= 0.0 && minHeight <= maxHeight &&
               std::isfinite(minWidth) && std::isfinite(minHeight);
    }
    // The largest allowed size; an unbounded axis falls back to its minimum, so the result is finite.
    Size biggest() const {
        return {std::isfinite(maxWidth) ? maxWidth : minWidth,
                std::isfinite(maxHeight) ? maxHeight : minHeight};
    }
    Size smallest() const { return {minWidth, minHeight}; }
    Size constrain(Size s) const {
        return {std::fmin(std::fmax(s.width, minWidth), maxWidth),
                std::fmin(std::fmax(s.height, minHeight), maxHeight)};
    }
    friend bool operator==(const BoxConstraints& a, const BoxConstraints& b) = default;
};

} // namespace toolkit
