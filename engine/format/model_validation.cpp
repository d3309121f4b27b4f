/*
 * Checks a model that is already built and returns the first broken rule as a LoadError, without
 * changing anything. Control runs from the file to each artboard, then to its nodes, its
 * animations and its state machines, and every helper hands the first error straight back up. The
 * order matters for the reported reason and for the checks themselves: an index is compared with
 * its list before it is used, and numbers are tested for finiteness before they are compared.
 * Animations are checked against the nodes, and state machines against the number of animations in
 * the same artboard.
 */
#include "format/model_validation.hpp"

#include "format/format_tags.hpp"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace orvo::format {

using namespace orvo::model;

namespace {

// False if a value is NaN or infinite. The range tests further down depend on this running first:
// a comparison such as v < 0 is false for NaN, so NaN would slip through them.
bool finite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Adds up the points the verbs need and compares the sum with the points stored: move, cubic,
// close need 1 + 3 + 0 = 4. Code that walks the verbs and takes points as it goes then ends
// exactly at the last point. An empty path with no points passes.
LoadError checkPath(const PathData& path) {
    size_t points = 0;
    for (PathVerb verb : path.verbs) {
        points += pointsOf(verb);
    }
    if (points != path.points.size()) {
        return LoadError::pathPointCountMismatch;
    }
    // The first verb must set the current point, because line and cubic carry on from it. The
    // empty test comes first because front() on an empty vector is undefined.
    if (!path.verbs.empty() && path.verbs.front() != PathVerb::move) {
        return LoadError::pathMustStartWithMove;
    }
    for (const Point& p : path.points) {
        if (!finite({p.x, p.y})) {
            return LoadError::nonFiniteNumber;
        }
    }
    return LoadError::none;
}

// The side count matters only for polygons and is ignored for other kinds. The path is checked
// whatever the kind, so leftover path data in another kind must still be consistent.
LoadError checkGeometry(const Geometry& g) {
    if (!finite({g.x, g.y, g.width, g.height, g.cornerRadius})) {
        return LoadError::nonFiniteNumber;
    }
    if (g.kind == GeometryKind::polygon && (g.sides < 3 || g.sides > kMaxPolygonSides)) {
        return LoadError::badPolygonSides;
    }
    return checkPath(g.path);
}

LoadError checkPaint(const Paint& paint) {
    if (!finite({paint.start.x, paint.start.y, paint.end.x, paint.end.y, paint.opacity})) {
        return LoadError::nonFiniteNumber;
    }
    // A solid paint may carry stops of any sort, since they are not looked at. Its start, end and
    // opacity have already been tested and must be finite even so.
    if (paint.kind == PaintKind::solid) {
        return LoadError::none;
    }
    if (paint.stops.size() < 2) {
        return LoadError::tooFewGradientStops;
    }
    // Starting at 0 lets one comparison reject both a negative first stop and a step backwards.
    // Positions 0, 0.5, 0.5, 1 pass, because equal neighbours are allowed; 0.6 followed by 0.4
    // fails.
    float previous = 0;
    for (const GradientStop& stop : paint.stops) {
        if (!finite({stop.position})) {
            return LoadError::nonFiniteNumber;
        }
        if (stop.position < previous || stop.position > 1) {
            return LoadError::badGradientStops;
        }
        previous = stop.position;
    }
    return LoadError::none;
}

// The weight range includes both ends, 1 and 1000. The outline thickness is tested even when the
// run has no outline, and the box values need only be finite.
LoadError checkText(const TextRun& run) {
    if (!finite({run.size, run.boxX, run.boxY, run.boxWidth, run.boxHeight, run.outlineThickness})) {
        return LoadError::nonFiniteNumber;
    }
    if (!(run.size > 0)) {
        return LoadError::badFontSize;
    }
    if (run.weight < 1 || run.weight > 1000) {
        return LoadError::badFontWeight;
    }
    if (run.outlineThickness < 0) {
        return LoadError::negativeThickness;
    }
    return LoadError::none;
}

// Geometry comes first, then fills, then strokes, each in list order, so a shape with several
// faults reports the earliest. Empty fill and stroke lists are accepted.
LoadError checkShape(const Node& node) {
    if (LoadError e = checkGeometry(node.geometry); e != LoadError::none) {
        return e;
    }
    for (const Fill& fill : node.fills) {
        if (LoadError e = checkPaint(fill.paint); e != LoadError::none) {
            return e;
        }
    }
    for (const Stroke& stroke : node.strokes) {
        if (!finite({stroke.thickness})) {
            return LoadError::nonFiniteNumber;
        }
        if (stroke.thickness < 0) {
            return LoadError::negativeThickness;
        }
        if (LoadError e = checkPaint(stroke.paint); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// Nodes refer to their parent by index, with -1 for a root. Requiring each parent to come earlier
// rules out cycles and lets one forward pass visit parents before their children.
LoadError checkNodes(const std::vector<Node>& nodes) {
    std::vector<uint32_t> depth(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        if (!finite({node.x, node.y, node.rotation, node.scaleX, node.scaleY, node.opacity})) {
            return LoadError::nonFiniteNumber;
        }
        // The index is widened to a signed type so that a parent of -1 compares as -1; against an
        // unsigned index it could turn into a huge number and be refused.
        if (node.parent < -1 || node.parent >= int64_t(i)) {
            return LoadError::badParent;
        }
        // The parent's depth is already filled in, because its index is smaller than i. Parents
        // -1, 0, 1 give depths 1, 2, 3, and a depth equal to kMaxNodeDepth still passes.
        depth[i] = node.parent < 0 ? 1 : depth[size_t(node.parent)] + 1;
        if (depth[i] > kMaxNodeDepth) {
            return LoadError::nodeTreeTooDeep;
        }
        LoadError e = LoadError::none;
        if (node.kind == NodeKind::shape) {
            e = checkShape(node);
        } else if (node.kind == NodeKind::text) {
            e = checkText(node.textRun);
        }
        if (e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// Checks what a keyed property points at. Properties hosted by the artboard return early, so their
// node index is not examined; for the others the node index, the fit and the paint index are
// tested in that order, each relying on the one before.
LoadError checkTarget(const KeyedProperty& keyed, const std::vector<Node>& nodes) {
    const PropertyInfo& info = propertyInfo(keyed.property);
    if (info.host == PropertyHost::artboard) {
        for (const Keyframe& k : keyed.keyframes) {
            // An animated artboard size must stay above zero at each keyframe, the same rule
            // validateArtboard() applies to the static width and height.
            if (info.range == PropertyRange::positive && !(k.value > 0)) {
                return LoadError::badFrameSize;
            }
        }
        return LoadError::none;
    }
    if (keyed.node < 0 || size_t(keyed.node) >= nodes.size()) {
        return LoadError::nodeIndexOutOfRange;
    }
    const Node& node = nodes[size_t(keyed.node)];
    if (!propertyFits(keyed.property, node)) {
        return LoadError::propertyNotForNode;
    }
    // The paint index counts only for properties that work on a paint list; for the rest its value
    // is ignored. An empty list has a count of 0, so any index into it is refused.
    if (info.paints != PaintList::none && keyed.paintIndex >= paintCount(keyed.property, node)) {
        return LoadError::paintIndexOutOfRange;
    }
    return LoadError::none;
}

LoadError checkKeyframes(const KeyedProperty& keyed) {
    if (keyed.keyframes.empty()) {
        return LoadError::noKeyframes;
    }
    // Times may repeat but not go back: 0, 1, 1, 2 passes and 0, 2, 1 fails. Starting from 0 makes
    // a negative first time fail the same test.
    float previous = 0;
    for (const Keyframe& k : keyed.keyframes) {
        // A colour property keeps its data in the keyframe's color field, so value is not tested
        // for it. The four control values must be finite even when the interpolation is not cubic.
        if (!finite({k.time, k.x1, k.y1, k.x2, k.y2}) ||
            (!isColorProperty(keyed.property) && !finite({k.value}))) {
            return LoadError::nonFiniteNumber;
        }
        if (k.time < previous) {
            return LoadError::keyframesUnsorted;
        }
        previous = k.time;
        // With both x control values in 0..1 the curve's x never runs backwards, so each time
        // gives one eased value. The y values are left free, which allows a curve to overshoot.
        if (k.interpolation == Interpolation::cubic && (k.x1 < 0 || k.x1 > 1 || k.x2 < 0 || k.x2 > 1)) {
            return LoadError::badEasing;
        }
    }
    return LoadError::none;
}

LoadError checkAnimation(const Animation& animation, const std::vector<Node>& nodes) {
    if (!finite({animation.duration})) {
        return LoadError::nonFiniteNumber;
    }
    if (!(animation.duration > 0)) {
        return LoadError::badDuration;
    }
    for (const KeyedProperty& keyed : animation.properties) {
        // Keyframes go before the target, so an empty or unsorted list is reported even if the
        // node index is wrong too.
        if (LoadError e = checkKeyframes(keyed); e != LoadError::none) {
            return e;
        }
        if (LoadError e = checkTarget(keyed, nodes); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// What the state machine checks need from outside a single state. The machine is held by
// reference, so a context must not outlive it; animations is a count, and valid animation indices
// lie below it.
struct MachineContext {
    const StateMachine& machine;
    size_t animations;
};

LoadError checkNumberInput(uint32_t input, const MachineContext& c) {
    if (input >= c.machine.inputs.size()) {
        return LoadError::inputIndexOutOfRange;
    }
    return c.machine.inputs[input].kind == InputKind::number ? LoadError::none : LoadError::inputKindMismatch;
}

// A boolean input can only be compared for equality or inequality, and only with 0 or 1: "equal
// 0.5" and "greater 0" both give badConditionOp. For other input kinds any operator and any finite
// value pass.
LoadError checkCondition(const Condition& condition, const MachineContext& c) {
    if (condition.input >= c.machine.inputs.size()) {
        return LoadError::inputIndexOutOfRange;
    }
    if (!finite({condition.value})) {
        return LoadError::nonFiniteNumber;
    }
    if (c.machine.inputs[condition.input].kind == InputKind::boolean &&
        ((condition.op != ConditionOp::equal && condition.op != ConditionOp::notEqual) ||
         (condition.value != 0 && condition.value != 1))) {
        return LoadError::badConditionOp;
    }
    return LoadError::none;
}

// The target is an index into the states of the same layer, so a transition cannot cross layers.
// Its range is tested before the state is read. The mix duration may be 0 but not negative, while
// exitTime need only be finite.
LoadError checkTransition(const Transition& t, const Layer& layer, const MachineContext& c) {
    if (t.to >= layer.states.size()) {
        return LoadError::stateIndexOutOfRange;
    }
    StateKind target = layer.states[t.to].kind;
    if (target == StateKind::entry || target == StateKind::any) {
        return LoadError::badTransitionTarget;
    }
    if (!finite({t.duration, t.exitTime})) {
        return LoadError::nonFiniteNumber;
    }
    if (t.duration < 0) {
        return LoadError::badMixDuration;
    }
    for (const Condition& condition : t.conditions) {
        if (LoadError e = checkCondition(condition, c); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// One entry is enough. Values 0, 0.5, 1 pass, while 0, 0.5, 0.5 fails at the third entry.
LoadError checkBlend(const State& state, const MachineContext& c) {
    if (state.blend.empty()) {
        return LoadError::emptyBlendState;
    }
    for (size_t i = 0; i < state.blend.size(); ++i) {
        const BlendEntry& entry = state.blend[i];
        if (!finite({entry.value})) {
            return LoadError::nonFiniteNumber;
        }
        // Strictly increasing, so that weights between neighbours are well defined.
        if (i > 0 && !(entry.value > state.blend[i - 1].value)) {
            return LoadError::blendUnsorted;
        }
        if (entry.animation >= c.animations) {
            return LoadError::animationIndexOutOfRange;
        }
    }
    return LoadError::none;
}

LoadError checkState(const State& state, const Layer& layer, const MachineContext& c) {
    if (!finite({state.speed, state.timeScale})) {
        return LoadError::nonFiniteNumber;
    }
    LoadError e = LoadError::none;
    // Which references are tested depends on the kind: a blend state names its animations in its
    // entries, so its own animation index is ignored, and kinds that fall to the default have
    // neither index tested.
    switch (state.kind) {
    case StateKind::animation:
        e = state.animation < c.animations ? LoadError::none : LoadError::animationIndexOutOfRange;
        break;
    case StateKind::timeByNumber:
        e = state.animation < c.animations ? checkNumberInput(state.input, c)
                                           : LoadError::animationIndexOutOfRange;
        break;
    case StateKind::blend1D:
        e = checkNumberInput(state.input, c);
        if (e == LoadError::none) {
            e = checkBlend(state, c);
        }
        break;
    default:
        break;
    }
    // The loop condition includes e, so an error from the switch skips the transitions and is not
    // overwritten. Transitions are checked for every kind of state.
    for (size_t i = 0; e == LoadError::none && i < state.transitions.size(); ++i) {
        e = checkTransition(state.transitions[i], layer, c);
    }
    return e;
}

// Counts the special states first, so the cached indices are compared only once there is exactly
// one entry state and at most one any state. A layer without states ends as noEntryState.
LoadError checkLayer(const Layer& layer, const MachineContext& c) {
    int entries = 0;
    int anys = 0;
    for (size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].kind == StateKind::entry) {
            ++entries;
        } else if (layer.states[i].kind == StateKind::any) {
            ++anys;
        }
    }
    if (entries == 0) {
        return LoadError::noEntryState;
    }
    if (entries > 1) {
        return LoadError::multipleEntryStates;
    }
    if (anys > 1) {
        return LoadError::multipleAnyStates;
    }
    // The layer's cached indices must name those states.
    if (layer.entry >= layer.states.size() || layer.states[layer.entry].kind != StateKind::entry) {
        return LoadError::noEntryState;
    }
    // A negative index means there is no any state, and then the count must be 0. With one any
    // state at index 3, layer.any must be 3; -1 would be refused.
    bool anyMatches = layer.any < 0 ? anys == 0
                                    : size_t(layer.any) < layer.states.size() &&
                                          layer.states[size_t(layer.any)].kind == StateKind::any;
    if (!anyMatches) {
        return LoadError::multipleAnyStates;
    }
    for (const State& state : layer.states) {
        if (LoadError e = checkState(state, layer, c); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// Defaults are tested before the layers. Only boolean inputs are limited to 0 or 1; other kinds
// take any finite default. A machine without layers passes.
LoadError checkMachine(const StateMachine& machine, size_t animations) {
    for (const Input& input : machine.inputs) {
        if (!finite({input.defaultValue})) {
            return LoadError::nonFiniteNumber;
        }
        if (input.kind == InputKind::boolean && input.defaultValue != 0 && input.defaultValue != 1) {
            return LoadError::badInputDefault;
        }
    }
    MachineContext context{machine, animations};
    for (const Layer& layer : machine.layers) {
        if (LoadError e = checkLayer(layer, context); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

} // namespace

uint32_t pointsOf(PathVerb verb) {
    switch (verb) {
    case PathVerb::move:
    case PathVerb::line:
        return 1;
    case PathVerb::cubic:
        return 3;
    case PathVerb::close:
        return 0;
    }
    // Reached only for a value that is none of the enumerators, for example after a cast.
    return 0;
}

LoadError validateArtboard(const Artboard& artboard) {
    if (!finite({artboard.width, artboard.height, artboard.originX, artboard.originY})) {
        return LoadError::nonFiniteNumber;
    }
    if (!(artboard.width > 0 && artboard.height > 0)) {
        return LoadError::badFrameSize;
    }
    // Nodes go first because the animation checks look into them for the property fit and the
    // paint count.
    if (LoadError e = checkNodes(artboard.nodes); e != LoadError::none) {
        return e;
    }
    for (const Animation& animation : artboard.animations) {
        if (LoadError e = checkAnimation(animation, artboard.nodes); e != LoadError::none) {
            return e;
        }
    }
    for (const StateMachine& machine : artboard.stateMachines) {
        if (LoadError e = checkMachine(machine, artboard.animations.size()); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

// A file needs at least one artboard. They are checked in order, and the first failure ends the
// walk.
LoadError validate(const File& file) {
    if (file.artboards.empty()) {
        return LoadError::noArtboards;
    }
    for (const Artboard& artboard : file.artboards) {
        if (LoadError e = validateArtboard(artboard); e != LoadError::none) {
            return e;
        }
    }
    return LoadError::none;
}

} // namespace orvo::format
