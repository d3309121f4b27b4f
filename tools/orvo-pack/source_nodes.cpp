/*
 * Flattens the JSON node tree of one artboard into the model's node vector. The walk starts at the
 * root list with parent -1 and recurses depth first; a node is appended before its children, so a
 * parent's index is smaller than those of its descendants. Named nodes are registered under the
 * same index, for the later steps that refer to nodes by name. Errors in a node's own values are
 * located through the template overrides, so they point at the place where the value was written.
 * A rejected document leaves by exception, with the nodes compiled so far still in the artboard.
 */
#include "format/format_tags.hpp"
#include "source_compiler.hpp"
#include "svg_path.hpp"

#include <numbers>

namespace orvo::source {

using namespace orvo::model;

namespace {

// Rotations are written in degrees and stored in radians: 180 becomes about 3.14159.
constexpr float kDegrees = float(std::numbers::pi / 180);

// Holds references to its three arguments and owns nothing, so they must outlive it. The artboard
// and the name index grow together during the walk.
class NodeCompiler {
public:
    NodeCompiler(const ArtboardSource& source, Artboard* artboard, NameIndex* names)
        : _source(source), _artboard(*artboard), _names(*names) {}

    void list(const Json& nodes, const Where& at, int32_t parent, uint32_t depth);

private:
    // Where a node's key is written: the override that set it, or the node itself.
    Where keyAt(const std::string& nodeName, const Where& nodeAt, const std::string& key) const;
    void node(const Json& json, const Where& at, int32_t parent, uint32_t depth);
    void shape(const Json& json, const std::string& nodeName, const Where& at, Node* node);
    void text(const Json& json, const std::string& nodeName, const Where& at, Node* node);

    const ArtboardSource& _source;
    Artboard& _artboard;
    NameIndex& _names;
};

// An override is found by node name and then by key, so an unnamed node gets its own path. If
// "fill" of node "box" was overridden, the result is the override's location; for a key that was
// not, it is the node's path plus the key.
Where NodeCompiler::keyAt(const std::string& nodeName, const Where& nodeAt, const std::string& key) const {
    if (!nodeName.empty()) {
        if (auto node = _source.nodeKeyOrigin.find(nodeName); node != _source.nodeKeyOrigin.end()) {
            if (auto it = node->second.find(key); it != node->second.end()) {
                return it->second;
            }
        }
    }
    return nodeAt / key;
}

// Siblings share parent and depth and keep their order in the file, each followed by its whole
// subtree before the next one starts.
void NodeCompiler::list(const Json& nodes, const Where& at, int32_t parent, uint32_t depth) {
    expectArray(nodes, at, "a list of nodes");
    for (size_t i = 0; i < nodes.size(); ++i) {
        node(nodes[i], at / i, parent, depth);
    }
}

// Any of these keys makes a node a shape. A new one also needs a branch in shape(), whose last
// branch takes the geometry to be a path, and a place in the shape's list of keys.
constexpr std::string_view kGeometryKeys[] = {"rect", "ellipse", "polygon", "path"};

void NodeCompiler::node(const Json& json, const Where& at, int32_t parent, uint32_t depth) {
    expectObject(json, at, "a node");
    // Root nodes have depth 1, so exactly kMaxNodeDepth levels are accepted. Checking on entry
    // also bounds the recursion.
    if (depth > format::kMaxNodeDepth) {
        fail(at, "nodes are nested more than " + std::to_string(format::kMaxNodeDepth) + " deep");
    }
    Node node;
    node.parent = parent;
    if (const Json* n = member(json, "name")) {
        node.name = name(*n, at / "name");
        // The current size is the index this node will get, because nothing is appended before its
        // own push_back below. Names share one index for the whole artboard, so two nodes clash
        // even under different parents.
        if (!_names.emplace(node.name, uint32_t(_artboard.nodes.size())).second) {
            fail(at / "name", "duplicate node name \"" + node.name + "\"");
        }
    }
    // Reads node.name at each call, so it gives override locations only once the name has been set
    // above.
    auto where = [&](const std::string& key) { return keyAt(node.name, at, key); };
    int kinds = 0;
    for (std::string_view key : kGeometryKeys) {
        kinds += json.contains(key) ? 1 : 0;
    }
    bool isText = json.contains("text");
    // "rect" together with "text" counts 2 and is refused; a node with none of the five counts 0
    // and becomes a group.
    if (kinds + (isText ? 1 : 0) > 1) {
        fail(at, "a node has at most one of \"rect\", \"ellipse\", \"polygon\", \"path\", \"text\"");
    }
    node.kind = kinds ? NodeKind::shape : isText ? NodeKind::text : NodeKind::group;
    switch (node.kind) {
    case NodeKind::group:
        // The key lists depend on the kind: "fill" is listed for shapes alone and "font" for texts
        // alone, while the transform keys and "children" are in all three.
        checkKeys(
            json, at,
            {"name", "x", "y", "rotation", "scale", "scaleX", "scaleY", "opacity", "visible", "children"});
        break;
    case NodeKind::shape:
        checkKeys(json, at,
                  {"name", "x", "y", "rotation", "scale", "scaleX", "scaleY", "opacity", "visible",
                   "children", "rect", "ellipse", "polygon", "path", "fill", "fills", "stroke", "strokes"});
        break;
    case NodeKind::text:
        checkKeys(json, at,
                  {"name", "x", "y", "rotation", "scale", "scaleX", "scaleY", "opacity", "visible",
                   "children", "text", "font", "weight", "size", "color", "align", "box", "outline"});
        break;
    }
    if (const Json* v = member(json, "x")) {
        node.x = number(*v, where("x"));
    }
    if (const Json* v = member(json, "y")) {
        node.y = number(*v, where("y"));
    }
    if (const Json* v = member(json, "rotation")) {
        node.rotation = number(*v, where("rotation")) * kDegrees;
    }
    // "scale" comes first so that the single-axis keys can replace one half of it: {"scale": 2,
    // "scaleX": 3} gives 3 and 2.
    if (const Json* v = member(json, "scale")) {
        if (v->is_array()) {
            Point s = point(*v, where("scale"));
            node.scaleX = s.x;
            node.scaleY = s.y;
        } else {
            node.scaleX = node.scaleY = number(*v, where("scale"));
        }
    }
    if (const Json* v = member(json, "scaleX")) {
        node.scaleX = number(*v, where("scaleX"));
    }
    if (const Json* v = member(json, "scaleY")) {
        node.scaleY = number(*v, where("scaleY"));
    }
    if (const Json* v = member(json, "opacity")) {
        node.opacity = number(*v, where("opacity"));
        if (node.opacity < 0 || node.opacity > 1) {
            fail(where("opacity"), "expected an opacity in 0..1");
        }
    }
    if (const Json* v = member(json, "visible")) {
        node.visible = boolean(*v, where("visible"));
    }
    if (node.kind == NodeKind::shape) {
        shape(json, node.name, at, &node);
    } else if (node.kind == NodeKind::text) {
        text(json, node.name, at, &node);
    }
    // Taken before the push, so it is the slot this node lands in. A group stored at 3 with two
    // leaves puts them at 4 and 5, both with parent 3.
    int32_t index = int32_t(_artboard.nodes.size());
    // The move leaves node.name unspecified, and where() reads it, so where() must not be used
    // after this line.
    _artboard.nodes.push_back(std::move(node));
    if (const Json* children = member(json, "children")) {
        list(*children, at / "children", index, depth + 1);
    }
}

// --- paints -----------------------------------------------------------------------------------

void gradientStops(const Json& value, const Where& at, Paint* paint) {
    // Stops come as [position, colour] pairs or as bare colours. The first stop settles the form,
    // and the rest must follow it.
    expectArray(value, at, "gradient stops");
    // Two is also what keeps the even spacing below from dividing by zero.
    if (value.size() < 2) {
        fail(at, "a gradient needs at least two stops");
    }
    bool pairs = value[0].is_array();
    float previous = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        GradientStop stop;
        if (pairs) {
            if (!value[i].is_array() || value[i].size() != 2) {
                fail(at / i, "expected [position, \"#RRGGBB\"] like the first stop");
            }
            stop.position = number(value[i][0], at / i / 0);
            // As previous starts at 0, a negative first position is refused. Equal neighbours
            // pass, so 0, 0.4, 0.4, 1 is accepted and makes a hard edge. The first stop need not
            // be at 0, nor the last at 1.
            if (stop.position < previous || stop.position > 1) {
                fail(at / i / 0, "stop positions must rise from 0 to 1");
            }
            stop.color = color(value[i][1], at / i / 1);
        } else {
            // Bare colours are spread evenly: three of them land at 0, 0.5 and 1.
            stop.position = float(i) / float(value.size() - 1);
            stop.color = color(value[i], at / i);
        }
        previous = stop.position;
        paint->stops.push_back(stop);
    }
}

// The members every paint has; the caller checks for keys of its own.
Paint paint(const Json& json, const Where& at) {
    // Starts from the model's defaults, which remain for whatever the JSON leaves out. A plain
    // string sets the colour and nothing else.
    Paint paint;
    if (json.is_string()) {
        paint.color = color(json, at);
        return paint;
    }
    expectObject(json, at, "a colour or a paint");
    const Json* linear = member(json, "linear");
    const Json* radial = member(json, "radial");
    if (linear && radial) {
        fail(at, "a paint is either \"linear\" or \"radial\"");
    }
    if (linear || radial) {
        if (json.contains("color")) {
            fail(at / "color", "a gradient takes its colours from \"stops\"");
        }
        if (linear) {
            float v[4];
            numbers(*linear, at / "linear", v, 4);
            paint.kind = PaintKind::linearGradient;
            paint.start = {v[0], v[1]};
            paint.end = {v[2], v[3]};
        } else {
            float v[3];
            numbers(*radial, at / "radial", v, 3);
            paint.kind = PaintKind::radialGradient;
            paint.start = {v[0], v[1]};
            // A radial gradient is stored as its centre and a point on its rim, to the right of
            // the centre: [10, 20, 5] gives start (10, 20) and end (15, 20), so the radius is
            // their distance.
            paint.end = {v[0] + v[2], v[1]};
        }
        const Json* stops = member(json, "stops");
        if (!stops) {
            fail(at, "a gradient needs \"stops\"");
        }
        gradientStops(*stops, at / "stops", &paint);
    } else {
        if (json.contains("stops")) {
            fail(at / "stops", "stops need \"linear\" or \"radial\"");
        }
        if (const Json* c = member(json, "color")) {
            paint.color = color(*c, at / "color");
        }
    }
    if (const Json* b = member(json, "blend")) {
        paint.blendMode = blendMode(*b, at / "blend");
    }
    if (const Json* o = member(json, "opacity")) {
        paint.opacity = number(*o, at / "opacity");
        if (paint.opacity < 0 || paint.opacity > 1) {
            fail(at / "opacity", "expected an opacity in 0..1");
        }
    }
    return paint;
}

Fill fill(const Json& json, const Where& at) {
    Fill fill;
    fill.paint = paint(json, at);
    // The string form has no keys to check. The list repeats the members read by paint() and adds
    // "rule", so a member added there must be added here and in stroke() too.
    if (json.is_object()) {
        checkKeys(json, at, {"color", "linear", "radial", "stops", "blend", "opacity", "rule"});
        if (const Json* r = member(json, "rule")) {
            fill.rule = byName<FillRule>(*r, at / "rule",
                                         {{"nonZero", FillRule::nonZero}, {"evenOdd", FillRule::evenOdd}});
        }
    }
    return fill;
}

Stroke stroke(const Json& json, const Where& at) {
    Stroke stroke;
    stroke.paint = paint(json, at);
    if (json.is_object()) {
        checkKeys(json, at,
                  {"color", "linear", "radial", "stops", "blend", "opacity", "thickness", "cap", "join"});
        // An object without "thickness" gets 1. A stroke given as a bare colour skips this block
        // and keeps the model's own default.
        stroke.thickness =
            json.contains("thickness") ? numberAtLeast(json["thickness"], at / "thickness", 0) : 1;
        if (const Json* c = member(json, "cap")) {
            stroke.cap = byName<StrokeCap>(
                *c, at / "cap",
                {{"butt", StrokeCap::butt}, {"round", StrokeCap::round}, {"square", StrokeCap::square}});
        }
        if (const Json* j = member(json, "join")) {
            stroke.join = byName<StrokeJoin>(
                *j, at / "join",
                {{"miter", StrokeJoin::miter}, {"round", StrokeJoin::round}, {"bevel", StrokeJoin::bevel}});
        }
    }
    return stroke;
}

// "fill": one paint, or "fills": a list of them (likewise strokes).
template <typename T, typename F>
void paints(const Json& json, const std::string& singular, const std::string& plural, const Where& singularAt,
            const Where& pluralAt, F compile, std::vector<T>* out) {
    const Json* one = member(json, singular);
    const Json* many = member(json, plural);
    // Giving both forms is an error, reported at the plural key; giving neither leaves the list as
    // it was. A single paint becomes a list of one, so the model needs no second form.
    if (one && many) {
        fail(pluralAt, "use either \"" + singular + "\" or \"" + plural + "\"");
    }
    if (one) {
        out->push_back(compile(*one, singularAt));
    } else if (many) {
        expectArray(*many, pluralAt, ("a list of " + plural).c_str());
        for (size_t i = 0; i < many->size(); ++i) {
            out->push_back(compile((*many)[i], pluralAt / i));
        }
    }
}

// --- geometry ---------------------------------------------------------------------------------

// {x, y, width, height, cornerRadius} or [x, y, width, height(, cornerRadius)].
void rectangle(const Json& json, const Where& at, Geometry* g) {
    g->kind = GeometryKind::rectangle;
    if (json.is_array()) {
        if (json.size() != 4 && json.size() != 5) {
            fail(at, "expected [x, y, width, height] or [x, y, width, height, cornerRadius]");
        }
        // The fifth value starts at 0, so the four-number form gets square corners.
        float v[5] = {0, 0, 0, 0, 0};
        for (size_t i = 0; i < json.size(); ++i) {
            // Position may be negative; from index 2 on, the values are width, height and corner
            // radius, which may not.
            v[i] = i >= 2 ? numberAtLeast(json[i], at / i, 0) : number(json[i], at / i);
        }
        *g = {GeometryKind::rectangle, {}, v[0], v[1], v[2], v[3], v[4], 0};
        return;
    }
    expectObject(json, at, "a rectangle");
    checkKeys(json, at, {"x", "y", "width", "height", "cornerRadius"});
    for (const char* key : {"width", "height"}) {
        if (!json.contains(key)) {
            fail(at, std::string("a rectangle needs \"") + key + "\"");
        }
    }
    g->x = numberOr(json, at, "x", 0);
    g->y = numberOr(json, at, "y", 0);
    g->width = numberAtLeast(json["width"], at / "width", 0);
    g->height = numberAtLeast(json["height"], at / "height", 0);
    g->cornerRadius =
        json.contains("cornerRadius") ? numberAtLeast(json["cornerRadius"], at / "cornerRadius", 0) : 0;
}

// Ellipses and polygons: {cx, cy, r | rx, ry} or [cx, cy, r] / [cx, cy, rx, ry]; polygons add sides.
void centred(const Json& json, const Where& at, GeometryKind kind, Geometry* g) {
    // The model keeps the centre in x and y and the full extent in width and height, so radii are
    // doubled: [50, 40, 10] gives centre (50, 40) and size 20 x 20.
    g->kind = kind;
    const char* what = kind == GeometryKind::ellipse ? "an ellipse" : "a polygon";
    if (json.is_array()) {
        if (kind == GeometryKind::polygon) {
            fail(at, "a polygon is an object with \"sides\"");
        }
        if (json.size() != 3 && json.size() != 4) {
            fail(at, "expected [cx, cy, r] or [cx, cy, rx, ry]");
        }
        g->x = number(json[0], at / 0);
        g->y = number(json[1], at / 1);
        g->width = 2 * numberAtLeast(json[2], at / 2, 0);
        g->height = json.size() == 4 ? 2 * numberAtLeast(json[3], at / 3, 0) : g->width;
        return;
    }
    expectObject(json, at, what);
    if (kind == GeometryKind::polygon) {
        checkKeys(json, at, {"cx", "cy", "r", "rx", "ry", "sides"});
        if (!json.contains("sides")) {
            fail(at, "a polygon needs \"sides\"");
        }
        g->sides = integerIn(json["sides"], at / "sides", 3, format::kMaxPolygonSides);
    } else {
        checkKeys(json, at, {"cx", "cy", "r", "rx", "ry"});
    }
    g->x = numberOr(json, at, "cx", 0);
    g->y = numberOr(json, at, "cy", 0);
    bool hasR = json.contains("r");
    bool hasRxRy = json.contains("rx") && json.contains("ry");
    // The first half refuses "r" combined with "rx" or "ry", and also the case where all three are
    // missing. The second half catches "rx" without "ry" or the reverse.
    if (hasR == (json.contains("rx") || json.contains("ry")) || (!hasR && !hasRxRy)) {
        fail(at, std::string(what) + " needs either \"r\" or both \"rx\" and \"ry\"");
    }
    if (hasR) {
        g->width = g->height = 2 * numberAtLeast(json["r"], at / "r", 0);
    } else {
        g->width = 2 * numberAtLeast(json["rx"], at / "rx", 0);
        g->height = 2 * numberAtLeast(json["ry"], at / "ry", 0);
    }
}

void NodeCompiler::shape(const Json& json, const std::string& nodeName, const Where& at, Node* node) {
    // Geometry and paints are looked up by key, so an error inside an overridden "rect" is
    // reported under the override and not under the base's node.
    auto where = [&](const std::string& key) { return keyAt(nodeName, at, key); };
    Geometry& g = node->geometry;
    if (const Json* v = member(json, "rect")) {
        rectangle(*v, where("rect"), &g);
    } else if (const Json* e = member(json, "ellipse")) {
        centred(*e, where("ellipse"), GeometryKind::ellipse, &g);
    } else if (const Json* p = member(json, "polygon")) {
        centred(*p, where("polygon"), GeometryKind::polygon, &g);
    } else {
        // The qualifier is needed because the member function text() hides the free function of
        // that name.
        std::string data = source::text(json["path"], where("path"));
        g.kind = GeometryKind::path;
        auto path = parseSvgPath(data);
        if (!path) {
            fail(where("path"), "bad path data: " + path.error());
        }
        g.path = std::move(path).value();
    }
    // The compile function passed in decides how one entry is read. An error in the second fill is
    // located at index 1 of "fills".
    paints<Fill>(json, "fill", "fills", where("fill"), where("fills"), fill, &node->fills);
    paints<Stroke>(json, "stroke", "strokes", where("stroke"), where("strokes"), stroke, &node->strokes);
}

// --- text -------------------------------------------------------------------------------------

void NodeCompiler::text(const Json& json, const std::string& nodeName, const Where& at, Node* node) {
    auto where = [&](const std::string& key) { return keyAt(nodeName, at, key); };
    TextRun& run = node->textRun;
    run.text = source::text(json["text"], where("text"));
    if (const Json* v = member(json, "font")) {
        run.fontFamily = name(*v, where("font"));
    }
    if (const Json* v = member(json, "weight")) {
        // A weight is one of five names or a whole number: "bold" gives 700, the same as writing
        // 700. The range 1 to 1000 fits the 16 bits it is cast to.
        if (v->is_string()) {
            run.weight = byName<uint16_t>(
                *v, where("weight"),
                {{"thin", 100}, {"light", 300}, {"normal", 400}, {"bold", 700}, {"black", 900}});
        } else {
            run.weight = uint16_t(integerIn(*v, where("weight"), 1, 1000));
        }
    }
    if (const Json* v = member(json, "size")) {
        run.size = positiveNumber(*v, where("size"));
    }
    if (const Json* v = member(json, "color")) {
        run.color = color(*v, where("color"));
    }
    if (const Json* v = member(json, "align")) {
        run.align = byName<TextAlign>(
            *v, where("align"),
            {{"left", TextAlign::left}, {"center", TextAlign::center}, {"right", TextAlign::right}});
    }
    if (const Json* v = member(json, "box")) {
        // The order is x, y, width, height. Zero sizes pass; just negative ones are refused.
        float box[4];
        numbers(*v, where("box"), box, 4);
        if (box[2] < 0 || box[3] < 0) {
            fail(where("box"), "a text box's width and height must not be negative");
        }
        run.boxX = box[0];
        run.boxY = box[1];
        run.boxWidth = box[2];
        run.boxHeight = box[3];
    }
    if (const Json* v = member(json, "outline")) {
        Where o = where("outline");
        // The presence of the key turns the outline on. Its thickness is 1 unless an object says
        // otherwise, so "#000000" and {"color": "#000000"} mean the same.
        run.hasOutline = true;
        run.outlineThickness = 1;
        if (v->is_string()) {
            run.outlineColor = color(*v, o);
        } else {
            expectObject(*v, o, "a colour or {\"color\", \"thickness\"}");
            checkKeys(*v, o, {"color", "thickness"});
            if (const Json* c = member(*v, "color")) {
                // Inner paths extend o, so they too start from the override when the outline was
                // overridden.
                run.outlineColor = color(*c, o / "color");
            }
            if (const Json* t = member(*v, "thickness")) {
                run.outlineThickness = numberAtLeast(*t, o / "thickness", 0);
            }
        }
    }
}

} // namespace

// An artboard without "nodes" is valid: the node vector and the name index are left as they were.
void compileNodes(const ArtboardSource& source, Artboard* artboard, NameIndex* names) {
    const Json* nodes = member(source.json, "nodes");
    if (nodes == nullptr) {
        return;
    }
    // The parent -1 marks a root node, and depth counts from 1. The list's path comes from
    // keyPath, as "nodes" may have been inherited from a base.
    NodeCompiler(source, artboard, names).list(*nodes, source.keyPath("nodes"), -1, 1);
}

} // namespace orvo::source
