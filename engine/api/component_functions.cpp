// Component functions: "componentGetWorldTransform", "componentSetWorldTransform",
// "componentSetLocalFromWorld". Matrices are in the artboard's drawing space (see
// runtime/artboard_instance.hpp for how the two setters persist).

#include "api_refs.hpp"
#include "engine_state.hpp"
#include "orvo_api.hpp"

namespace orvo::api {

namespace {

std::shared_ptr<runtime::ArtboardInstance> resolve(Handle component, const char* function, uint32_t* node) {
    const ComponentRef* ref = engineState().components.get(component, function);
    if (ref == nullptr) {
        return nullptr;
    }
    *node = ref->node;
    return ref->artboard.lock();
}

} // namespace

void componentGetWorldTransform(Handle component, float* out6) {
    if (out6 == nullptr) {
        return;
    }
    // A bad handle reads as the identity, so a caller's shared buffer never keeps an older answer.
    runtime::Mat2D m;
    uint32_t node = 0;
    if (auto artboard = resolve(component, "componentGetWorldTransform", &node)) {
        m = artboard->componentWorld(node);
    }
    const float values[6] = {m.xx, m.xy, m.yx, m.yy, m.tx, m.ty};
    for (int i = 0; i < 6; ++i) {
        out6[i] = values[i];
    }
}

void componentSetWorldTransform(Handle component, float xx, float xy, float yx, float yy, float tx,
                                float ty) {
    uint32_t node = 0;
    if (auto artboard = resolve(component, "componentSetWorldTransform", &node)) {
        artboard->setComponentWorld(node, runtime::Mat2D{xx, xy, yx, yy, tx, ty});
    }
}

void componentSetLocalFromWorld(Handle component, float xx, float xy, float yx, float yy, float tx,
                                float ty) {
    uint32_t node = 0;
    if (auto artboard = resolve(component, "componentSetLocalFromWorld", &node)) {
        artboard->setComponentLocalFromWorld(node, runtime::Mat2D{xx, xy, yx, yy, tx, ty});
    }
}

} // namespace orvo::api
