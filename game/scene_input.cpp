// The level's entry points for the painter: start, the pointer handlers that work the floating
// joystick and steer the hero, the two queries of the level's progress, and the final release.

#include "scene.hpp"

#include "toolkit/binding.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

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
    _steeringByDevice = false;
    _devicePull.reset();
    _press(vectorOf(event.localPosition));
}

void Scene::onPointerMove(const toolkit::PointerEvent& event) {
    if (!started || _steeringByDevice) {
        return;
    }
    _drag(vectorOf(event.localPosition), vectorOf(event.localDelta));
}

void Scene::onPointerUp(const toolkit::PointerEvent& /*event*/) {
    if (!started || _steeringByDevice) {
        return;
    }
    _release();
}

Vec2D Scene::virtualJoystickSpot(toolkit::Size logicalSize) {
    // Low on the left, clear of the road's middle, where a thumb rests on a touch screen.
    return Vec2D(std::min(170.0, logicalSize.width / 2.0),
                 std::max(logicalSize.height - 190.0, logicalSize.height / 2.0));
}

void Scene::steer(const std::optional<Vec2D>& pull) {
    assert((!pull || (std::isfinite(pull->x) && std::isfinite(pull->y))) && "steer: a pull must be finite");
    if (!started || (_steeringByDevice && pull == _devicePull)) {
        return;
    }
    if (!pull) {
        if (_steeringByDevice) {
            _release();
        }
        _steeringByDevice = false;
        _devicePull.reset();
        return;
    }
    // Once pressed, the joystick stays where it was put, also when the window changes size.
    const Vec2D spot = _steeringByDevice && joystickOrigin
                           ? *joystickOrigin
                           : virtualJoystickSpot(toolkit::binding().metrics().logicalSize);
    const Vec2D previous = _steeringByDevice && _devicePull ? spot + *_devicePull : spot;
    if (!_steeringByDevice) {
        _press(spot);
        if (exitRequested) {
            return;
        }
        _steeringByDevice = true;
    }
    _devicePull = pull;
    const Vec2D position = spot + *pull;
    _drag(position, position - previous);
}

void Scene::setPaused(bool paused) {
    if (_character) {
        _character->setPaused(paused);
    }
}

void Scene::_press(const Vec2D& origin) {
    Hero& hero = *_character;
    if (hero.dead() && hero.deathTime() > exitDelay) {
        exitRequested = true;
        return;
    }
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

void Scene::_drag(const Vec2D& position, const Vec2D& delta) {
    _character->onPointerMove(position, delta);
    const Vec2D offset = joystickInverse * position;
    if (joystickCursor) {
        joystickCursor->setLocalFromWorld(Mat2D::fromTranslation(offset));
    }
}

void Scene::_release() {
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
