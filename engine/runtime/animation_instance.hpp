#pragma once

// A linear animation played directly on an artboard instance ("artboardAnimationNamed" /
// "animationInstanceAdvance"). advance() moves its time by its loop mode and writes its keyed values
// over the artboard's current values with full weight (no reset to the setup pose, so it can run
// alongside a state machine that keys other properties), then updates the artboard's transforms.

#include "animation_clock.hpp"

#include <cstdint>
#include <memory>

namespace orvo::runtime {

class ArtboardInstance;

class AnimationInstance {
public:
    // The instance refers to its artboard weakly: once the artboard is gone, advance does nothing.
    AnimationInstance(const std::shared_ptr<ArtboardInstance>& artboard, uint32_t animation);

    void advance(float seconds);

    uint32_t animation() const { return _animation; }
    float time() const { return _clock.time; }

private:
    std::weak_ptr<ArtboardInstance> _artboard;
    uint32_t _animation;
    AnimationClock _clock;
};

} // namespace orvo::runtime
