#pragma once

// What the world holds: every object of a level is a SceneObject with a world-space box registered in
// one of the scene's two AABB trees and a classification that picks the tree, the draw pass and how
// other objects react to it.

#include "math/aabb.hpp"
#include "orvo_kestro.hpp"

#include <string_view>

namespace wendo {

// The index order is observable: the scene selects trees and draw lists by it.
enum class SceneClassification { ground, shadow, character, parallax, highParallax, sky };

class SceneObject {
public:
    virtual ~SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    virtual SceneClassification classification() const = 0;
    // The world-space box registered in the tree.
    virtual const AABB& bounds() const = 0;
    virtual void draw(kestro::Renderer& renderer) = 0;
    // Releases what the object owns; the base owns nothing.
    virtual void dispose() {}
    // Not empty for an object the scene keeps when it is removed, to restart it as the next object of
    // the same kind (Scene::takeSpare); the base is never kept.
    virtual std::string_view spareKind() const { return {}; }

    // The object's proxy in its scene tree: -1 until the scene adds it, kept after removal.
    int proxyId = -1;

protected:
    SceneObject() = default;
};

// Objects registered in the dynamic tree move; the others never do.
constexpr bool isDynamicClassification(SceneClassification c) {
    return c == SceneClassification::character || c == SceneClassification::sky;
}

} // namespace wendo
