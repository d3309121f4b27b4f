/*
 * Writes an indented text summary of a model file to a stream, artboard by artboard: size and
 * bounds, the node tree, component names, text runs, animations and state machines. Small helpers
 * turn numbers, colours, paints and conditions into text, and many values at their usual setting
 * are left out to keep lines short. The parts of the model refer to each other by index, and those
 * indices are followed without a range check, so the file must have been validated first.
 */
#include "inspect_print.hpp"

#include "format/model_validation.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace orvo::inspect {

using namespace orvo::model;

namespace {

// Six significant digits hide the noise of float storage: 0.1f prints as 0.1. Large values switch
// to exponents, so 1234567 prints as 1.23457e+06.
std::string num(float v) {
    v = v == 0 ? 0.0f : v; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

// The top byte is alpha and is shown only when the colour is not opaque: 0xFF336699 gives #336699,
// and 0x80336699 gives #80336699 with alpha in front.
std::string hex(Color c) {
    char buffer[16];
    if ((c >> 24) == 0xFF) {
        std::snprintf(buffer, sizeof buffer, "#%06X", unsigned(c & 0xFFFFFF));
    } else {
        std::snprintf(buffer, sizeof buffer, "#%08X", unsigned(c));
    }
    return buffer;
}

// Escapes line breaks, quotes and backslashes, so a name containing a line break stays on one
// output line and its end can be told. Other bytes, including those of UTF-8 text, pass unchanged.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The node's own kind decides first, since the geometry says something only about shapes. A
// geometry kind without a case of its own is reported as a path.
const char* kindName(const Node& node) {
    if (node.kind == NodeKind::group) {
        return "group";
    }
    if (node.kind == NodeKind::text) {
        return "text";
    }
    switch (node.geometry.kind) {
    case GeometryKind::rectangle:
        return "rect";
    case GeometryKind::ellipse:
        return "ellipse";
    case GeometryKind::polygon:
        return "polygon";
    default:
        return "path";
    }
}

// The switch has no default label, so a compiler can warn when a new mode lacks a name. The "?" is
// for values outside the enumeration.
const char* blendName(BlendMode mode) {
    switch (mode) {
    case BlendMode::srcOver:
        return "normal";
    case BlendMode::screen:
        return "screen";
    case BlendMode::overlay:
        return "overlay";
    case BlendMode::darken:
        return "darken";
    case BlendMode::lighten:
        return "lighten";
    case BlendMode::colorDodge:
        return "colorDodge";
    case BlendMode::colorBurn:
        return "colorBurn";
    case BlendMode::hardLight:
        return "hardLight";
    case BlendMode::softLight:
        return "softLight";
    case BlendMode::difference:
        return "difference";
    case BlendMode::exclusion:
        return "exclusion";
    case BlendMode::multiply:
        return "multiply";
    case BlendMode::hue:
        return "hue";
    case BlendMode::saturation:
        return "saturation";
    case BlendMode::color:
        return "color";
    case BlendMode::luminosity:
        return "luminosity";
    }
    return "?";
}

// A solid paint is its colour alone; a gradient lists its stops as position:colour, as in
// "linear(0:#FF0000 1:#0000FF) multiply opacity 0.5". Blend mode and opacity follow only when they
// differ from normal and 1.
std::string paint(const Paint& p) {
    std::string s;
    if (p.kind == PaintKind::solid) {
        s = hex(p.color);
    } else {
        s = p.kind == PaintKind::linearGradient ? "linear(" : "radial(";
        for (size_t i = 0; i < p.stops.size(); ++i) {
            s += (i ? " " : "") + num(p.stops[i].position) + ":" + hex(p.stops[i].color);
        }
        s += ")";
    }
    if (p.blendMode != BlendMode::srcOver) {
        s += std::string(" ") + blendName(p.blendMode);
    }
    if (p.opacity != 1) {
        s += " opacity " + num(p.opacity);
    }
    return s;
}

// Rectangles print x and y as a bare pair, while ellipses and polygons mark theirs as the centre,
// so the same numbers mean different places. For a path the number of commands stands in for the
// outline, which could be very long.
std::string geometry(const Geometry& g) {
    switch (g.kind) {
    case GeometryKind::rectangle:
        return "(" + num(g.x) + ", " + num(g.y) + ") " + num(g.width) + " x " + num(g.height) +
               (g.cornerRadius != 0 ? " radius " + num(g.cornerRadius) : "");
    case GeometryKind::ellipse:
        return "centre (" + num(g.x) + ", " + num(g.y) + ") " + num(g.width) + " x " + num(g.height);
    case GeometryKind::polygon:
        return std::to_string(g.sides) + " sides, centre (" + num(g.x) + ", " + num(g.y) + ") " +
               num(g.width) + " x " + num(g.height);
    case GeometryKind::path:
        return std::to_string(g.path.verbs.size()) + " commands";
    }
    return "";
}

// One line per node, indented by 4 + 2 * depth spaces, so depth 2 starts after 8. The index comes
// first because it is what parent links refer to and what an unnamed text run is listed by.
void printNode(const Artboard& artboard, size_t index, int depth, std::ostream& out) {
    const Node& n = artboard.nodes[index];
    out << std::string(size_t(4 + 2 * depth), ' ') << index << " " << kindName(n);
    if (!n.name.empty()) {
        out << " " << quoted(n.name);
    }
    if (n.x != 0 || n.y != 0) {
        out << " at (" << num(n.x) << ", " << num(n.y) << ")";
    }
    if (n.rotation != 0) {
        // Rotation is stored in radians and shown in degrees: 1.5708 prints as about 90. Going
        // back to float before formatting matches what num() takes.
        out << " rotation " << num(float(n.rotation * 180 / std::numbers::pi)) << "deg";
    }
    if (n.scaleX != 1 || n.scaleY != 1) {
        out << " scale (" << num(n.scaleX) << ", " << num(n.scaleY) << ")";
    }
    if (n.opacity != 1) {
        out << " opacity " << num(n.opacity);
    }
    if (!n.visible) {
        out << " hidden";
    }
    // Only shapes have geometry, fills and strokes to show, and only text nodes a text; a group
    // ends after the common properties.
    if (n.kind == NodeKind::shape) {
        out << " " << geometry(n.geometry);
        for (const Fill& f : n.fills) {
            out << "; fill " << paint(f.paint) << (f.rule == FillRule::evenOdd ? " evenOdd" : "");
        }
        for (const Stroke& s : n.strokes) {
            out << "; stroke " << paint(s.paint) << " " << num(s.thickness);
        }
    } else if (n.kind == NodeKind::text) {
        out << " " << quoted(n.textRun.text);
    }
    out << "\n";
}

const char* loopName(LoopMode loop) {
    return loop == LoopMode::loop ? "loop" : loop == LoopMode::pingPong ? "pingPong" : "oneShot";
}

const char* inputKindName(InputKind kind) {
    return kind == InputKind::boolean ? "boolean" : kind == InputKind::number ? "number" : "trigger";
}

const char* stateKindName(StateKind kind) {
    switch (kind) {
    case StateKind::entry:
        return "entry";
    case StateKind::any:
        return "any";
    case StateKind::exit:
        return "exit";
    case StateKind::animation:
        return "animation";
    case StateKind::blend1D:
        return "blend";
    case StateKind::timeByNumber:
        return "timeByNumber";
    }
    return "?";
}

// Writes a condition the way it would be read aloud: a trigger is just its name, a boolean is the
// name or its negation, and a number is a comparison such as "speed >= 2".
std::string condition(const Condition& c, const StateMachine& machine) {
    const Input& in = machine.inputs[c.input];
    if (in.kind == InputKind::trigger) {
        return in.name;
    }
    if (in.kind == InputKind::boolean) {
        // Folds value and operator into the state that is wanted. Equal to 1 and not equal to 0
        // both mean true and give the bare name; equal to 0 and not equal to 1 give "!name".
        bool wanted = (c.value != 0) == (c.op == ConditionOp::equal);
        return (wanted ? "" : "!") + in.name;
    }
    // Indexed by the operator's numeric value, so the order here has to match the order of
    // ConditionOp; a new operator needs an entry in the same place.
    static const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    return in.name + " " + kOps[size_t(c.op)] + " " + num(c.value);
}

// Indices belong to different lists: inputs are looked up in the machine, animations in the
// artboard, and transition targets in the states of the same layer. Names are printed in their
// place, so the output can be read without counting.
void printMachine(const Artboard& artboard, const StateMachine& machine, std::ostream& out) {
    out << "    " << quoted(machine.name) << "\n";
    for (const Input& in : machine.inputs) {
        out << "      input " << quoted(in.name) << " " << inputKindName(in.kind);
        // A trigger holds no value, so it gets no default.
        if (in.kind == InputKind::boolean) {
            out << " default " << (in.defaultValue != 0 ? "true" : "false");
        } else if (in.kind == InputKind::number) {
            out << " default " << num(in.defaultValue);
        }
        out << "\n";
    }
    for (const Layer& layer : machine.layers) {
        out << "      layer " << quoted(layer.name) << "\n";
        for (size_t i = 0; i < layer.states.size(); ++i) {
            const State& s = layer.states[i];
            out << "        " << i << " " << stateKindName(s.kind) << " " << quoted(s.name);
            if (s.kind == StateKind::animation || s.kind == StateKind::timeByNumber) {
                out << " plays " << quoted(artboard.animations[s.animation].name);
            }
            if (s.kind == StateKind::timeByNumber || s.kind == StateKind::blend1D) {
                out << " by " << quoted(machine.inputs[s.input].name);
            }
            // Prints the threshold and animation of each blend entry, as in 0:"idle" 1:"run". For
            // a state without entries the loop adds nothing.
            for (const BlendEntry& e : s.blend) {
                out << " " << num(e.value) << ":" << quoted(artboard.animations[e.animation].name);
            }
            out << "\n";
            for (const Transition& t : s.transitions) {
                out << "          -> " << quoted(layer.states[t.to].name);
                // The conditions of one transition are joined by "and"; without conditions the
                // line names just the target.
                for (size_t c = 0; c < t.conditions.size(); ++c) {
                    out << (c ? " and " : " when ") << condition(t.conditions[c], machine);
                }
                if (t.duration > 0) {
                    out << " mix " << num(t.duration) << "s";
                }
                // Unlike the mix duration, 0 is a real exit time here, and a negative value means
                // that there is none.
                if (t.exitTime >= 0) {
                    out << " exit time " << num(t.exitTime);
                }
                out << "\n";
            }
        }
    }
}

void printArtboard(const Artboard& artboard, size_t index, std::ostream& out) {
    float w = artboard.width, h = artboard.height;
    // Shifts the bounds so that the origin point lies at (0, 0). An artboard of 400 x 300 with
    // origin (0.5, 0.5) starts at (-200, -150) and ends at (200, 150). With origin 0 the product
    // is -0, which num() prints as 0.
    float ox = -artboard.originX * w, oy = -artboard.originY * h;
    out << "artboard " << index << " " << quoted(artboard.name) << (index == 0 ? " (default)" : "") << "\n";
    out << "  size " << num(w) << " x " << num(h) << ", origin (" << num(artboard.originX) << ", "
        << num(artboard.originY) << ")" << (artboard.clip ? ", clipped" : "") << "\n";
    out << "  bounds (0, 0, " << num(w) << ", " << num(h) << "); with frameOrigin false (" << num(ox) << ", "
        << num(oy) << ", " << num(ox + w) << ", " << num(oy + h) << ")\n";
    out << "  nodes: " << artboard.nodes.size() << "\n";
    // Filled in one pass, so a parent must come before its children in the list; its depth is then
    // already known. A negative parent marks a root: parents -1, 0, 1 give depths 0, 1, 2.
    std::vector<int> depth(artboard.nodes.size(), 0);
    for (size_t i = 0; i < artboard.nodes.size(); ++i) {
        int parent = artboard.nodes[i].parent;
        depth[i] = parent < 0 ? 0 : depth[size_t(parent)] + 1;
        printNode(artboard, i, depth[i], out);
    }
    out << "  components:";
    // Lists every named node, whatever its kind, in the order of the tree above.
    for (const Node& n : artboard.nodes) {
        if (!n.name.empty()) {
            out << " " << quoted(n.name);
        }
    }
    out << "\n  text runs:";
    for (size_t i = 0; i < artboard.nodes.size(); ++i) {
        const Node& n = artboard.nodes[i];
        if (n.kind == NodeKind::text) {
            const TextRun& t = n.textRun;
            // An unnamed run is listed by its node index, the same number that the node tree
            // shows.
            out << "\n    " << (n.name.empty() ? "node " + std::to_string(i) : quoted(n.name)) << " = "
                << quoted(t.text) << " (" << t.fontFamily << " " << t.weight << ", " << num(t.size) << ", "
                << hex(t.color) << ")";
        }
    }
    out << "\n  animations: " << artboard.animations.size() << "\n";
    for (const Animation& a : artboard.animations) {
        out << "    " << quoted(a.name) << " " << num(a.duration) << "s " << loopName(a.loop) << ", "
            << a.properties.size() << " keyed properties\n";
    }
    out << "  state machines: " << artboard.stateMachines.size() << "\n";
    for (const StateMachine& m : artboard.stateMachines) {
        printMachine(artboard, m, out);
    }
}

} // namespace

// The position in the file is passed along because artboard 0 is labelled as the default. A file
// without artboards prints nothing.
void printFile(const File& file, std::ostream& out) {
    for (size_t i = 0; i < file.artboards.size(); ++i) {
        printArtboard(file.artboards[i], i, out);
    }
}

} // namespace orvo::inspect
