#pragma once

// The animatable values of one artboard instance, gathered into slots: one slot per distinct target
// (node, property, paint index) that some animation of the artboard keys. Animations and state
// machines write slots; ArtboardInstance::commitPose copies them into the node states.
//
// State machine layers blend through accumulate/endLayer: within a layer every sampled animation
// adds weight x value, and endLayer sets each touched slot to value_below x (1 - total weight) +
// sum, so a slot keyed by only some of the mixed animations fades from / to the value underneath
// instead of jumping. Colours mix per channel (straight alpha); `visible` shows when the mixed value
// is at least 0.5.

#include "model.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace orvo::runtime {

struct SlotTarget {
    uint32_t node = 0; // unused for artboard properties
    model::Property property = model::Property::x;
    uint32_t paintIndex = 0;
};

struct SlotValue {
    float number = 0;       // every non-colour property; visible as 0 / 1
    model::Color color = 0; // colour properties
};

class Pose {
public:
    explicit Pose(const model::Artboard& artboard);

    size_t slotCount() const { return _targets.size(); }
    const SlotTarget& target(uint32_t slot) const { return _targets[slot]; }
    // Slot of keyed property `property` of animation `animation`, or -1 when its target does not
    // exist in the artboard (such properties are ignored).
    int32_t slotOf(uint32_t animation, uint32_t property) const { return _bindings[animation][property]; }
    const SlotValue& value(uint32_t slot) const { return _values[slot]; }

    // Every slot `animation` keys (valid ones only), in keyed-property order.
    std::span<const uint32_t> slotsOf(uint32_t animation) const { return _animationSlots[animation]; }

    // Sets the given slots back to the model's value.
    void resetToSetup(std::span<const uint32_t> slots);
    // Every slot back to the model's value with no change pending, as a new pose starts.
    void reset();

    // Writes `animation` sampled at `time` over the current values with full weight.
    void apply(uint32_t animation, float time);

    // Layer blending, see above. accumulate ignores weights <= 0.
    void beginLayer();
    void accumulate(uint32_t animation, float time, float weight);
    void endLayer();

    // Slots written since the last takeChanges, and nodes whose transform an animation wrote with
    // a positive weight since then. Used by ArtboardInstance::commitPose.
    std::span<const uint32_t> changedSlots() const { return _changed; }
    std::span<const uint32_t> animatedTransformNodes() const { return _transformNodes; }
    void clearChanges();

private:
    void markChanged(uint32_t slot);
    void setValue(uint32_t slot, SlotValue value);

    struct Accumulator {
        float sum[4] = {0, 0, 0, 0}; // number in [0]; colour channels a, r, g, b
        float weight = 0;
        uint32_t layer = 0; // layer stamp that touched it
    };

    const model::Artboard* _artboard;
    std::vector<SlotTarget> _targets;
    std::vector<SlotValue> _setup;
    std::vector<SlotValue> _values;
    std::vector<std::vector<int32_t>> _bindings;        // [animation][keyed property]
    std::vector<std::vector<uint32_t>> _animationSlots; // [animation]
    std::vector<Accumulator> _accumulators;
    std::vector<uint32_t> _touched;
    uint32_t _layerStamp = 0;
    std::vector<uint8_t> _changedFlag;
    std::vector<uint32_t> _changed;
    std::vector<uint8_t> _transformFlag; // per node
    std::vector<uint32_t> _transformNodes;
};

} // namespace orvo::runtime
