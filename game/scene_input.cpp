// The level's entry points for the painter: start, the pointer handlers that work the floating
// joystick and steer the hero, the two queries of the level's progress, and the final release.

#include "scene.hpp"

#include "toolkit/binding.hpp"

namespace wendo {

namespace {

Vec2D vectorOf(toolkit::Offset offset) {
    return Vec2D(offset.dx, offset.dy);
}

} // namespace

void Scene::start() {
    started = true;
    if (beggining != nullptr) {
        beggining->start();
    }
    GameEvent event;
    event.kind = GameEventKind::start;
    emitGameEvent(event);
}

void Scene::onPointerDown(const toolkit::PointerEvent& event) {
    if (!started) {
        return;
    }
    Hero& hero = *_character;
    if (hero.dead() && hero.deathTime() > exitDelay) {
        exitRequested = true;
        return;
    }
    const Vec2D origin = vectorOf(event.localPosition);
    joystickOrigin = origin;
    hero.onPointerDown(Vec2D(origin.x, origin.y));
    if (joystickActiveInput) {
        joystickActiveInput->setValue(true);
    }
    Mat2D::invert(joystickInverse, Mat2D::fromTranslation(origin));
    const double ratio = toolkit::devicePixelRatio();
    joystickTransform = Mat2D::fromTranslate(origin.x * ratio, origin.y * ratio);
    if (joystickCursor) {
        joystickCursor->setWorldTransform(Mat2D());
    }
}

void Scene::onPointerMove(const toolkit::PointerEvent& event) {
    if (!started) {
        return;
    }
    const Vec2D position = vectorOf(event.localPosition);
    _character->onPointerMove(position, vectorOf(event.localDelta));
    const Vec2D offset = joystickInverse * position;
    if (joystickCursor) {
        joystickCursor->setLocalFromWorld(Mat2D::fromTranslation(offset));
    }
}

void Scene::onPointerUp(const toolkit::PointerEvent& /*event*/) {
    if (!started) {
        return;
    }
    joystickOrigin.reset();
    _character->onPointerUp();
    if (joystickActiveInput) {
        joystickActiveInput->setValue(false);
    }
}

bool Scene::isOver() const {
    if (exitRequested) {
        return true;
    }
    if (_character && _character->deathTime() > 10.0) {
        return true;
    }
    return ending != nullptr && ending->endTime() > 8.0;
}

bool Scene::reachedEnd() const {
    return ending != nullptr && ending->endTime() > 0.0;
}

// Each native instance once: the markers own the fence's and gate's artboards and machines (taken out
// of the release lists at assembly), every other loaded one belongs to releaseLoaded.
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
    for (ObjectNode& spare : _spares) {
        spare.key()->dispose();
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
    if (hud) {
        hud->dispose();
    }
    if (releaseLoaded) {
        releaseLoaded->release();
    }
    GameEvent event;
    event.kind = GameEventKind::disposed;
    emitGameEvent(event);
}

} // namespace wendo
