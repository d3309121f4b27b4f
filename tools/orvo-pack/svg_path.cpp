/*
 * Turns SVG path text into absolute move, line, cubic and close verbs with float points.
 * parseSvgPath() gives the text and a new PathData to a PathParser, whose parse() loop picks the
 * command letter and calls command() once per set of arguments. command() reads them through
 * number() and flag(), makes them absolute and draws through moveTo(), lineTo() and cubicTo(),
 * which all end in emit(). Position, subpath start, last control points and last command are
 * shared state, so commands must run in text order. The first error is kept, and it replaces the
 * path in the result.
 */
#include "svg_path.hpp"

#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace orvo::source {

using model::PathData;
using model::PathVerb;

namespace {

// Doubles keep relative sums and arc geometry precise until emit() rounds each point to float, so
// rounding does not build up along a long path.
struct Vec {
    double x = 0, y = 0;
};

Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s};
}

// One parser serves one parse() call: nothing resets its state, and verbs are appended to the
// PathData it was given. It holds a view and a pointer, so the caller's text and path must outlive
// it.
class PathParser {
public:
    PathParser(std::string_view data, PathData* out) : _data(data), _out(out) {}

    std::string parse();

private:
    void skipWhitespace();
    bool argumentSeparator();
    bool atNumber() const;
    bool number(double* value);
    bool flag(bool* value);
    bool fail(const std::string& message);
    bool command(char c);
    bool arc(bool relative);

    void emit(PathVerb verb, std::initializer_list<Vec> points);
    void moveTo(Vec p);
    void lineTo(Vec p);
    void cubicTo(Vec c1, Vec c2, Vec p);
    void startIfClosed();

    std::string_view _data;
    size_t _pos = 0;
    PathData* _out;
    std::string _error;
    // Both absolute. _current is where the next command draws from; _start is the last move's
    // target, to which Z returns.
    Vec _current, _start;
    Vec _lastCubic, _lastQuad;   // control points for S and T reflection
    char _previous = 0;          // previous command, upper case
    bool _closed = false;        // a close was the last verb emitted
    bool _afterArgument = false; // an argument was read since the last command letter
};

// Keeps the first message, so a later error cannot hide the cause, and adds the offset where
// reading stood. Returns false so that a reader can end with return fail(...).
bool PathParser::fail(const std::string& message) {
    if (_error.empty()) {
        _error = message + " at offset " + std::to_string(_pos);
    }
    return false;
}

void PathParser::skipWhitespace() {
    while (_pos < _data.size() && std::isspace(uint8_t(_data[_pos]))) {
        ++_pos;
    }
}

// Whitespace and at most one comma before an argument; the path grammar allows a comma only between
// two arguments, so not after a command letter, not twice, and not before a command or the end.
bool PathParser::argumentSeparator() {
    skipWhitespace();
    if (_pos >= _data.size() || _data[_pos] != ',') {
        return true;
    }
    const size_t comma = _pos;
    ++_pos;
    skipWhitespace();
    if (!_afterArgument || !atNumber()) {
        // A second comma is the misplaced one; otherwise the first is.
        _pos = _pos < _data.size() && _data[_pos] == ',' ? _pos : comma;
        return fail("a comma may only stand between two arguments");
    }
    return true;
}

bool PathParser::atNumber() const {
    if (_pos >= _data.size()) {
        return false;
    }
    char c = _data[_pos];
    return std::isdigit(uint8_t(c)) || c == '-' || c == '+' || c == '.';
}

// SVG number grammar: sign, digits, fraction, exponent; "1.5.5" is 1.5 then .5 and "1-2" is 1 then -2.
bool PathParser::number(double* value) {
    if (!argumentSeparator()) {
        return false;
    }
    if (!atNumber()) {
        return fail("expected a number");
    }
    size_t begin = _pos;
    size_t i = _pos;
    if (_data[i] == '+' || _data[i] == '-') {
        ++i;
    }
    // Counts digits on both sides of the point, so ".5" and "5." are read, while a lone "-" or "."
    // passes atNumber() but leaves zero and fails.
    size_t digits = 0;
    while (i < _data.size() && std::isdigit(uint8_t(_data[i]))) {
        ++i, ++digits;
    }
    if (i < _data.size() && _data[i] == '.') {
        ++i;
        while (i < _data.size() && std::isdigit(uint8_t(_data[i]))) {
            ++i, ++digits;
        }
    }
    if (digits == 0) {
        return fail("expected a number");
    }
    // An exponent is taken only if a digit follows. In "2em" the number ends after the 2, and the
    // e is left for parse(), which reports it as an unknown command.
    if (i < _data.size() && (_data[i] == 'e' || _data[i] == 'E')) {
        size_t j = i + 1;
        if (j < _data.size() && (_data[j] == '+' || _data[j] == '-')) {
            ++j;
        }
        if (j < _data.size() && std::isdigit(uint8_t(_data[j]))) {
            while (j < _data.size() && std::isdigit(uint8_t(_data[j]))) {
                ++j;
            }
            i = j;
        }
    }
    std::string text(_data.substr(begin, i - begin));
    *value = std::strtod(text.c_str(), nullptr);
    _pos = i;
    // The limit lies just below the largest float, about 3.4e38, so an accepted number stays
    // finite when stored. _pos goes back to the number's first character so that the message
    // points there.
    if (!std::isfinite(*value) || std::fabs(*value) > 3.0e38) {
        _pos = begin;
        return fail("number out of range");
    }
    _afterArgument = true;
    return true;
}

// Arc flags are single characters and need no separator: "a1 1 0 1110 10" is valid.
bool PathParser::flag(bool* value) {
    if (!argumentSeparator()) {
        return false;
    }
    if (_pos < _data.size() && (_data[_pos] == '0' || _data[_pos] == '1')) {
        *value = _data[_pos++] == '1';
        _afterArgument = true;
        return true;
    }
    return fail("expected a flag (0 or 1)");
}

// Every number is in range, but relative steps add up, and reflected and arc control points reach
// past the last point: a point beyond float is refused here (parse() reports it).
void PathParser::emit(PathVerb verb, std::initializer_list<Vec> points) {
    // Each verb owns a fixed number of points: one for move and line, three for cubic, none for
    // close. An overflow records the error without stopping the loop; parse() returns the message
    // at the end.
    _out->verbs.push_back(verb);
    for (Vec p : points) {
        const model::Point stored{float(p.x), float(p.y)};
        if (!std::isfinite(stored.x) || !std::isfinite(stored.y)) {
            fail("a point out of range");
        }
        _out->points.push_back(stored);
    }
    _closed = verb == PathVerb::close;
}

void PathParser::moveTo(Vec p) {
    emit(PathVerb::move, {p});
    _current = _start = p;
}

// A drawing command straight after Z starts a new subpath at the closed one's start.
void PathParser::startIfClosed() {
    // For "M1 1 H5 Z H9" this emits a move to 1,1 before the last line. That emit() clears
    // _closed, so it happens once per close.
    if (_closed) {
        emit(PathVerb::move, {_start});
    }
}

void PathParser::lineTo(Vec p) {
    startIfClosed();
    emit(PathVerb::line, {p});
    _current = p;
}

void PathParser::cubicTo(Vec c1, Vec c2, Vec p) {
    startIfClosed();
    emit(PathVerb::cubic, {c1, c2, p});
    _current = p;
}

bool PathParser::arc(bool relative) {
    double rx, ry, angle, x, y;
    bool large, sweep;
    if (!number(&rx) || !number(&ry) || !number(&angle) || !flag(&large) || !flag(&sweep) || !number(&x) ||
        !number(&y)) {
        return false;
    }
    Vec p0 = _current;
    Vec p1 = relative ? p0 + Vec{x, y} : Vec{x, y};
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (p0.x == p1.x && p0.y == p1.y) {
        return true; // an arc to the current point draws nothing
    }
    if (rx == 0 || ry == 0) {
        lineTo(p1);
        return true;
    }
    // Endpoint to centre parameterisation (SVG implementation notes, F.6.5 and F.6.6).
    double phi = angle * std::numbers::pi / 180;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    Vec d = (p0 - p1) * 0.5;
    double x1 = cosPhi * d.x + sinPhi * d.y;
    double y1 = -sinPhi * d.x + cosPhi * d.y;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, so both radii grow by the same factor.
    // With radii 1 and a chord from 0,0 to 10,0, x1 is -5, lambda is 25 and the radii become 5.
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Two centres fit the same ends and radii; equal flags take the one with the negative sign.
    // After scaling, num should be 0 but may round below it, hence the clamp before the root.
    double coef = std::sqrt(std::fmax(0.0, num / den)) * (large == sweep ? -1 : 1);
    double cx1 = coef * rx * y1 / ry;
    double cy1 = -coef * ry * x1 / rx;
    Vec mid = (p0 + p1) * 0.5;
    Vec center{cosPhi * cx1 - sinPhi * cy1 + mid.x, sinPhi * cx1 + cosPhi * cy1 + mid.y};
    auto angleOf = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double theta1 = angleOf(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double dtheta = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // Radii or a chord so small that their squares vanish in a double leave the parameterisation
    // undefined (0/0); such an arc is drawn as a line, as for zero radii.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(theta1) || !std::isfinite(dtheta)) {
        lineTo(p1);
        return true;
    }
    // atan2 gives an angle within half a turn; the sweep flag decides the direction. With sweep
    // set, -90 degrees becomes 270; with it clear, 90 becomes -270.
    if (!sweep && dtheta > 0) {
        dtheta -= 2 * std::numbers::pi;
    } else if (sweep && dtheta < 0) {
        dtheta += 2 * std::numbers::pi;
    }
    // A half turn gives two segments. The small subtraction keeps a quarter turn that rounds
    // slightly high from being split in two.
    int segments = int(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9));
    segments = segments < 1 ? 1 : segments;
    double delta = dtheta / segments;
    // Scales the tangents to the control handles that make a cubic follow the arc: about 0.5523
    // for a quarter turn.
    double k = 4.0 / 3.0 * std::tan(delta / 4);
    auto pointAt = [&](double t) {
        double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Vec{cosPhi * ex - sinPhi * ey + center.x, sinPhi * ex + cosPhi * ey + center.y};
    };
    auto tangentAt = [&](double t) {
        double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Vec{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        double t2 = t + delta;
        Vec a = pointAt(t);
        // The last segment ends on p1 itself and not on a computed point, so rounding leaves no
        // gap before the next command.
        Vec b = i + 1 == segments ? p1 : pointAt(t2);
        cubicTo(a + tangentAt(t) * k, b - tangentAt(t2) * k, b);
        t = t2;
    }
    _current = p1;
    return true;
}

bool PathParser::command(char c) {
    bool relative = std::islower(uint8_t(c)) != 0;
    char upper = char(std::toupper(uint8_t(c)));
    // Zero for an absolute command, so base plus the arguments is the target in both cases.
    Vec base = relative ? _current : Vec{};
    double a, b, c1x, c1y, c2x, c2y;
    switch (upper) {
    case 'M':
        if (!number(&a) || !number(&b)) {
            return false;
        }
        moveTo(base + Vec{a, b});
        return true;
    case 'L':
        if (!number(&a) || !number(&b)) {
            return false;
        }
        lineTo(base + Vec{a, b});
        return true;
    case 'H':
        if (!number(&a)) {
            return false;
        }
        lineTo({relative ? _current.x + a : a, _current.y});
        return true;
    case 'V':
        if (!number(&a)) {
            return false;
        }
        lineTo({_current.x, relative ? _current.y + a : a});
        return true;
    case 'C':
        if (!number(&c1x) || !number(&c1y) || !number(&c2x) || !number(&c2y) || !number(&a) || !number(&b)) {
            return false;
        }
        _lastCubic = base + Vec{c2x, c2y};
        cubicTo(base + Vec{c1x, c1y}, _lastCubic, base + Vec{a, b});
        return true;
    case 'S': {
        if (!number(&c2x) || !number(&c2y) || !number(&a) || !number(&b)) {
            return false;
        }
        // Mirrors the last control point through the current point: current 10,0 and control 8,4
        // give 12,-4. After a command other than C or S there is nothing to mirror. This must come
        // before _lastCubic is overwritten.
        Vec first = _previous == 'C' || _previous == 'S' ? _current * 2 - _lastCubic : _current;
        _lastCubic = base + Vec{c2x, c2y};
        cubicTo(first, _lastCubic, base + Vec{a, b});
        return true;
    }
    case 'Q':
    case 'T': {
        Vec q;
        if (upper == 'Q') {
            if (!number(&c1x) || !number(&c1y)) {
                return false;
            }
            q = base + Vec{c1x, c1y};
        } else {
            q = _previous == 'Q' || _previous == 'T' ? _current * 2 - _lastQuad : _current;
        }
        if (!number(&a) || !number(&b)) {
            return false;
        }
        Vec p = base + Vec{a, b};
        Vec p0 = _current;
        _lastQuad = q;
        // Raises the quadratic to a cubic: from 0,0 with control 3,3 to 6,0, the cubic's control
        // points are 2,2 and 4,2.
        cubicTo(p0 + (q - p0) * (2.0 / 3.0), p + (q - p) * (2.0 / 3.0), p);
        return true;
    }
    case 'A':
        return arc(relative);
    default:
        assert(false && "command letters are checked by parse()");
        return false;
    }
}

std::string PathParser::parse() {
    skipWhitespace();
    char current = 0;
    while (_pos < _data.size()) {
        char c = _data[_pos];
        if (std::isalpha(uint8_t(c))) {
            if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) == std::string_view::npos) {
                fail(std::string("unknown path command '") + c + "'");
                break;
            }
            if (_previous == 0 && c != 'M' && c != 'm') {
                fail("path data must start with M or m");
                break;
            }
            ++_pos;
            current = c;
            _afterArgument = false;
            if (c == 'Z' || c == 'z') {
                if (!_closed) {
                    emit(PathVerb::close, {});
                }
                _current = _start;
                _previous = 'Z';
                skipWhitespace();
                continue;
            }
            skipWhitespace();
        } else if (c == ',' && (current == 0 || current == 'Z' || current == 'z')) {
            fail("a comma may only stand between two arguments");
            break;
        } else if (current == 0 || current == 'Z' || current == 'z' || (c != ',' && !atNumber())) {
            fail(current == 0 ? "path data must start with M or m" : "unexpected character");
            break;
        }
        // A command's arguments may repeat; repeated moves are lines.
        if (!command(current)) {
            break;
        }
        // Set only after command(), which needs the command before it to decide whether S or T may
        // reflect.
        _previous = char(std::toupper(uint8_t(current)));
        // "M0 0 10 0" gives a move and then a line to 10,0. A lower-case m turns into l, so the
        // later pairs stay relative.
        if (current == 'M') {
            current = 'L';
        } else if (current == 'm') {
            current = 'l';
        }
        skipWhitespace();
    }
    return _error;
}

} // namespace

// An empty or blank string is accepted and gives a path without verbs. On an error the verbs
// collected so far are dropped with the local path.
wendo::Result<PathData> parseSvgPath(std::string_view data) {
    PathData path;
    PathParser parser(data, &path);
    if (std::string error = parser.parse(); !error.empty()) {
        return wendo::fail(std::move(error));
    }
    return path;
}

} // namespace orvo::source
