/*
 * Keeps a moving object's position, bounds and artboard transform in step, and refreshes its proxy
 * in the scene's dynamic tree after a move. Both constructors and restartAt() go through
 * _initialise(), which leaves the object without a proxy, while move() and placeScaled() expect it
 * to have one.
 */
#include "dynamic_scene_object.hpp"

#include "frame_stages.hpp"
#include "scene.hpp"

#include <cassert>

namespace wendo {

DynamicSceneObject::DynamicSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                                       std::unique_ptr<kestro::StateMachine> stateMachine,
                                       const Vec2D& position, Scene& scene)
    : _position(position), _scene(&scene), _ownedArtboard(std::move(artboard)),
      _ownedMachine(std::move(stateMachine)), _artboard(_ownedArtboard.get()),
      _stateMachine(_ownedMachine.get()) {
    _initialise();
}

DynamicSceneObject::DynamicSceneObject(kestro::Artboard& artboard, kestro::StateMachine& stateMachine,
                                       const Vec2D& position, Scene& scene)
    : _position(position), _scene(&scene), _artboard(&artboard), _stateMachine(&stateMachine) {
    _initialise();
}

void DynamicSceneObject::_initialise() {
    assert(_artboard != nullptr && _stateMachine != nullptr &&
           "a dynamic object needs an artboard and a machine");
    _bounds = _artboard->bounds().offset(_position.x, _position.y);
    // -1 marks the object as not in the tree. The old number is dropped here, not released, so a
    // spare must be out of the tree before restartAt().
    proxyId = -1;
    // In a constructor this virtual call reaches this class's renderTransform(), not a subclass's.
    applyRenderTransform();
}

void DynamicSceneObject::restartAt(const Vec2D& position) {
    _position = position;
    _initialise();
}

void DynamicSceneObject::applyRenderTransform() {
    _artboard->setRenderTransform(renderTransform());
}

void DynamicSceneObject::placeScaled(double scale) {
    // The box is scaled before it is offset, so the position itself is not scaled: 0 to 100 at
    // scale 0.5 and position 10 spans 10 to 60.
    const AABB box = _artboard->bounds();
    _bounds = AABB::fromValues(box[0] * scale, box[1] * scale, box[2] * scale, box[3] * scale)
                  .offset(_position.x, _position.y);
    {
        const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
        static_cast<void>(_scene->dynamicTree.placeProxy(proxyId, _bounds));
    }
    applyRenderTransform();
}

void DynamicSceneObject::drawWithRenderTransform(kestro::Renderer& renderer) {
    renderer.save();
    renderer.transform(renderTransform());
    _artboard->draw(renderer);
    renderer.restore();
}

bool DynamicSceneObject::advance(double /*seconds*/) {
    return true;
}

Mat2D DynamicSceneObject::renderTransform() const {
    return Mat2D::fromTranslation(_position);
}

void DynamicSceneObject::move(const Vec2D& delta) {
    _position = Vec2D(_position.x + delta.x, _position.y + delta.y);
    _bounds = _artboard->bounds().offset(_position.x, _position.y);
    applyRenderTransform();
    const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
    static_cast<void>(_scene->dynamicTree.placeProxy(proxyId, _bounds));
}

void DynamicSceneObject::draw(kestro::Renderer& renderer) {
    renderer.save();
    // Plain translation even where a subclass overrides renderTransform();
    // drawWithRenderTransform() follows the override.
    renderer.translate(_position.x, _position.y);
    _artboard->draw(renderer);
    renderer.restore();
}

void DynamicSceneObject::dispose() {
    if (_ownedMachine) {
        _ownedMachine->dispose();
    }
    if (_ownedArtboard) {
        _ownedArtboard->dispose();
    }
}

} // namespace wendo
