/*
 * Walks two models in step and describes the first field that differs, or gives an empty string
 * when none does. Helper functions for the model types pass pairs of fields to one shared Compare,
 * together with a path that grows on the way down. Once Compare holds a difference it ignores
 * later fields, so the order of the calls decides which one is reported. A field takes part only
 * if it is named here: one added to the model needs a line here too, or the tests will not notice
 * when it is lost.
 */
#include "model_compare.hpp"

#include <cstring>
#include <sstream>
#include <vector>

namespace orvo::testing {

using namespace orvo::model;

namespace {

// Collects the result of one comparison. It cannot be reset, so each comparison needs its own
// object.
class Compare {
public:
    // Empty while everything compared so far is equal, otherwise a line such as:
    // artboards[0].width: 10 vs 20
    std::string difference;

    bool done() const { return !difference.empty(); }

    // Records the first mismatch and does nothing after that. Callers need not check done()
    // themselves, though they still build their path strings.
    template <typename T>
    void value(const std::string& path, const T& a, const T& b) {
        if (done() || same(a, b)) {
            return;
        }
        std::ostringstream out;
        out << path << ": " << show(a) << " vs " << show(b);
        difference = out.str();
    }

    // Compares the sizes, then calls each for every pair of elements with a path such as
    // "nodes[2]".
    template <typename T, typename F>
    void list(const std::string& path, const std::vector<T>& a, const std::vector<T>& b, F each) {
        value(path + ".size", a.size(), b.size());
        // The done() test also keeps b[i] in range. With sizes 3 and 2, the size check has already
        // recorded "3 vs 2", so the loop never starts.
        for (size_t i = 0; i < a.size() && !done(); ++i) {
            each(path + "[" + std::to_string(i) + "]", a[i], b[i]);
        }
    }

private:
    // Compares bits, because a round trip has to keep them. With == a NaN would differ from
    // itself, and a change from 0 to -0 would go unseen. Being no template, this overload wins
    // over the general one for floats.
    static bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    template <typename T>
    static bool same(const T& a, const T& b) {
        return a == b;
    }
    // The return type depends on T, which works because if constexpr drops the branches not taken.
    // Scoped enumerations have no stream output, so they are shown as numbers, which also suits
    // values without a name.
    template <typename T>
    static auto show(const T& v) {
        if constexpr (std::is_enum_v<T>) {
            return int(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return "\"" + v + "\"";
        } else {
            return v;
        }
    }
};

void point(Compare& c, const std::string& p, const Point& a, const Point& b) {
    c.value(p + ".x", a.x, b.x);
    c.value(p + ".y", a.y, b.y);
}

// Compares all fields whatever the kind, so a stray gradient stop on a solid paint counts as a
// difference.
void paint(Compare& c, const std::string& p, const Paint& a, const Paint& b) {
    c.value(p + ".kind", a.kind, b.kind);
    c.value(p + ".color", a.color, b.color);
    point(c, p + ".start", a.start, b.start);
    point(c, p + ".end", a.end, b.end);
    c.list(p + ".stops", a.stops, b.stops,
           [&](const std::string& q, const GradientStop& x, const GradientStop& y) {
               c.value(q + ".position", x.position, y.position);
               c.value(q + ".color", x.color, y.color);
           });
    c.value(p + ".blendMode", a.blendMode, b.blendMode);
    c.value(p + ".opacity", a.opacity, b.opacity);
}

// Geometry, fills, strokes and text run are compared for every kind of node. The writer leaves out
// those that do not apply, so a group holding a geometry of its own would differ after a round
// trip.
void node(Compare& c, const std::string& p, const Node& a, const Node& b) {
    c.value(p + ".kind", a.kind, b.kind);
    c.value(p + ".name", a.name, b.name);
    c.value(p + ".parent", a.parent, b.parent);
    c.value(p + ".x", a.x, b.x);
    c.value(p + ".y", a.y, b.y);
    c.value(p + ".rotation", a.rotation, b.rotation);
    c.value(p + ".scaleX", a.scaleX, b.scaleX);
    c.value(p + ".scaleY", a.scaleY, b.scaleY);
    c.value(p + ".opacity", a.opacity, b.opacity);
    c.value(p + ".visible", a.visible, b.visible);
    const Geometry& g = a.geometry;
    const Geometry& h = b.geometry;
    std::string q = p + ".geometry";
    c.value(q + ".kind", g.kind, h.kind);
    // Verbs and points are separate lists, so a path can match in one and differ in the other.
    c.list(q + ".path.verbs", g.path.verbs, h.path.verbs,
           [&](const std::string& r, PathVerb x, PathVerb y) { c.value(r, x, y); });
    c.list(q + ".path.points", g.path.points, h.path.points,
           [&](const std::string& r, const Point& x, const Point& y) { point(c, r, x, y); });
    c.value(q + ".x", g.x, h.x);
    c.value(q + ".y", g.y, h.y);
    c.value(q + ".width", g.width, h.width);
    c.value(q + ".height", g.height, h.height);
    c.value(q + ".cornerRadius", g.cornerRadius, h.cornerRadius);
    c.value(q + ".sides", g.sides, h.sides);
    // The paint comes before the rule here, while the file has the rule first. This affects just
    // which difference is reported when both are present.
    c.list(p + ".fills", a.fills, b.fills, [&](const std::string& r, const Fill& x, const Fill& y) {
        paint(c, r + ".paint", x.paint, y.paint);
        c.value(r + ".rule", x.rule, y.rule);
    });
    c.list(p + ".strokes", a.strokes, b.strokes, [&](const std::string& r, const Stroke& x, const Stroke& y) {
        paint(c, r + ".paint", x.paint, y.paint);
        c.value(r + ".thickness", x.thickness, y.thickness);
        c.value(r + ".cap", x.cap, y.cap);
        c.value(r + ".join", x.join, y.join);
    });
    const TextRun& s = a.textRun;
    const TextRun& t = b.textRun;
    // From here on the prefix is that of the text run; the geometry comparisons have already
    // finished with the old one.
    q = p + ".textRun";
    c.value(q + ".text", s.text, t.text);
    c.value(q + ".fontFamily", s.fontFamily, t.fontFamily);
    c.value(q + ".weight", s.weight, t.weight);
    c.value(q + ".size", s.size, t.size);
    c.value(q + ".color", s.color, t.color);
    c.value(q + ".align", s.align, t.align);
    c.value(q + ".boxX", s.boxX, t.boxX);
    c.value(q + ".boxY", s.boxY, t.boxY);
    c.value(q + ".boxWidth", s.boxWidth, t.boxWidth);
    c.value(q + ".boxHeight", s.boxHeight, t.boxHeight);
    c.value(q + ".hasOutline", s.hasOutline, t.hasOutline);
    c.value(q + ".outlineColor", s.outlineColor, t.outlineColor);
    c.value(q + ".outlineThickness", s.outlineThickness, t.outlineThickness);
}

// Checks both value and color of each keyframe, although the file stores just one of them. The
// other must be at its default in both models, or a round trip shows up as a difference.
void animation(Compare& c, const std::string& p, const Animation& a, const Animation& b) {
    c.value(p + ".name", a.name, b.name);
    c.value(p + ".duration", a.duration, b.duration);
    c.value(p + ".loop", a.loop, b.loop);
    c.list(p + ".properties", a.properties, b.properties,
           [&](const std::string& q, const KeyedProperty& x, const KeyedProperty& y) {
               c.value(q + ".node", x.node, y.node);
               c.value(q + ".property", x.property, y.property);
               c.value(q + ".paintIndex", x.paintIndex, y.paintIndex);
               // Paths nest with the lists, for example
               // artboards[0].animations[1].properties[0].keyframes[2].time, so a failure points
               // to a single key.
               c.list(q + ".keyframes", x.keyframes, y.keyframes,
                      [&](const std::string& r, const Keyframe& k, const Keyframe& l) {
                          c.value(r + ".time", k.time, l.time);
                          c.value(r + ".value", k.value, l.value);
                          c.value(r + ".color", k.color, l.color);
                          c.value(r + ".interpolation", k.interpolation, l.interpolation);
                          c.value(r + ".x1", k.x1, l.x1);
                          c.value(r + ".y1", k.y1, l.y1);
                          c.value(r + ".x2", k.x2, l.x2);
                          c.value(r + ".y2", k.y2, l.y2);
                      });
           });
}

// Compares every field whatever the kind of state, as the writer also stores them all.
void state(Compare& c, const std::string& p, const State& a, const State& b) {
    c.value(p + ".kind", a.kind, b.kind);
    c.value(p + ".name", a.name, b.name);
    c.value(p + ".animation", a.animation, b.animation);
    c.value(p + ".speed", a.speed, b.speed);
    c.value(p + ".input", a.input, b.input);
    c.value(p + ".timeScale", a.timeScale, b.timeScale);
    c.list(p + ".blend", a.blend, b.blend,
           [&](const std::string& q, const BlendEntry& x, const BlendEntry& y) {
               c.value(q + ".value", x.value, y.value);
               c.value(q + ".animation", x.animation, y.animation);
           });
    c.list(p + ".transitions", a.transitions, b.transitions,
           [&](const std::string& q, const Transition& x, const Transition& y) {
               c.value(q + ".to", x.to, y.to);
               // Conditions are compared by position, so the same conditions in another order
               // count as different.
               c.list(q + ".conditions", x.conditions, y.conditions,
                      [&](const std::string& r, const Condition& k, const Condition& l) {
                          c.value(r + ".input", k.input, l.input);
                          c.value(r + ".op", k.op, l.op);
                          c.value(r + ".value", k.value, l.value);
                      });
               c.value(q + ".duration", x.duration, y.duration);
               c.value(q + ".exitTime", x.exitTime, y.exitTime);
           });
}

void machine(Compare& c, const std::string& p, const StateMachine& a, const StateMachine& b) {
    c.value(p + ".name", a.name, b.name);
    c.list(p + ".inputs", a.inputs, b.inputs, [&](const std::string& q, const Input& x, const Input& y) {
        c.value(q + ".name", x.name, y.name);
        c.value(q + ".kind", x.kind, y.kind);
        c.value(q + ".defaultValue", x.defaultValue, y.defaultValue);
    });
    c.list(p + ".layers", a.layers, b.layers, [&](const std::string& q, const Layer& x, const Layer& y) {
        c.value(q + ".name", x.name, y.name);
        // The file does not store entry and any. Comparing them checks that the reader finds the
        // right indices again from the kinds of the states.
        c.value(q + ".entry", x.entry, y.entry);
        c.value(q + ".any", x.any, y.any);
        c.list(q + ".states", x.states, y.states,
               [&](const std::string& r, const State& s, const State& t) { state(c, r, s, t); });
    });
}

} // namespace

// The artboards are all that is compared of a file. Their fields are visited in the order the
// writer uses, with the nodes before the animations and state machines, so a damaged node is
// reported ahead of anything that refers to it.
std::string firstDifference(const File& a, const File& b) {
    Compare c;
    c.list("artboards", a.artboards, b.artboards,
           [&](const std::string& p, const Artboard& x, const Artboard& y) {
               c.value(p + ".name", x.name, y.name);
               c.value(p + ".width", x.width, y.width);
               c.value(p + ".height", x.height, y.height);
               c.value(p + ".originX", x.originX, y.originX);
               c.value(p + ".originY", x.originY, y.originY);
               c.value(p + ".clip", x.clip, y.clip);
               c.list(p + ".nodes", x.nodes, y.nodes,
                      [&](const std::string& q, const Node& s, const Node& t) { node(c, q, s, t); });
               c.list(p + ".animations", x.animations, y.animations,
                      [&](const std::string& q, const Animation& s, const Animation& t) {
                          animation(c, q, s, t);
                      });
               c.list(p + ".stateMachines", x.stateMachines, y.stateMachines,
                      [&](const std::string& q, const StateMachine& s, const StateMachine& t) {
                          machine(c, q, s, t);
                      });
           });
    return c.difference;
}

} // namespace orvo::testing
