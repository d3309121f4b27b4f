/*
 * Compiles an artboard's animations into tracks of keyframes that refer to nodes by index and hold
 * values in the model's units. Each key's name is resolved to one or more targets and checked
 * against its node, its keyframes are read once, and one track is written per target. The duration
 * is settled last, because it is either checked against or derived from the key times gathered on
 * the way. Every animation gets its own AnimationCompiler, so default easing and key times do not
 * carry over to the next.
 */
#include "source_compiler.hpp"

#include <numbers>
#include <optional>

namespace orvo::source {

using namespace orvo::model;

namespace {

// One source property may drive several model properties ("scale" drives scaleX and scaleY), each
// with its own factor (degrees to radians, radius to diameter).
struct Target {
    Property property;
    float factor = 1;
};

struct Resolved {
    std::vector<Target> targets;
    // Shared by all targets of the key; it stays 0 for properties that have no paints, since an
    // index on those is refused.
    uint32_t paintIndex = 0;
};

// Used for error messages. Groups and text nodes are answered first because the geometry kind is
// consulted only for shapes.
std::string kindName(const Node& node) {
    if (node.kind == NodeKind::group) {
        return "a group";
    }
    if (node.kind == NodeKind::text) {
        return "a text node";
    }
    switch (node.geometry.kind) {
    case GeometryKind::rectangle:
        return "a rect";
    case GeometryKind::ellipse:
        return "an ellipse";
    case GeometryKind::polygon:
        return "a polygon";
    default:
        return "a path";
    }
}

// "fillColor[2]" -> ("fillColor", 2).
std::string splitIndex(const std::string& key, const Where& at, uint32_t* index) {
    *index = 0;
    size_t open = key.find('[');
    // Without a bracket the index stays 0, so "fillColor" means the same as "fillColor[0]".
    if (open == std::string::npos) {
        return key;
    }
    // The second test demands at least one character between the brackets. For "fillColor[]", open
    // is 9 and the size 11, so 11 > 10 fails; for "fillColor[2]" the size is 12 and 11 > 11 is
    // false, so it passes.
    if (key.back() != ']' || open + 2 > key.size() - 1) {
        fail(at, "expected a property like \"fillColor[1]\"");
    }
    std::string digits = key.substr(open + 1, key.size() - open - 2);
    uint32_t value = 0;
    for (char c : digits) {
        // The size test runs before the multiplication, so the largest value that can result is
        // 100000 * 10 + 9 = 1000009, well inside 32 bits however many digits are written.
        if (c < '0' || c > '9' || value > 100000) {
            fail(at, "expected a property like \"fillColor[1]\"");
        }
        value = value * 10 + uint32_t(c - '0');
    }
    *index = value;
    return key.substr(0, open);
}

// What a node must be for a property of this host, as the source language names it.
const char* hostName(PropertyHost host) {
    switch (host) {
    case PropertyHost::shape:
        return "a shape";
    case PropertyHost::text:
        return "a text node";
    case PropertyHost::rectangle:
        return "a rect";
    case PropertyHost::sizedShape:
        return "a rect, ellipse or polygon";
    case PropertyHost::artboard:
    case PropertyHost::anyNode:
        break;
    }
    return "a node";
}

// A node property whose source name is its name in the property table ("x", "fillColor", ...); the
// geometry's properties have source names of their own.
std::optional<Property> namedNodeProperty(const std::string& name) {
    // The table position is cast straight to Property, so the table must stay in the enum's order.
    // Entries with other hosts are passed over, which keeps the table's own names for geometry and
    // artboard properties out of the source language.
    for (size_t i = 0; i < kPropertyCount; ++i) {
        const PropertyHost host = kPropertyInfo[i].host;
        if ((host == PropertyHost::anyNode || host == PropertyHost::shape || host == PropertyHost::text) &&
            name == kPropertyInfo[i].name) {
            return Property(i);
        }
    }
    return std::nullopt;
}

// The source's geometry names: rect.x/y/width/height/cornerRadius, ellipse. and polygon.cx/cy (the
// centre) and rx/ry/r (radii, stored as diameters).
bool geometryTargets(const std::string& prefix, const std::string& field, std::vector<Target>* targets) {
    const bool centred = prefix == "ellipse." || prefix == "polygon.";
    if (prefix == "rect." &&
        (field == "x" || field == "y" || field == "width" || field == "height" || field == "cornerRadius")) {
        Property p = field == "x"        ? Property::geometryX
                     : field == "y"      ? Property::geometryY
                     : field == "width"  ? Property::geometryWidth
                     : field == "height" ? Property::geometryHeight
                                         : Property::cornerRadius;
        *targets = {{p}};
    } else if (centred && (field == "cx" || field == "cy")) {
        *targets = {{field == "cx" ? Property::geometryX : Property::geometryY}};
    } else if (centred && (field == "rx" || field == "ry" || field == "r")) {
        // "rx" drives the width alone, "ry" the height alone and "r" both. The factor is applied
        // later by keyValue, so "r" with a value of 10 gives a width and a height of 20.
        if (field != "ry") {
            targets->push_back({Property::geometryWidth, 2});
        }
        if (field != "rx") {
            targets->push_back({Property::geometryHeight, 2});
        }
    }
    // An empty list means the name was not recognised, so the caller must pass the list in empty.
    return !targets->empty();
}

Resolved resolveProperty(const std::string& key, const Node& node, const std::string& nodeName,
                         const Where& at) {
    constexpr float kDegrees = float(std::numbers::pi / 180);
    Resolved r;
    std::string base = splitIndex(key, at, &r.paintIndex);
    bool indexed = base != key;
    // The prefix keeps its dot: "rect.width" gives "rect.". Without a dot, find returns npos and
    // adding 1 wraps to 0, so the prefix is empty and the whole name counts as the field.
    const std::string prefix = base.substr(0, base.find('.') + 1);
    bool isShape = node.kind == NodeKind::shape;
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) {
            fail(at, "\"" + base + "\" needs " + what + "; node \"" + nodeName + "\" is " + kindName(node));
        }
    };
    // "rect.width" and "ellipse.rx" both end up as geometryWidth, so the prefix has to be matched
    // with the node's shape here; the check on the targets further down no longer sees which name
    // was written.
    if (prefix == "rect.") {
        need(isShape && node.geometry.kind == GeometryKind::rectangle, "a rect");
    } else if (prefix == "ellipse.") {
        need(isShape && node.geometry.kind == GeometryKind::ellipse, "an ellipse");
    } else if (prefix == "polygon.") {
        need(isShape && node.geometry.kind == GeometryKind::polygon, "a polygon");
    }
    if (std::optional<Property> p = namedNodeProperty(base)) {
        // Rotation is written in degrees and stored in radians, so 180 becomes about 3.1416 once
        // keyValue has applied the factor.
        r.targets = {{*p, *p == Property::rotation ? kDegrees : 1.0f}};
    } else if (base == "scale") {
        r.targets = {{Property::scaleX}, {Property::scaleY}};
    } else if (!geometryTargets(prefix, base.substr(prefix.size()), &r.targets)) {
        fail(at, "unknown property \"" + key +
                     "\" (expected x, y, rotation, scale, scaleX, scaleY, opacity, visible, fillColor[i], "
                     "strokeColor[i], strokeThickness[i], textColor, rect.x/y/width/height/cornerRadius, "
                     "ellipse.cx/cy/rx/ry/r, polygon.cx/cy/rx/ry/r)");
    }
    // Every target must fit the node, and a paint index is allowed only where the property belongs
    // to a list of fills or strokes.
    for (const Target& target : r.targets) {
        const PropertyInfo& info = propertyInfo(target.property);
        need(propertyFits(target.property, node), hostName(info.host));
        if (info.paints == PaintList::none) {
            // Even "x[0]" is refused, although its index equals the default.
            if (indexed) {
                fail(at, "only fillColor, strokeColor and strokeThickness take an index");
            }
            continue;
        }
        const size_t count = paintCount(target.property, node);
        const char* what = info.paints == PaintList::fills ? "fills" : "strokes";
        // With two fills, indices 0 and 1 pass and "fillColor[2]" fails. With no fills, plain
        // "fillColor" fails too, because its index 0 is not below a count of 0.
        if (r.paintIndex >= count) {
            fail(at, "node \"" + nodeName + "\" has " + std::to_string(count) + " " + what +
                         ", so there is no " + what + "[" + std::to_string(r.paintIndex) + "]");
        }
    }
    return r;
}

struct SourceKeyframe {
    float time = 0;
    // Points into the source JSON, which must outlive this struct. The value stays unparsed
    // because the target decides whether it is read as a colour, a flag or a number.
    const Json* value = nullptr;
    Where valueAt;
    Keyframe keyframe; // interpolation and control points
};

// [time, value], [time, value, easing] or {"time", "value", "easing"}.
std::vector<SourceKeyframe> keyframes(const Json& json, const Where& at, const Json* defaultEasing,
                                      const Where& defaultEasingAt) {
    expectArray(json, at, "a list of keyframes");
    if (json.empty()) {
        fail(at, "a property needs at least one keyframe");
    }
    std::vector<SourceKeyframe> result;
    float previous = 0;
    for (size_t i = 0; i < json.size(); ++i) {
        const Json& k = json[i];
        Where kAt = at / i;
        SourceKeyframe s;
        const Json* time = nullptr;
        const Json* ease = nullptr;
        Where timeAt, easeAt;
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 3) {
                fail(kAt, "expected [time, value] or [time, value, easing]");
            }
            // The path is set together with the pointer in both forms, so an error points at the
            // element actually written, either by index or by key.
            time = &k[0], timeAt = kAt / 0;
            s.value = &k[1], s.valueAt = kAt / 1;
            if (k.size() == 3) {
                ease = &k[2], easeAt = kAt / 2;
            }
        } else if (k.is_object()) {
            checkKeys(k, kAt, {"time", "value", "easing"});
            if (!k.contains("time") || !k.contains("value")) {
                fail(kAt, "a keyframe needs \"time\" and \"value\"");
            }
            time = &k["time"], timeAt = kAt / "time";
            s.value = &k["value"], s.valueAt = kAt / "value";
            if (k.contains("easing")) {
                ease = &k["easing"], easeAt = kAt / "easing";
            }
        } else {
            fail(kAt, "expected a keyframe: [time, value] or [time, value, easing]");
        }
        s.time = numberAtLeast(*time, timeAt, 0);
        // Equal times are allowed: 0, 1, 1, 2 passes, while 0, 1, 0.5 fails at the third keyframe.
        if (s.time < previous) {
            fail(timeAt, "keyframe times must not decrease");
        }
        previous = s.time;
        // A keyframe's own easing wins over the animation's default. With neither, the values that
        // Keyframe starts with remain.
        if (ease) {
            easing(*ease, easeAt, &s.keyframe);
        } else if (defaultEasing) {
            easing(*defaultEasing, defaultEasingAt, &s.keyframe);
        }
        result.push_back(std::move(s));
    }
    return result;
}

// A number or flag keyframe value, held to the property's range.
float keyValue(const SourceKeyframe& k, const Target& target) {
    const PropertyInfo& info = propertyInfo(target.property);
    // Only flag properties accept true and false. A flag written as a number goes on to the range
    // checks below like other values.
    if (info.value == PropertyValue::flag && k.value->is_boolean()) {
        return k.value->get<bool>() ? 1.0f : 0.0f;
    }
    // The range applies to the value as written, before the factor. A radius of 5 is checked as 5
    // and stored as 10; since all the factors in use are positive, the sign that was checked still
    // holds afterwards.
    switch (info.range) {
    case PropertyRange::unit: {
        float v = number(*k.value, k.valueAt);
        if (v < 0 || v > 1) {
            fail(k.valueAt, std::string("expected ") + info.name + " in 0..1");
        }
        return v * target.factor;
    }
    case PropertyRange::nonNegative:
        return numberAtLeast(*k.value, k.valueAt, 0) * target.factor;
    case PropertyRange::positive:
        return positiveNumber(*k.value, k.valueAt) * target.factor;
    case PropertyRange::any:
        break;
    }
    return number(*k.value, k.valueAt) * target.factor;
}

// Serves a single animation, since its easing, last time and list of times are not reset between
// calls to compile.
class AnimationCompiler {
public:
    AnimationCompiler(const NameIndex& nodes, Artboard* artboard) : _nodes(nodes), _artboard(*artboard) {}

    Animation compile(const Json& json, const Where& at);

private:
    void property(const std::string& nodeName, int32_t node, const Resolved& resolved, const Json& frames,
                  const Where& at, Animation* animation);

    // Both references are borrowed, so the index and the artboard must outlive this object.
    const NameIndex& _nodes;
    Artboard& _artboard;
    // Null when the animation has no default easing; otherwise it points into the animation's
    // JSON.
    const Json* _easing = nullptr;
    Where _easingAt;
    float _lastTime = 0;
    std::vector<std::pair<Where, float>> _times; // to check against the duration afterwards
};

void AnimationCompiler::property(const std::string&, int32_t node, const Resolved& resolved,
                                 const Json& frames, const Where& at, Animation* animation) {
    // Parsed once for all targets, so the scaleX and scaleY tracks made from one "scale" key have
    // the same times and easing.
    std::vector<SourceKeyframe> source = keyframes(frames, at, _easing, _easingAt);
    for (const Target& target : resolved.targets) {
        KeyedProperty keyed;
        keyed.node = node;
        keyed.property = target.property;
        keyed.paintIndex = resolved.paintIndex;
        for (const SourceKeyframe& s : source) {
            Keyframe k = s.keyframe;
            k.time = s.time;
            if (isColorProperty(target.property)) {
                k.color = color(*s.value, s.valueAt);
            } else {
                k.value = keyValue(s, target);
            }
            // A flag has no values in between, so any easing that was written is overridden with
            // hold, and the control points are set to fixed values whatever the easing had put
            // there.
            if (propertyInfo(target.property).value == PropertyValue::flag) {
                k.interpolation = Interpolation::hold;
                k.x1 = 0.42f, k.y1 = 0, k.x2 = 0.58f, k.y2 = 1;
            }
            keyed.keyframes.push_back(k);
        }
        animation->properties.push_back(std::move(keyed));
    }
    // Times are recorded per source keyframe, not per target, so a "scale" key with three
    // keyframes adds three entries. The path depends on how each keyframe was written, so that a
    // later duration error points at the time itself.
    for (size_t i = 0; i < source.size(); ++i) {
        _times.emplace_back(frames[i].is_array() ? at / i / 0 : at / i / "time", source[i].time);
        _lastTime = std::max(_lastTime, source[i].time);
    }
}

Animation AnimationCompiler::compile(const Json& json, const Where& at) {
    expectObject(json, at, "an animation");
    checkKeys(json, at, {"name", "duration", "loop", "easing", "keys", "frame"});
    Animation animation;
    if (!json.contains("name")) {
        fail(at, "an animation needs a \"name\"");
    }
    animation.name = name(json["name"], at / "name");
    if (const Json* loop = member(json, "loop")) {
        animation.loop = byName<LoopMode>(
            *loop, at / "loop",
            {{"oneShot", LoopMode::oneShot}, {"loop", LoopMode::loop}, {"pingPong", LoopMode::pingPong}});
    }
    if (const Json* e = member(json, "easing")) {
        // The default easing is parsed into a throwaway keyframe so that a mistake is reported
        // even when no keyframe uses it. This must come before the keys are read, because property
        // hands _easing to each of them.
        Keyframe probe;
        easing(*e, at / "easing", &probe);
        _easing = e;
        _easingAt = at / "easing";
    }
    if (const Json* keys = member(json, "keys")) {
        expectObject(*keys, at / "keys", "keyed properties by node name");
        for (auto it = keys->begin(); it != keys->end(); ++it) {
            Where nodeAt = at / "keys" / it.key();
            auto node = _nodes.find(it.key());
            if (node == _nodes.end()) {
                fail(nodeAt, "no node named \"" + it.key() + "\"");
            }
            expectObject(it.value(), nodeAt, "keyed properties of the node");
            // The reference stays valid through the loop because compiling keys appends to the
            // animation and leaves the node list alone.
            const Node& target = _artboard.nodes[node->second];
            for (auto p = it.value().begin(); p != it.value().end(); ++p) {
                Where propAt = nodeAt / p.key();
                Resolved resolved = resolveProperty(p.key(), target, it.key(), propAt);
                property(it.key(), int32_t(node->second), resolved, p.value(), propAt, &animation);
            }
        }
    }
    if (const Json* frame = member(json, "frame")) {
        expectObject(*frame, at / "frame", "the frame's keyed width and height");
        checkKeys(*frame, at / "frame", {"width", "height"});
        for (auto p = frame->begin(); p != frame->end(); ++p) {
            Resolved r;
            // checkKeys has already limited the keys to these two, so whatever is not "width" is
            // "height".
            r.targets = {{p.key() == "width" ? Property::artboardWidth : Property::artboardHeight}};
            // Node -1 marks a track of the artboard itself; real nodes have indices from 0.
            property("", -1, r, p.value(), at / "frame" / p.key(), &animation);
        }
    }
    if (const Json* d = member(json, "duration")) {
        animation.duration = positiveNumber(*d, at / "duration");
        // Runs after both "keys" and "frame" so that their times are all included. A keyframe
        // exactly at the duration is accepted.
        for (const auto& [where, time] : _times) {
            if (time > animation.duration) {
                fail(where, "keyframe time " + show(time) + " is past the animation's duration " +
                                show(animation.duration));
            }
        }
    } else {
        // Without a written duration the last keyframe decides: keys at 0 and 2.5 give 2.5. With
        // no keys, or with all of them at 0, it is 1, so the duration is positive either way.
        animation.duration = _lastTime > 0 ? _lastTime : 1;
    }
    return animation;
}

} // namespace

void compileAnimations(const Json& list, const Where& at, const NameIndex& nodes, Artboard* artboard,
                       NameIndex* animations) {
    expectArray(list, at, "a list of animations");
    for (size_t i = 0; i < list.size(); ++i) {
        Animation animation = AnimationCompiler(nodes, artboard).compile(list[i], at / i);
        // The size before the push is the position this animation is about to take. A failed
        // emplace means that the name is already in use.
        if (!animations->emplace(animation.name, uint32_t(artboard->animations.size())).second) {
            fail(at / i / "name", "duplicate animation name \"" + animation.name + "\"");
        }
        artboard->animations.push_back(std::move(animation));
    }
}

} // namespace orvo::source
