/*
 * Serializes a model depth first into one growing buffer: the magic and version, one chunk for
 * each artboard with its nodes, animations and state machines nested inside, then an empty end
 * chunk. The helpers share a single ByteWriter, so the order of their calls is the byte layout,
 * and moving a line changes the format. Repeated items that are chunks carry no count, while items
 * written inline, such as stops, keyframes and states, are preceded by one. Each beginChunk needs
 * its endChunk in the same helper, or the nesting breaks.
 */
#include "format/orvo_writer.hpp"

#include "format/byte_writer.hpp"
#include "format/format_tags.hpp"

#include <cstring>

namespace orvo::format {

using namespace orvo::model;

namespace {

void writePoint(ByteWriter& w, Point p) {
    w.f32(p.x);
    w.f32(p.y);
}

// Writes every field whatever the kind, so the verb count sits at a fixed place: 1 + 5 * 4 + 4 =
// 25 bytes into the payload. A geometry without a path therefore takes 33 bytes, both counts being
// zero.
void writeGeometry(ByteWriter& w, const Geometry& g) {
    w.beginChunk(tag::geometry);
    w.u8(uint8_t(g.kind));
    w.f32(g.x);
    w.f32(g.y);
    w.f32(g.width);
    w.f32(g.height);
    w.f32(g.cornerRadius);
    w.u32(g.sides);
    // Verbs and points have separate counts because a verb does not stand for a fixed number of
    // points. Nothing here checks that the two lists agree.
    w.u32(uint32_t(g.path.verbs.size()));
    for (PathVerb verb : g.path.verbs) {
        w.u8(uint8_t(verb));
    }
    w.u32(uint32_t(g.path.points.size()));
    for (Point p : g.path.points) {
        writePoint(w, p);
    }
    w.endChunk();
}

// Not a chunk of its own: the bytes go straight into the fill or stroke chunk the caller has open.
// A solid paint still writes its start, end and stop count, so a paint is 30 bytes plus 8 for each
// stop.
void writePaint(ByteWriter& w, const Paint& paint) {
    w.u8(uint8_t(paint.kind));
    w.u32(paint.color);
    writePoint(w, paint.start);
    writePoint(w, paint.end);
    w.u8(uint8_t(paint.blendMode));
    w.f32(paint.opacity);
    w.u32(uint32_t(paint.stops.size()));
    for (const GradientStop& stop : paint.stops) {
        w.f32(stop.position);
        w.u32(stop.color);
    }
}

void writeText(ByteWriter& w, const TextRun& run) {
    w.beginChunk(tag::text);
    w.string(run.text);
    w.string(run.fontFamily);
    w.u16(run.weight);
    w.f32(run.size);
    w.u32(run.color);
    w.u8(uint8_t(run.align));
    w.f32(run.boxX);
    w.f32(run.boxY);
    w.f32(run.boxWidth);
    w.f32(run.boxHeight);
    // The outline color and thickness follow even when the flag is 0, so their values survive a
    // round trip.
    w.u8(run.hasOutline ? 1 : 0);
    w.u32(run.outlineColor);
    w.f32(run.outlineThickness);
    w.endChunk();
}

// The common fields come first and the nested chunks after them. A group ends after the visibility
// byte.
void writeNode(ByteWriter& w, const Node& node) {
    w.beginChunk(tag::node);
    w.u8(uint8_t(node.kind));
    w.string(node.name);
    w.i32(node.parent);
    w.f32(node.x);
    w.f32(node.y);
    w.f32(node.rotation);
    w.f32(node.scaleX);
    w.f32(node.scaleY);
    w.f32(node.opacity);
    w.u8(node.visible ? kNodeVisible : 0);
    if (node.kind == NodeKind::shape) {
        writeGeometry(w, node.geometry);
        // The chunks follow one another in list order, which has to stay as it is because keyed
        // properties carry a paintIndex.
        for (const Fill& fill : node.fills) {
            w.beginChunk(tag::fill);
            w.u8(uint8_t(fill.rule));
            writePaint(w, fill.paint);
            w.endChunk();
        }
        for (const Stroke& stroke : node.strokes) {
            w.beginChunk(tag::stroke);
            w.f32(stroke.thickness);
            w.u8(uint8_t(stroke.cap));
            w.u8(uint8_t(stroke.join));
            writePaint(w, stroke.paint);
            w.endChunk();
        }
    } else if (node.kind == NodeKind::text) {
        writeText(w, node.textRun);
    }
    w.endChunk();
}

void writeAnimation(ByteWriter& w, const Animation& animation) {
    w.beginChunk(tag::animation);
    w.string(animation.name);
    w.f32(animation.duration);
    w.u8(uint8_t(animation.loop));
    w.u32(uint32_t(animation.properties.size()));
    for (const KeyedProperty& keyed : animation.properties) {
        w.i32(keyed.node);
        w.u8(uint8_t(keyed.property));
        w.u32(keyed.paintIndex);
        w.u32(uint32_t(keyed.keyframes.size()));
        for (const Keyframe& k : keyed.keyframes) {
            w.f32(k.time);
            // Color and value share one four-byte slot, so a keyframe is 25 bytes either way. What
            // the slot holds can only be told from the property byte, which is why that byte
            // precedes the keyframes.
            if (isColorProperty(keyed.property)) {
                w.u32(k.color);
            } else {
                w.f32(k.value);
            }
            w.u8(uint8_t(k.interpolation));
            w.f32(k.x1);
            w.f32(k.y1);
            w.f32(k.x2);
            w.f32(k.y2);
        }
    }
    w.endChunk();
}

// Inline like a paint, so the layer must write its state count first. An entry state named "entry"
// without blend entries or transitions takes 1 + (4 + 5) + 16 + 8 = 34 bytes.
void writeState(ByteWriter& w, const State& state) {
    w.u8(uint8_t(state.kind));
    w.string(state.name);
    w.u32(state.animation);
    w.f32(state.speed);
    w.u32(state.input);
    w.f32(state.timeScale);
    w.u32(uint32_t(state.blend.size()));
    for (const BlendEntry& entry : state.blend) {
        w.f32(entry.value);
        w.u32(entry.animation);
    }
    w.u32(uint32_t(state.transitions.size()));
    for (const Transition& t : state.transitions) {
        w.u32(t.to);
        w.u32(uint32_t(t.conditions.size()));
        for (const Condition& c : t.conditions) {
            w.u32(c.input);
            w.u8(uint8_t(c.op));
            w.f32(c.value);
        }
        w.f32(t.duration);
        w.f32(t.exitTime);
    }
}

void writeStateMachine(ByteWriter& w, const StateMachine& machine) {
    w.beginChunk(tag::stateMachine);
    w.string(machine.name);
    for (const Input& input : machine.inputs) {
        w.beginChunk(tag::input);
        w.string(input.name);
        w.u8(uint8_t(input.kind));
        w.f32(input.defaultValue);
        w.endChunk();
    }
    for (const Layer& layer : machine.layers) {
        w.beginChunk(tag::layer);
        w.string(layer.name);
        w.u32(uint32_t(layer.states.size()));
        for (const State& state : layer.states) {
            writeState(w, state);
        }
        w.endChunk();
    }
    w.endChunk();
}

void writeArtboard(ByteWriter& w, const Artboard& artboard) {
    w.beginChunk(tag::artboard);
    w.string(artboard.name);
    w.f32(artboard.width);
    w.f32(artboard.height);
    w.f32(artboard.originX);
    w.f32(artboard.originY);
    w.u8(artboard.clip ? kArtboardClip : 0);
    for (const Node& node : artboard.nodes) {
        writeNode(w, node);
    }
    for (const Animation& animation : artboard.animations) {
        writeAnimation(w, animation);
    }
    for (const StateMachine& machine : artboard.stateMachines) {
        writeStateMachine(w, machine);
    }
    w.endChunk();
}

} // namespace

// A file without artboards still gives 16 bytes, the header and the end chunk, which readFile
// refuses as noArtboards.
std::vector<uint8_t> writeFile(const File& file) {
    ByteWriter w;
    w.raw(kMagic, sizeof kMagic);
    w.u32(kVersion);
    for (const Artboard& artboard : file.artboards) {
        writeArtboard(w, artboard);
    }
    w.beginChunk(tag::end);
    w.endChunk();
    return w.take();
}

} // namespace orvo::format
