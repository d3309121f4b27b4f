/*
 * Steps one animation's clock, applies the animation to the artboard's pose at the new time and
 * commits that pose to the node states.
 */
#include "animation_instance.hpp"

#include "artboard_instance.hpp"

#include <cassert>

namespace orvo::runtime {

AnimationInstance::AnimationInstance(const std::shared_ptr<ArtboardInstance>& artboard, uint32_t animation)
    : _artboard(artboard), _animation(animation) {
    assert(artboard != nullptr && animation < artboard->model().animations.size());
}

void AnimationInstance::advance(float seconds) {
    // Holding this pointer keeps the artboard alive until commitPose has returned.
    const std::shared_ptr<ArtboardInstance> artboard = _artboard.lock();
    if (artboard == nullptr) {
        return;
    }
    const model::Animation& animation = artboard->model().animations[_animation];
    _clock.advance(seconds, animation.duration, animation.loop);
    artboard->pose().apply(_animation, _clock.time);
    artboard->commitPose();
}

} // namespace orvo::runtime
