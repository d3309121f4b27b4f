#include "scene.hpp"

namespace wendo {

void Scene::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (shadowPath) {
        shadowPath->dispose();
        shadowPath.reset();
    }
    if (shadowPaint) {
        shadowPaint->dispose();
    }
    for (auto& [object, owned] : objects) {
        object->dispose();
    }
    if (_character) {
        _character->dispose();
    }
    for (auto& machine : treeMachines) {
        machine->dispose();
    }
    for (auto& machine : cloudMachines) {
        machine->dispose();
    }
    if (bushMachine) {
        bushMachine->dispose();
    }
    if (releaseLoaded) {
        releaseLoaded->release();
    }
}

} // namespace wendo
