// Artboard instance functions: "artboardAnimationNamed", "artboardComponentNamed", "artboardSetText",
// "artboardBounds", "artboardSetFrameOrigin", "artboardSetRenderTransform", "animationInstanceAdvance".

#include "api_refs.hpp"
#include "engine_state.hpp"
#include "frame_stages.hpp"
#include "orvo_api.hpp"
#include "runtime/animation_instance.hpp"

namespace orvo::api {

// A null name, an unknown name and a handle that is not live all give 0, but only the bad handle
// is reported.
Handle artboardAnimationNamed(Handle artboard, const char* name) {
    constexpr const char* kFunction = "artboardAnimationNamed";
    EngineState& state = engineState();
    // Shared ownership rather than get, because a new AnimationInstance is constructed from the
    // shared pointer.
    std::shared_ptr<runtime::ArtboardInstance> instance = state.artboards.share(artboard, kFunction);
    if (instance == nullptr || name == nullptr) {
        return 0;
    }
    const int32_t index = instance->findAnimation(name);
    if (index < 0) {
        return 0;
    }
    const auto animation = static_cast<uint32_t>(index);
    // The lambda runs only on the first lookup of this animation. Later lookups return the same
    // handle, so callers that ask for one name on one artboard advance the same animation
    // instance.
    return state.partOf(artboard, HandleKind::animation, animation, state.animations,
                        [&] { return std::make_shared<runtime::AnimationInstance>(instance, animation); });
}

Handle artboardComponentNamed(Handle artboard, const char* name) {
    constexpr const char* kFunction = "artboardComponentNamed";
    EngineState& state = engineState();
    std::shared_ptr<runtime::ArtboardInstance> instance = state.artboards.share(artboard, kFunction);
    if (instance == nullptr || name == nullptr) {
        return 0;
    }
    const int32_t index = instance->findNode(name);
    if (index < 0) {
        return 0;
    }
    const auto node = static_cast<uint32_t>(index);
    // Keyed by node index, so a repeated lookup makes no second ComponentRef.
    return state.partOf(artboard, HandleKind::component, node, state.components, [&] {
        auto ref = std::make_shared<ComponentRef>();
        // Stored as a weak pointer, so a component handle does not keep its artboard alive.
        ref->artboard = instance;
        ref->node = node;
        return ref;
    });
}

// False for a null argument or a bad handle, otherwise the answer of the instance. An empty text
// is not null and is passed on.
bool artboardSetText(Handle artboard, const char* name, const char* text) {
    runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "artboardSetText");
    if (instance == nullptr || name == nullptr || text == nullptr) {
        return false;
    }
    return instance->setText(name, text);
}

void artboardBounds(Handle artboard, float* out4) {
    if (out4 == nullptr) {
        return;
    }
    // A bad handle reads as an empty box, so a caller's shared buffer never keeps an older answer.
    runtime::Bounds bounds;
    // A plain pointer is enough here, as it is not kept beyond the call.
    if (const runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "artboardBounds")) {
        bounds = instance->bounds();
    }
    out4[0] = bounds.minX;
    out4[1] = bounds.minY;
    out4[2] = bounds.maxX;
    out4[3] = bounds.maxY;
}

bool artboardSetFrameOrigin(Handle artboard, bool frameOrigin) {
    runtime::ArtboardInstance* instance = engineState().artboards.get(artboard, "artboardSetFrameOrigin");
    // The null test comes first, so a bad handle gives false without touching an instance.
    return instance != nullptr && instance->setFrameOrigin(frameOrigin);
}

void artboardSetRenderTransform(Handle artboard, float xx, float xy, float yx, float yy, float tx, float ty) {
    if (runtime::ArtboardInstance* instance =
            engineState().artboards.get(artboard, "artboardSetRenderTransform")) {
        // The six values keep the order of the parameters: xx, xy, yx, yy, then the translation
        // tx, ty.
        instance->setRenderTransform(runtime::Mat2D{xx, xy, yx, yy, tx, ty});
    }
}

void animationInstanceAdvance(Handle animation, float seconds) {
    // Lives until the function returns, so the handle lookup falls within the stage as well as the
    // advance.
    const frame_stages::Scope stage(frame_stages::Stage::engineAdvance);
    if (runtime::AnimationInstance* instance =
            engineState().animations.get(animation, "animationInstanceAdvance")) {
        instance->advance(seconds);
    }
}

} // namespace orvo::api
