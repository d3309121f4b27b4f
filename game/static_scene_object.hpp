#pragma once

// Scenery: objects that never move and share the level's background artboards (referenced, never
// owned: the level's loaded assets release them). Trees and clouds are parallax layers; shadows are
// not drawn one by one but merged into the frame's shadow path by the scene.

#include "math/vec2d.hpp"
#include "scenery.hpp"

namespace wendo {

class StaticSceneObject : public SceneObject {
public:
    // bounds = the artboard's bounds moved by `position`, computed once.
    StaticSceneObject(kestro::Artboard& artboard, const Vec2D& position);

    SceneClassification classification() const override { return SceneClassification::ground; }
    const AABB& bounds() const override { return _bounds; }
    // Draws the shared artboard translated to `position`; leaves the renderer's state as it was.
    void draw(kestro::Renderer& renderer) override;

    kestro::Artboard& artboard() const { return *_artboard; }
    const Vec2D& position() const { return _position; }

private:
    kestro::Artboard* _artboard;
    AABB _bounds;
    Vec2D _position;
};

class TreeSceneObject final : public StaticSceneObject {
public:
    using StaticSceneObject::StaticSceneObject;
    SceneClassification classification() const override { return SceneClassification::parallax; }
};

class CloudSceneObject final : public StaticSceneObject {
public:
    using StaticSceneObject::StaticSceneObject;
    SceneClassification classification() const override { return SceneClassification::highParallax; }
};

// Never drawn through draw(): the scene adds the artboard's shapes at `position` to its shadow path.
class ShadowSceneObject final : public StaticSceneObject {
public:
    using StaticSceneObject::StaticSceneObject;
    SceneClassification classification() const override { return SceneClassification::shadow; }
};

} // namespace wendo
