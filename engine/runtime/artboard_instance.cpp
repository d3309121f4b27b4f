/*
 * Turns pose values and direct overrides into a world matrix, opacity and visibility for each
 * node. Animations fill the pose; `commitPose` copies its changed slots into the node states, and
 * `updateWorld` then walks the nodes in model order, so a parent is finished before its children
 * read it. The component and frame origin setters end in the same walk, while text and the render
 * transform do not need it. Version counters follow geometry, paint and text; placement has none
 * because it is recomputed on every walk.
 */
#include "artboard_instance.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orvo::runtime {

namespace {

// The node's placement as the model gives it: values without change counters.
void placeAsModel(const model::Node& node, NodeState& s) {
    s.x = node.x;
    s.y = node.y;
    s.rotation = node.rotation;
    s.scaleX = node.scaleX;
    s.scaleY = node.scaleY;
    s.opacity = node.opacity;
    s.visible = node.visible;
}

NodeState initialState(const model::Node& node) {
    NodeState s;
    placeAsModel(node, s);
    s.geometryX = node.geometry.x;
    s.geometryY = node.geometry.y;
    s.geometryWidth = node.geometry.width;
    s.geometryHeight = node.geometry.height;
    s.cornerRadius = node.geometry.cornerRadius;
    s.fillColors.reserve(node.fills.size());
    for (const model::Fill& fill : node.fills) {
        s.fillColors.push_back(fill.paint.color);
    }
    s.strokeColors.reserve(node.strokes.size());
    s.strokeThickness.reserve(node.strokes.size());
    for (const model::Stroke& stroke : node.strokes) {
        s.strokeColors.push_back(stroke.paint.color);
        s.strokeThickness.push_back(stroke.thickness);
    }
    s.text = node.textRun.text;
    s.textColor = node.textRun.color;
    return s;
}

// Stores `value` in `field` and moves `version` on when it differs.
template <typename T>
void store(T& field, T value, uint32_t& version) {
    // Zero and negative zero compare equal and leave the counter alone, while a NaN differs even
    // from itself and moves it.
    if (!(field == value)) {
        field = value;
        ++version;
    }
}

// `s` as initialState(node) makes it, in its own storage and with its change counters moved on
// wherever a covered value differs.
void restoreInitial(const model::Node& node, NodeState& s) {
    placeAsModel(node, s);
    store(s.geometryX, node.geometry.x, s.geometryVersion);
    store(s.geometryY, node.geometry.y, s.geometryVersion);
    store(s.geometryWidth, node.geometry.width, s.geometryVersion);
    store(s.geometryHeight, node.geometry.height, s.geometryVersion);
    store(s.cornerRadius, node.geometry.cornerRadius, s.geometryVersion);
    // The loops below index the state's lists by the model's counts. This holds because
    // initialState sized the lists from the same node and writes only replace elements.
    assert(s.fillColors.size() == node.fills.size() && s.strokeColors.size() == node.strokes.size());
    for (size_t i = 0; i < node.fills.size(); ++i) {
        store(s.fillColors[i], node.fills[i].paint.color, s.paintVersion);
    }
    for (size_t i = 0; i < node.strokes.size(); ++i) {
        store(s.strokeColors[i], node.strokes[i].paint.color, s.paintVersion);
        store(s.strokeThickness[i], node.strokes[i].thickness, s.paintVersion);
    }
    store(s.textColor, node.textRun.color, s.paintVersion);
    if (s.text != node.textRun.text) {
        s.text.assign(node.textRun.text);
        ++s.textVersion;
    }
    // The node's world matrix still shows the old override until the caller runs updateWorld.
    s.transformOverride = TransformOverride::none;
    s.overrideMatrix = Mat2D();
}

// One non-finite component would spread through the matrix products to every node that inherits
// from this one.
bool isFinite(const Mat2D& m) {
    return std::isfinite(m.xx) && std::isfinite(m.xy) && std::isfinite(m.yx) && std::isfinite(m.yy) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

} // namespace

// Relies on the members' declaration order: `_file` takes over the argument before `_model` points
// into it, and the pose and size then read `_model`. Owning the file keeps that raw pointer valid.
// An artboard index out of range throws from `at`.
ArtboardInstance::ArtboardInstance(std::shared_ptr<const model::File> file, uint32_t artboard)
    : _file(std::move(file)), _model(&_file->artboards.at(artboard)), _pose(*_model), _width(_model->width),
      _height(_model->height) {
    _nodes.reserve(_model->nodes.size());
    for (const model::Node& node : _model->nodes) {
        _nodes.push_back(initialState(node));
    }
    updateWorld();
}

void ArtboardInstance::reset() {
    for (size_t i = 0; i < _nodes.size(); ++i) {
        restoreInitial(_model->nodes[i], _nodes[i]);
    }
    _pose.reset();
    _width = _model->width;
    _height = _model->height;
    _frameOrigin = true;
    _renderTransform = Mat2D();
    // Has to come last, since the origin shift reads the frame flag and size restored above.
    updateWorld();
}

// Uses the animated size, so with the flag off, a frame animation also moves the root nodes. An
// origin of 0.5, 0.5 in a 400 by 600 frame gives a translation of -200, -300.
Mat2D ArtboardInstance::originShift() const {
    if (_frameOrigin) {
        return Mat2D::identity();
    }
    return Mat2D::translation(-originX() * _width, -originY() * _height);
}

Bounds ArtboardInstance::bounds() const {
    const Mat2D shift = originShift();
    return Bounds{shift.tx, shift.ty, shift.tx + _width, shift.ty + _height};
}

// Unnamed nodes are passed over, so an empty name gives -1 rather than the first node without a
// name.
int32_t ArtboardInstance::findNode(std::string_view name) const {
    for (size_t i = 0; i < _model->nodes.size(); ++i) {
        if (!_model->nodes[i].name.empty() && _model->nodes[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t ArtboardInstance::findAnimation(std::string_view name) const {
    for (size_t i = 0; i < _model->animations.size(); ++i) {
        if (_model->animations[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool ArtboardInstance::setText(std::string_view name, std::string_view text) {
    for (size_t i = 0; i < _model->nodes.size(); ++i) {
        const model::Node& node = _model->nodes[i];
        // The kind is part of the match, so an earlier group or shape with the same name does not
        // hide the text run.
        if (node.kind == model::NodeKind::text && !node.name.empty() && node.name == name) {
            NodeState& state = _nodes[i];
            // Setting the same text still reports success, but leaves the version alone so that a
            // cached layout stays valid.
            if (state.text != text) {
                state.text.assign(text);
                ++state.textVersion;
            }
            return true;
        }
    }
    return false;
}

void ArtboardInstance::setRenderTransform(const Mat2D& transform) {
    if (isFinite(transform)) {
        _renderTransform = transform;
    }
}

bool ArtboardInstance::setFrameOrigin(bool frameOrigin) {
    if (_frameOrigin == frameOrigin) {
        return false;
    }
    _frameOrigin = frameOrigin;
    // The shift acts as the parent matrix of root nodes, so the change reaches the rest through
    // them. A node pinned by setComponentWorld keeps its matrix.
    updateWorld();
    return true;
}

void ArtboardInstance::setComponentWorld(uint32_t node, const Mat2D& world) {
    assert(node < _nodes.size());
    if (!isFinite(world)) {
        return;
    }
    _nodes[node].transformOverride = TransformOverride::world;
    _nodes[node].overrideMatrix = world;
    updateWorld();
}

void ArtboardInstance::setComponentLocalFromWorld(uint32_t node, const Mat2D& world) {
    assert(node < _nodes.size());
    if (!isFinite(world)) {
        return;
    }
    const int32_t parent = _model->nodes[node].parent;
    // Must stay the same test as in updateWorld. Otherwise the local matrix would be solved
    // against one parent and later multiplied by another.
    const bool hasParent = parent >= 0 && static_cast<uint32_t>(parent) < node;
    const Mat2D parentWorld = hasParent ? _nodes[static_cast<size_t>(parent)].world : originShift();
    Mat2D inverse;
    // A parent scaled to zero on an axis has no inverse, and no local matrix could then reach an
    // arbitrary `world`.
    if (!parentWorld.invert(&inverse)) {
        return;
    }
    _nodes[node].transformOverride = TransformOverride::local;
    // With the parent at translation 10, 0 and `world` at 30, 0, the local matrix is translation
    // 20, 0. updateWorld multiplies the parent back in and arrives at 30, 0.
    _nodes[node].overrideMatrix = inverse * world;
    updateWorld();
}

void ArtboardInstance::writeSlot(uint32_t slot) {
    const SlotTarget& target = _pose.target(slot);
    const SlotValue& v = _pose.value(slot);
    using model::Property;
    // Frame properties are handled before `target.node` is used as an index, because the node
    // number has no meaning for them.
    if (model::propertyInfo(target.property).effect == model::PropertyEffect::frame) {
        (target.property == Property::artboardWidth ? _width : _height) = v.number;
        return;
    }
    NodeState& n = _nodes[target.node];
    switch (target.property) {
    case Property::x:
        n.x = v.number;
        break;
    case Property::y:
        n.y = v.number;
        break;
    case Property::rotation:
        n.rotation = v.number;
        break;
    case Property::scaleX:
        n.scaleX = v.number;
        break;
    case Property::scaleY:
        n.scaleY = v.number;
        break;
    case Property::opacity:
        n.opacity = v.number;
        break;
    case Property::visible:
        n.visible = v.number != 0;
        break;
    case Property::fillColor:
        // The list has one entry per fill in the model, so `paintIndex` must be below that count.
        // The stroke cases below need the same.
        store(n.fillColors[target.paintIndex], v.color, n.paintVersion);
        break;
    case Property::strokeColor:
        store(n.strokeColors[target.paintIndex], v.color, n.paintVersion);
        break;
    case Property::strokeThickness:
        store(n.strokeThickness[target.paintIndex], v.number, n.paintVersion);
        break;
    case Property::textColor:
        store(n.textColor, v.color, n.paintVersion);
        break;
    case Property::geometryX:
        store(n.geometryX, v.number, n.geometryVersion);
        break;
    case Property::geometryY:
        store(n.geometryY, v.number, n.geometryVersion);
        break;
    case Property::geometryWidth:
        store(n.geometryWidth, v.number, n.geometryVersion);
        break;
    case Property::geometryHeight:
        store(n.geometryHeight, v.number, n.geometryVersion);
        break;
    case Property::cornerRadius:
        store(n.cornerRadius, v.number, n.geometryVersion);
        break;
    case Property::artboardWidth:
    case Property::artboardHeight:
        break; // written above
    }
}

// Brings the node states up to date with the pose. Slots are written first, then overrides give
// way to animated transforms, and the world walk comes last so that it sees both.
void ArtboardInstance::commitPose() {
    for (uint32_t slot : _pose.changedSlots()) {
        writeSlot(slot);
    }
    for (uint32_t node : _pose.animatedTransformNodes()) {
        // The override only hid x, y, rotation and scale without changing them, so the node goes
        // back to those fields, including what was just written.
        _nodes[node].transformOverride = TransformOverride::none;
    }
    // Both lists above must be read before the pose forgets its changes.
    _pose.clearChanges();
    updateWorld();
}

void ArtboardInstance::updateWorld() {
    const Mat2D shift = originShift();
    for (size_t i = 0; i < _nodes.size(); ++i) {
        NodeState& n = _nodes[i];
        const int32_t parent = _model->nodes[i].parent;
        // The reader guarantees parents come first; a model built in code that breaks this is drawn
        // at the root level rather than read out of order.
        const NodeState* p =
            parent >= 0 && static_cast<size_t>(parent) < i ? &_nodes[static_cast<size_t>(parent)] : nullptr;
        const Mat2D& parentWorld = p != nullptr ? p->world : shift;
        switch (n.transformOverride) {
        case TransformOverride::world:
            // The pin covers the matrix alone; opacity and visibility below still pass through the
            // parent.
            n.world = n.overrideMatrix;
            break;
        case TransformOverride::local:
            n.world = parentWorld * n.overrideMatrix;
            break;
        case TransformOverride::none:
            n.world = parentWorld * Mat2D::fromTransform(n.x, n.y, n.rotation, n.scaleX, n.scaleY);
            break;
        }
        // Overshooting easings may take opacity outside [0, 1].
        n.worldOpacity = std::clamp(n.opacity, 0.0f, 1.0f) * (p != nullptr ? p->worldOpacity : 1.0f);
        // A hidden ancestor hides its whole subtree, whatever the nodes' own flags say.
        n.shown = n.visible && (p == nullptr || p->shown);
    }
}

} // namespace orvo::runtime
