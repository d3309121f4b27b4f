/*
 * Draws an artboard that other objects may share, so the translation goes to the renderer between
 * save and restore, never into the artboard.
 */
#include "static_scene_object.hpp"

namespace wendo {

StaticSceneObject::StaticSceneObject(kestro::Artboard& artboard, const Vec2D& position)
    : _artboard(&artboard), _bounds(artboard.bounds().offset(position.x, position.y)), _position(position) {}

void StaticSceneObject::draw(kestro::Renderer& renderer) {
    renderer.save();
    renderer.translate(_position.x, _position.y);
    _artboard->draw(renderer);
    renderer.restore();
}

} // namespace wendo
