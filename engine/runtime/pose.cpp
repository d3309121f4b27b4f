/*
 * Turns keyframes into slot values. The constructor binds each keyed property to a slot or to -1,
 * and apply and accumulate then only follow those bindings. A state machine puts its accumulate
 * calls between beginLayer and endLayer, one pair per layer, and endLayer mixes the sums over what
 * earlier layers left in _values. Later writes go through setValue, except those of reset, so
 * _changed gathers the slots to copy out until clearChanges empties it.
 */
#include "pose.hpp"

#include "interpolation.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <tuple>

namespace orvo::runtime {

namespace {

using model::Property;

bool isArtboardProperty(Property p) {
    return model::propertyInfo(p).host == model::PropertyHost::artboard;
}

bool isTransformProperty(Property p) {
    return model::propertyInfo(p).effect == model::PropertyEffect::transform;
}

// Whether the target exists in the artboard, by the same rules the reader validates files with
// (models built in code may still name a node or paint that is not there).
bool targetExists(const model::Artboard& artboard, const SlotTarget& target) {
    if (isArtboardProperty(target.property)) {
        return true;
    }
    if (target.node >= artboard.nodes.size()) {
        return false;
    }
    const model::Node& node = artboard.nodes[target.node];
    return model::propertyFits(target.property, node) &&
           (model::propertyInfo(target.property).paints == model::PaintList::none ||
            target.paintIndex < model::paintCount(target.property, node));
}

// Reads the model's own value for a target that has passed targetExists, since node and paintIndex
// are used as indices unchecked. The artboard sizes are answered first because their node is a
// placeholder 0, which an artboard without nodes does not have.
SlotValue setupValue(const model::Artboard& artboard, const SlotTarget& target) {
    if (target.property == Property::artboardWidth) {
        return {artboard.width, 0};
    }
    if (target.property == Property::artboardHeight) {
        return {artboard.height, 0};
    }
    const model::Node& node = artboard.nodes[target.node];
    switch (target.property) {
    case Property::x:
        return {node.x, 0};
    case Property::y:
        return {node.y, 0};
    case Property::rotation:
        return {node.rotation, 0};
    case Property::scaleX:
        return {node.scaleX, 0};
    case Property::scaleY:
        return {node.scaleY, 0};
    case Property::opacity:
        return {node.opacity, 0};
    case Property::visible:
        return {node.visible ? 1.0f : 0.0f, 0};
    case Property::fillColor:
        return {0, node.fills[target.paintIndex].paint.color};
    case Property::strokeColor:
        return {0, node.strokes[target.paintIndex].paint.color};
    case Property::strokeThickness:
        return {node.strokes[target.paintIndex].thickness, 0};
    case Property::textColor:
        return {0, node.textRun.color};
    case Property::geometryX:
        return {node.geometry.x, 0};
    case Property::geometryY:
        return {node.geometry.y, 0};
    case Property::geometryWidth:
        return {node.geometry.width, 0};
    case Property::geometryHeight:
        return {node.geometry.height, 0};
    case Property::cornerRadius:
        return {node.geometry.cornerRadius, 0};
    case Property::artboardWidth:
    case Property::artboardHeight:
        break; // answered above
    }
    return {0, 0};
}

// Index 0 is alpha, then red, green and blue: for 0x80FF0000, index 0 shifts by 24 and gives 128,
// index 1 shifts by 16 and gives 255.
float channel(model::Color color, int index) {
    return static_cast<float>((color >> (24 - 8 * index)) & 0xFF);
}

} // namespace

// Slots are numbered by first appearance across the animations. Animations that key the same
// target share its slot, which is what lets them blend. The pose keeps a pointer to the artboard,
// so the artboard must outlive it.
Pose::Pose(const model::Artboard& artboard) : _artboard(&artboard) {
    std::map<std::tuple<uint32_t, uint8_t, uint32_t>, uint32_t> slots;
    std::vector<int64_t> lastAnimation; // per slot: the last animation bound to it
    _bindings.resize(artboard.animations.size());
    _animationSlots.resize(artboard.animations.size());
    for (size_t a = 0; a < artboard.animations.size(); ++a) {
        const auto& properties = artboard.animations[a].properties;
        _bindings[a].assign(properties.size(), -1);
        for (size_t p = 0; p < properties.size(); ++p) {
            const model::KeyedProperty& keyed = properties[p];
            // Fields that a property ignores are set to 0, so that stray values in them cannot
            // split one target into two slots.
            SlotTarget target{
                isArtboardProperty(keyed.property) ? 0u : static_cast<uint32_t>(keyed.node), keyed.property,
                model::propertyInfo(keyed.property).paints != model::PaintList::none ? keyed.paintIndex : 0u};
            // A property skipped here keeps the -1 assigned above, which apply and accumulate pass
            // over.
            if (keyed.keyframes.empty() || (!isArtboardProperty(keyed.property) && keyed.node < 0) ||
                !targetExists(artboard, target)) {
                continue;
            }
            const auto key =
                std::make_tuple(target.node, static_cast<uint8_t>(target.property), target.paintIndex);
            // The proposed number is the current size of _targets and is used only on insertion;
            // the three vectors below grow together so that it indexes each of them.
            auto [it, inserted] = slots.emplace(key, static_cast<uint32_t>(_targets.size()));
            if (inserted) {
                _targets.push_back(target);
                _setup.push_back(setupValue(artboard, target));
                lastAnimation.push_back(-1);
            }
            // A target keyed twice by one animation counts once (the first keys win), so blending
            // never weighs it double.
            if (lastAnimation[it->second] == static_cast<int64_t>(a)) {
                continue;
            }
            lastAnimation[it->second] = static_cast<int64_t>(a);
            _bindings[a][p] = static_cast<int32_t>(it->second);
            _animationSlots[a].push_back(it->second);
        }
    }
    _values = _setup;
    _accumulators.resize(_targets.size());
    _changedFlag.assign(_targets.size(), 0);
    _transformFlag.assign(artboard.nodes.size(), 0);
    // Each list holds a slot (or node) at most once, so reserved whole they never grow while the
    // pose animates: an instance made at load allocates nothing when its animations first play.
    _changed.reserve(_targets.size());
    _touched.reserve(_targets.size());
    _transformNodes.reserve(artboard.nodes.size());
}

void Pose::markChanged(uint32_t slot) {
    if (!_changedFlag[slot]) {
        _changedFlag[slot] = 1;
        _changed.push_back(slot);
    }
}

// Marks the slot even when the new value equals the old, so a listed slot was written but has not
// necessarily altered.
void Pose::setValue(uint32_t slot, SlotValue value) {
    _values[slot] = value;
    markChanged(slot);
}

// Only flags named in the lists are cleared, so the cost follows the number of changes and not the
// size of the artboard.
void Pose::clearChanges() {
    for (uint32_t slot : _changed) {
        _changedFlag[slot] = 0;
    }
    _changed.clear();
    for (uint32_t node : _transformNodes) {
        _transformFlag[node] = 0;
    }
    _transformNodes.clear();
}

void Pose::reset() {
    // Copied directly and not through setValue, which would put the slots on the changed list.
    std::copy(_setup.begin(), _setup.end(), _values.begin());
    clearChanges();
    _touched.clear();
}

// Goes through setValue so that a slot which no animation writes this time is still reported, and
// its old value replaced in the node state.
void Pose::resetToSetup(std::span<const uint32_t> slots) {
    for (uint32_t slot : slots) {
        setValue(slot, _setup[slot]);
    }
}

void Pose::apply(uint32_t animation, float time) {
    assert(animation < _bindings.size());
    const auto& properties = _artboard->animations[animation].properties;
    for (size_t p = 0; p < properties.size(); ++p) {
        const int32_t slot = _bindings[animation][p];
        if (slot < 0) {
            continue;
        }
        const SampledValue v = sample(properties[p], time);
        setValue(static_cast<uint32_t>(slot), SlotValue{v.number, v.color});
        const SlotTarget& target = _targets[static_cast<uint32_t>(slot)];
        // Recorded per node: keying x, y and rotation of one node lists it once.
        if (isTransformProperty(target.property) && !_transformFlag[target.node]) {
            _transformFlag[target.node] = 1;
            _transformNodes.push_back(target.node);
        }
    }
}

// Moving the stamp on makes the old sums stale all at once. accumulate clears an accumulator at
// its first use in the layer, so slots that are not keyed cost nothing.
void Pose::beginLayer() {
    ++_layerStamp;
    if (_layerStamp == 0) { // wrapped: no accumulator may look touched
        for (Accumulator& a : _accumulators) {
            a.layer = 0;
        }
        _layerStamp = 1;
    }
    _touched.clear();
}

void Pose::accumulate(uint32_t animation, float time, float weight) {
    assert(animation < _bindings.size());
    // Written as a negation so that a NaN weight is refused as well.
    if (!(weight > 0)) {
        return;
    }
    const auto& properties = _artboard->animations[animation].properties;
    for (size_t p = 0; p < properties.size(); ++p) {
        const int32_t index = _bindings[animation][p];
        if (index < 0) {
            continue;
        }
        const auto slot = static_cast<uint32_t>(index);
        Accumulator& acc = _accumulators[slot];
        if (acc.layer != _layerStamp) {
            acc = Accumulator{};
            acc.layer = _layerStamp;
            _touched.push_back(slot);
        }
        const SampledValue v = sample(properties[p], time);
        // Colours are summed channel by channel, because weighting the packed integer would carry
        // from one channel into the next.
        if (model::isColorProperty(_targets[slot].property)) {
            for (int c = 0; c < 4; ++c) {
                acc.sum[c] += weight * channel(v.color, c);
            }
        } else {
            acc.sum[0] += weight * v.number;
        }
        // The weight is kept per slot, as the animations being mixed may key different targets.
        acc.weight += weight;
        const SlotTarget& target = _targets[slot];
        if (isTransformProperty(target.property) && !_transformFlag[target.node]) {
            _transformFlag[target.node] = 1;
            _transformNodes.push_back(target.node);
        }
    }
}

void Pose::endLayer() {
    for (uint32_t slot : _touched) {
        const Accumulator& acc = _accumulators[slot];
        // With 10 underneath and a single animation giving 30 at weight 0.25, the result is 10 x
        // 0.75 + 7.5 = 15. At a total weight of 1 nothing underneath shows, and max keeps a larger
        // total from subtracting it.
        const float below = std::max(0.0f, 1.0f - acc.weight);
        SlotValue value = _values[slot];
        if (model::isColorProperty(_targets[slot].property)) {
            model::Color mixed = 0;
            for (int c = 0; c < 4; ++c) {
                // Rounded because the cast alone would turn 127.9 into 127, and clamped because a
                // channel above 255 would spill into its neighbour's bits.
                const float v =
                    std::clamp(std::round(channel(value.color, c) * below + acc.sum[c]), 0.0f, 255.0f);
                mixed |= static_cast<model::Color>(v) << (24 - 8 * c);
            }
            value.color = mixed;
        } else if (model::propertyInfo(_targets[slot].property).value == model::PropertyValue::flag) {
            // The comparison applies to the whole sum. A tie shows the node: hidden underneath and
            // visible at weight 0.5 gives 0.5, hence 1.
            value.number = value.number * below + acc.sum[0] >= 0.5f ? 1.0f : 0.0f;
        } else {
            value.number = value.number * below + acc.sum[0];
        }
        setValue(slot, value);
    }
    _touched.clear();
}

} // namespace orvo::runtime
