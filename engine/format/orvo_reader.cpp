/*
 * Turns the bytes of an .orvo file into a model, or gives back null and a reason. The header is
 * checked first, then top-level chunks are read until the end chunk, and each artboard chunk is
 * opened as a reader of its own that is passed down to nodes, animations and state machines.
 * Fields are read in file order, so the order of statements in each function is the layout itself.
 * Functions report through the reader and return nothing, so loops ask ok() before taking another
 * record. Cross references are not resolved while reading; validate() tests them once the whole
 * model exists.
 */
#include "format/orvo_reader.hpp"

#include "format/byte_reader.hpp"
#include "format/format_tags.hpp"
#include "format/model_validation.hpp"

#include <cassert>
#include <cstring>

// The parser reads structure (framing, counts, strings, enumerations) and builds the model;
// validate() then checks what the values mean. The layout is a fixed nesting of chunk levels, each
// parsed by its own function, so nothing here recurses.

namespace orvo::format {

using namespace orvo::model;

namespace {

// Minimum encoded sizes of repeated records, for ByteReader::count.
constexpr size_t kMinPoint = 8;
// A position and a colour, 4 bytes each. These sizes have to be kept equal to what the matching
// read function takes.
constexpr size_t kMinStop = 8;
// Time 4, value or colour 4, interpolation 1 and four control values 16, which makes 25 bytes.
constexpr size_t kMinKeyframe = 4 + 4 + 1 + 16;
// Node, property byte, paint index and keyframe count, 13 bytes with no keyframes.
constexpr size_t kMinKeyedProperty = 4 + 1 + 4 + 4;
constexpr size_t kMinCondition = 4 + 1 + 4;
// Target, condition count, duration and exit time, so 16 bytes when there are no conditions.
constexpr size_t kMinTransition = 4 + 4 + 4 + 4;
constexpr size_t kMinBlendEntry = 4 + 4;
// The kind byte and seven 4-byte fields make 29: the name's length, animation, speed, input, time
// scale and the two list counts. The name and both lists are taken as empty.
constexpr size_t kMinState = 1 + 4 + 4 + 4 + 4 + 4 + 4 + 4;

// An enumeration byte whose values are 0..last.
template <typename E>
E readEnum(ByteReader& r, E last, LoadError error) {
    // The byte is compared before the cast, so no value outside the enumeration enters the model.
    // After a failure the zero value is only a filler. Adding an enumerator at the end means
    // changing the last argument at the call.
    uint8_t value = r.u8();
    if (value > uint8_t(last)) {
        r.fail(error);
        return E{};
    }
    return E(value);
}

// The accepted values are not one run from 0, so readEnum() does not fit: srcOver stands alone and
// the rest span screen to luminosity. Anything between or beyond is refused.
BlendMode readBlendMode(ByteReader& r) {
    uint8_t value = r.u8();
    if (value != uint8_t(BlendMode::srcOver) &&
        (value < uint8_t(BlendMode::screen) || value > uint8_t(BlendMode::luminosity))) {
        r.fail(LoadError::badBlendMode);
        return BlendMode::srcOver;
    }
    return BlendMode(value);
}

Point readPoint(ByteReader& r) {
    Point p;
    p.x = r.f32();
    p.y = r.f32();
    return p;
}

// Every kind of geometry stores every field, so a rectangle also carries a side count and a path,
// possibly empty. Verbs and points have separate counts; whether they agree is left to
// checkPath().
void readGeometry(ByteReader& r, Geometry& g) {
    g.kind = readEnum(r, GeometryKind::polygon, LoadError::badGeometryKind);
    g.x = r.f32();
    g.y = r.f32();
    g.width = r.f32();
    g.height = r.f32();
    g.cornerRadius = r.f32();
    g.sides = r.u32();
    // A verb takes one byte, hence the minimum of 1.
    uint32_t verbs = r.count(1);
    g.path.verbs.reserve(verbs);
    for (uint32_t i = 0; i < verbs && r.ok(); ++i) {
        g.path.verbs.push_back(readEnum(r, PathVerb::close, LoadError::badPathVerb));
    }
    uint32_t points = r.count(kMinPoint);
    g.path.points.reserve(points);
    for (uint32_t i = 0; i < points && r.ok(); ++i) {
        g.path.points.push_back(readPoint(r));
    }
    r.expectEnd();
}

// A paint is part of a fill or stroke chunk and not a chunk itself, so it does not call
// expectEnd(); readFill() and readStroke() do so after it.
void readPaint(ByteReader& r, Paint& paint) {
    paint.kind = readEnum(r, PaintKind::radialGradient, LoadError::badPaintKind);
    paint.color = r.u32();
    paint.start = readPoint(r);
    paint.end = readPoint(r);
    paint.blendMode = readBlendMode(r);
    paint.opacity = r.f32();
    uint32_t stops = r.count(kMinStop);
    paint.stops.reserve(stops);
    for (uint32_t i = 0; i < stops && r.ok(); ++i) {
        GradientStop stop;
        stop.position = r.f32();
        stop.color = r.u32();
        paint.stops.push_back(stop);
    }
}

void readFill(ByteReader& r, Fill& fill) {
    fill.rule = readEnum(r, FillRule::evenOdd, LoadError::badFillRule);
    readPaint(r, fill.paint);
    r.expectEnd();
}

void readStroke(ByteReader& r, Stroke& stroke) {
    stroke.thickness = r.f32();
    stroke.cap = readEnum(r, StrokeCap::square, LoadError::badStrokeCap);
    stroke.join = readEnum(r, StrokeJoin::bevel, LoadError::badStrokeJoin);
    readPaint(r, stroke.paint);
    r.expectEnd();
}

void readText(ByteReader& r, TextRun& run) {
    run.text = r.string();
    run.fontFamily = r.string();
    run.weight = r.u16();
    run.size = r.f32();
    run.color = r.u32();
    run.align = readEnum(r, TextAlign::right, LoadError::badTextAlign);
    run.boxX = r.f32();
    run.boxY = r.f32();
    run.boxWidth = r.f32();
    run.boxHeight = r.f32();
    // Any value but 0 turns the outline on. Its colour and thickness follow in either case and
    // must be read to keep the position right.
    run.hasOutline = r.u8() != 0;
    run.outlineColor = r.u32();
    run.outlineThickness = r.f32();
    r.expectEnd();
}

// Separates parts this reader knows, which must obey the rules on kind and repetition, from
// unknown ones, which are passed over.
bool isNodePartTag(uint32_t t) {
    return t == tag::geometry || t == tag::fill || t == tag::stroke || t == tag::text;
}

void readNode(ByteReader& r, Node& node) {
    node.kind = readEnum(r, NodeKind::text, LoadError::badNodeKind);
    node.name = r.string();
    node.parent = r.i32();
    node.x = r.f32();
    node.y = r.f32();
    node.rotation = r.f32();
    node.scaleX = r.f32();
    node.scaleY = r.f32();
    node.opacity = r.f32();
    // Only the kNodeVisible bit is looked at; other bits in the byte have no effect.
    node.visible = (r.u8() & kNodeVisible) != 0;
    bool hasGeometry = false;
    bool hasText = false;
    ByteReader::Chunk chunk;
    // Parts may come in any order. A node of a kind that is neither shape nor text accepts no
    // known part at all.
    while (r.nextChunk(&chunk)) {
        if (!isNodePartTag(chunk.tag)) {
            continue; // unknown: skipped
        }
        bool shapePart = chunk.tag != tag::text;
        bool allowed = shapePart ? node.kind == NodeKind::shape : node.kind == NodeKind::text;
        // Geometry and text may appear once, since a second would overwrite the first. Fills and
        // strokes may repeat and are kept in file order, which is what a paint index in an
        // animation counts.
        bool repeated = (chunk.tag == tag::geometry && hasGeometry) || (chunk.tag == tag::text && hasText);
        if (!allowed || repeated) {
            r.fail(LoadError::unexpectedChunk);
            return;
        }
        ByteReader part = r.open(chunk);
        if (chunk.tag == tag::geometry) {
            hasGeometry = true;
            readGeometry(part, node.geometry);
        } else if (chunk.tag == tag::fill) {
            // The new element is filled in place through the reference from emplace_back(), which
            // is finished with before the list grows again.
            readFill(part, node.fills.emplace_back());
        } else if (chunk.tag == tag::stroke) {
            readStroke(part, node.strokes.emplace_back());
        } else {
            hasText = true;
            readText(part, node.textRun);
        }
    }
}

// The same 4 bytes hold a colour or a float, depending on the property, so the property must have
// been read first. For a float property the bits 0x3F800000 become 1.0.
void readKeyframe(ByteReader& r, Property property, Keyframe& k) {
    k.time = r.f32();
    uint32_t bits = r.u32();
    if (isColorProperty(property)) {
        k.color = bits;
    } else {
        // Copying the bytes reinterprets the bits without breaking aliasing rules; a plain cast
        // would convert the integer to a number instead.
        std::memcpy(&k.value, &bits, sizeof bits);
    }
    k.interpolation = readEnum(r, Interpolation::cubic, LoadError::badInterpolation);
    k.x1 = r.f32();
    k.y1 = r.f32();
    k.x2 = r.f32();
    k.y2 = r.f32();
}

// Properties and keyframes are counted records inside one chunk, not chunks of their own, so
// nothing unknown can be skipped here and expectEnd() demands that the chunk is used up.
void readAnimation(ByteReader& r, Animation& animation) {
    animation.name = r.string();
    animation.duration = r.f32();
    animation.loop = readEnum(r, LoopMode::pingPong, LoadError::badLoopMode);
    uint32_t properties = r.count(kMinKeyedProperty);
    animation.properties.reserve(properties);
    for (uint32_t i = 0; i < properties && r.ok(); ++i) {
        KeyedProperty& keyed = animation.properties.emplace_back();
        keyed.node = r.i32();
        // kPropertyCount - 1 is the highest accepted value, so the limit moves along when the
        // count grows.
        keyed.property = readEnum(r, Property(kPropertyCount - 1), LoadError::badProperty);
        keyed.paintIndex = r.u32();
        uint32_t keyframes = r.count(kMinKeyframe);
        keyed.keyframes.reserve(keyframes);
        for (uint32_t j = 0; j < keyframes && r.ok(); ++j) {
            readKeyframe(r, keyed.property, keyed.keyframes.emplace_back());
        }
    }
    r.expectEnd();
}

void readInput(ByteReader& r, Input& input) {
    input.name = r.string();
    input.kind = readEnum(r, InputKind::trigger, LoadError::badInputKind);
    input.defaultValue = r.f32();
    r.expectEnd();
}

// The conditions sit between the target and the two times. There is no expectEnd(), because more
// states or transitions may follow in the same layer chunk.
void readTransition(ByteReader& r, Transition& t) {
    t.to = r.u32();
    uint32_t conditions = r.count(kMinCondition);
    t.conditions.reserve(conditions);
    for (uint32_t i = 0; i < conditions && r.ok(); ++i) {
        Condition& c = t.conditions.emplace_back();
        c.input = r.u32();
        c.op = readEnum(r, ConditionOp::greaterOrEqual, LoadError::badConditionOp);
        c.value = r.f32();
    }
    t.duration = r.f32();
    t.exitTime = r.f32();
}

// Each state stores all fields whatever its kind. Which of them matter is decided later by
// checkState().
void readState(ByteReader& r, State& state) {
    state.kind = readEnum(r, StateKind::timeByNumber, LoadError::badStateKind);
    state.name = r.string();
    state.animation = r.u32();
    state.speed = r.f32();
    state.input = r.u32();
    state.timeScale = r.f32();
    uint32_t entries = r.count(kMinBlendEntry);
    state.blend.reserve(entries);
    for (uint32_t i = 0; i < entries && r.ok(); ++i) {
        BlendEntry& entry = state.blend.emplace_back();
        entry.value = r.f32();
        entry.animation = r.u32();
    }
    uint32_t transitions = r.count(kMinTransition);
    state.transitions.reserve(transitions);
    for (uint32_t i = 0; i < transitions && r.ok(); ++i) {
        readTransition(r, state.transitions.emplace_back());
    }
}

void readLayer(ByteReader& r, Layer& layer) {
    layer.name = r.string();
    uint32_t states = r.count(kMinState);
    layer.states.reserve(states);
    for (uint32_t i = 0; i < states && r.ok(); ++i) {
        readState(r, layer.states.emplace_back());
    }
    r.expectEnd();
    // The cached indices point at the first entry and any states; validate() insists on one each.
    bool entryFound = false;
    // States of the kinds any, entry, animation give layer.any = 0 and layer.entry = 1. If there
    // is no entry state, layer.entry keeps its initial value and checkLayer() refuses the layer by
    // count.
    for (size_t i = 0; i < layer.states.size(); ++i) {
        // entry is unsigned and has no value that means "not set", so a separate flag marks the
        // first one; any uses a negative value for that.
        if (layer.states[i].kind == StateKind::entry && !entryFound) {
            layer.entry = uint32_t(i);
            entryFound = true;
        } else if (layer.states[i].kind == StateKind::any && layer.any < 0) {
            layer.any = int32_t(i);
        }
    }
}

void readStateMachine(ByteReader& r, StateMachine& machine) {
    machine.name = r.string();
    ByteReader::Chunk chunk;
    // Inputs and layers may be mixed, because conditions name inputs by index and those are
    // checked after loading. Chunks with other tags add nothing.
    while (r.nextChunk(&chunk)) {
        ByteReader part = r.open(chunk);
        if (chunk.tag == tag::input) {
            readInput(part, machine.inputs.emplace_back());
        } else if (chunk.tag == tag::layer) {
            readLayer(part, machine.layers.emplace_back());
        }
    }
}

void readArtboard(ByteReader& r, Artboard& artboard) {
    artboard.name = r.string();
    artboard.width = r.f32();
    artboard.height = r.f32();
    artboard.originX = r.f32();
    artboard.originY = r.f32();
    artboard.clip = (r.u8() & kArtboardClip) != 0;
    ByteReader::Chunk chunk;
    // Nodes are stored in the order of their chunks, and that position is the index used by
    // parents and animations. An animation chunk may stand before the nodes it names.
    while (r.nextChunk(&chunk)) {
        ByteReader part = r.open(chunk);
        if (chunk.tag == tag::node) {
            readNode(part, artboard.nodes.emplace_back());
        } else if (chunk.tag == tag::animation) {
            readAnimation(part, artboard.animations.emplace_back());
        } else if (chunk.tag == tag::stateMachine) {
            readStateMachine(part, artboard.stateMachines.emplace_back());
        }
    }
}

bool readHeader(ByteReader& r, size_t length) {
    uint8_t magic[4] = {};
    // Comparing only the bytes that exist keeps two cases apart: a 2-byte file that begins
    // correctly goes on to fail as truncated, while a wrong first byte gives badMagic.
    size_t present = length < 4 ? length : 4;
    for (size_t i = 0; i < present; ++i) {
        magic[i] = r.u8();
    }
    if (std::memcmp(magic, kMagic, present) != 0) {
        r.fail(LoadError::badMagic);
        return false;
    }
    uint32_t version = r.u32(); // a short header fails here as truncated
    // The ok() test keeps a failed read from being reported as a wrong version.
    if (r.ok() && version != kVersion) {
        r.fail(LoadError::unsupportedVersion);
    }
    return r.ok();
}

void readBody(ByteReader& r, File& file) {
    ByteReader::Chunk chunk;
    while (r.nextChunk(&chunk)) {
        // The end chunk must be empty and must be the last thing in the file. It is the one way
        // out of this function without a failure.
        if (chunk.tag == tag::end) {
            if (chunk.size != 0) {
                r.fail(LoadError::chunkTooLong);
            } else if (r.remaining() != 0) {
                r.fail(LoadError::trailingData);
            }
            return;
        }
        if (chunk.tag == tag::artboard) {
            ByteReader part = r.open(chunk);
            readArtboard(part, file.artboards.emplace_back());
        }
    }
    // Every well-formed file ends with the end chunk; running out before it means bytes are missing.
    r.fail(LoadError::truncated);
}

} // namespace

std::shared_ptr<const File> readFile(const uint8_t* bytes, size_t length, LoadError* error) {
    // A null pointer is allowed only together with length 0, which then fails as truncated.
    assert(bytes != nullptr || length == 0);
    LoadError result = LoadError::none;
    auto file = std::make_shared<File>();
    // The reader reports its failure into result through the pointer, which is how errors found
    // deep in the nesting arrive here.
    ByteReader r(bytes, length, &result, LoadError::truncated);
    if (readHeader(r, length)) {
        readBody(r, *file);
    }
    // Runs only after a successful parse: a half-read model would break other rules and hide the
    // real reason.
    if (result == LoadError::none) {
        result = validate(*file);
    }
    // The caller may pass null if the reason is of no interest. On success none is written, so an
    // old value does not remain.
    if (error) {
        *error = result;
    }
    // On failure the partly built file is released here and never handed out. On success the
    // caller shares ownership of a model it can only read.
    return result == LoadError::none ? std::move(file) : nullptr;
}

} // namespace orvo::format
