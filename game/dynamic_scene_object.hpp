#pragma once

// The base of everything that moves: the hero, zombies, flying heads and limbs, pickups and the level's
// gate and fence. A dynamic object has an artboard instance and its state machine of its own (or, for
// the hero, borrowed from the level's loaded assets), lives in the scene's dynamic tree, and is drawn by
// the scene through the engine's batch of state machines under its render transform.

#include "math/mat2d.hpp"
#include "math/vec2d.hpp"
#include "scenery.hpp"

#include <memory>

namespace wendo {

class Scene;

class DynamicSceneObject : public SceneObject {
public:
    // Takes ownership of both; dispose() releases the machine, then the artboard. Sets the artboard's
    // render transform to renderTransform().
    DynamicSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                       std::unique_ptr<kestro::StateMachine> stateMachine, const Vec2D& position,
                       Scene& scene);

    SceneClassification classification() const override { return SceneClassification::character; }
    const AABB& bounds() const override { return _bounds; }
    void draw(kestro::Renderer& renderer) override;
    void dispose() override;

    // One step; false asks the scene to remove the object. The base keeps it and does nothing.
    virtual bool advance(double seconds);
    // Whether the scene draws the object this frame.
    virtual bool doesDraw() const { return true; }
    // The transform the engine's batch draws the artboard with: a translation to the position.
    virtual Mat2D renderTransform() const;

    // Moves by `delta` (zero included): new position, bounds from the artboard's current bounds,
    // render transform, and re-places the proxy in the scene's dynamic tree. The object must have been
    // added to the scene.
    void move(const Vec2D& delta);

    Scene& scene() const { return *_scene; }
    kestro::Artboard& artboard() const { return *_artboard; }
    kestro::StateMachine& stateMachine() const { return *_stateMachine; }
    const Vec2D& position() const { return _position; }

protected:
    // For an object whose artboard and machine belong to someone else (the hero): nothing is released
    // by dispose().
    DynamicSceneObject(kestro::Artboard& artboard, kestro::StateMachine& stateMachine, const Vec2D& position,
                       Scene& scene);

    // For an object the scene keeps as a spare: puts it at `position` as the constructor does (bounds,
    // render transform); the scene creates its proxy when it is added again.
    void restartAt(const Vec2D& position);
    // Writes renderTransform() into the artboard. Constructors of subclasses that override
    // renderTransform() call it again once their own fields are set.
    void applyRenderTransform();
    // For objects drawn scaled about their position (flying pieces): bounds = the artboard's bounds
    // scaled about its origin by `scale`, then moved to the position; re-places the proxy and writes
    // the render transform.
    void placeScaled(double scale);
    // Draws the artboard under renderTransform(), leaving the renderer's state as it was.
    void drawWithRenderTransform(kestro::Renderer& renderer);

    Vec2D _position;
    AABB _bounds;

private:
    void _initialise();

    Scene* _scene;
    std::unique_ptr<kestro::Artboard> _ownedArtboard;
    std::unique_ptr<kestro::StateMachine> _ownedMachine;
    kestro::Artboard* _artboard;
    kestro::StateMachine* _stateMachine;
};

} // namespace wendo
