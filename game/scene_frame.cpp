// The level's frame: the camera follows the hero, what overlaps the visible box is advanced, finished
// objects are removed, and the world is drawn in layers (ground, fallen zombies and characters, shadows,
// shots, treetops, clouds, flyers and overlays, and the joystick in screen space).

#include "scene.hpp"

#include "frame_stages.hpp"
#include "level_view.hpp"
#include "parallax_camera.hpp"
#include "zombie.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace wendo {

namespace {

// The zoom while walking and firing: the double just below 0.9.
const double walkingZoom = std::nextafter(0.9, 0.0);

// Smaller y comes first, and the lists are drawn from first to last, so an object with a larger y
// covers the ones behind it. Objects with equal y have no fixed order.
template <typename T>
void sortByY(std::vector<T*>& list) {
    std::sort(list.begin(), list.end(),
              [](const T* a, const T* b) { return a->position().y < b->position().y; });
}

void setInput(kestro::BooleanInput* input, bool value) {
    if (input != nullptr) {
        input->setValue(value);
    }
}

// The cast yields null for whatever is not a zombie, so other characters stay in the standing list
// even when dead.
bool isFallenZombie(DynamicSceneObject& object) {
    auto* zombie = dynamic_cast<ZombieSceneObject*>(&object);
    return zombie != nullptr && zombie->dead();
}

} // namespace

Scene::CameraTarget Scene::_cameraTarget(double seconds, double height) {
    const Vec2D ahead(0.0, height / 3.9);
    // Until start() the hero's state is not read and the joystick inputs stay untouched; the
    // camera just eases towards zoom 0.7.
    if (!started) {
        return {Vec2D(0.0, 0.0), 0.7, 0.3};
    }
    Hero& hero = *_character;
    CameraTarget target;
    switch (hero.state()) {
    case HeroState::idle:
        idleTime += seconds;
        // The two thresholds are staggered: at 2.5 s of idling the camera is already closing in at
        // zoom 1.9, and past 3 s the bubble joins it. showBubble is then called again on each idle
        // frame.
        if (idleTime > 3.0) {
            hero.showBubble();
        }
        target = idleTime > 2.0 ? CameraTarget{Vec2D(0.0, 0.0), 1.9, 0.3} : CameraTarget{ahead, 0.7, 4.0};
        setInput(shootingOnInput.get(), false);
        setInput(arrowOnInput.get(), false);
        break;
    case HeroState::aiming:
        target = {ahead, 0.75, 3.0};
        setInput(shootingOnInput.get(), false);
        setInput(arrowOnInput.get(), false);
        idleTime = 0.0;
        hero.hideBubble();
        break;
    case HeroState::firing:
        target = {ahead, 0.83, 3.0};
        setInput(shootingOnInput.get(), true);
        setInput(arrowOnInput.get(), false);
        idleTime = 0.0;
        break;
    case HeroState::walkingAndFiring:
        target = {ahead, walkingZoom, 3.0};
        setInput(shootingOnInput.get(), true);
        setInput(arrowOnInput.get(), true);
        idleTime = 0.0;
        break;
    case HeroState::dead:
        target = {Vec2D(0.0, 0.0), 2.2, 0.3};
        setInput(shootingOnInput.get(), false);
        setInput(arrowOnInput.get(), false);
        break;
    }
    return target;
}

// Zoom, camera centre, shake, look-ahead and the view transform with its inverse. The zoom is world
// units per virtual pixel; the view transform maps the world to the window's device pixels, so it
// carries the virtual view's scale too.
void Scene::_placeCamera(double seconds, toolkit::Size size, double viewScale, const CameraTarget& target) {
    const double zoom = cameraZoom + (target.zoom - cameraZoom) * std::min(1.0, seconds * target.rate);
    setCamera(_character->position() + cameraOffset, zoom);

    const double shakenX = cameraPosition.x + random().nextDouble() * shake * 35.0;
    const double shakenY = cameraPosition.y;
    shake += (0.0 - shake) * std::min(1.0, seconds * 5.0);

    cameraOffset = cameraOffset + (target.lookAhead - cameraOffset) * std::min(seconds, 1.0);

    const double scale = cameraZoom * viewScale;
    viewTransform = Mat2D::fromScale(scale, scale);
    viewTransform[4] = static_cast<float>(-shakenX * scale + size.width / 2.0);
    viewTransform[5] = static_cast<float>(-shakenY * scale + size.height / 2.0);
    Mat2D::invert(inverseViewTransform, viewTransform);
}

void Scene::_reserveDrawLists(size_t objectCount) {
    // As many as the level holds (and the pieces to come), so that a crowd walking into view does
    // not grow them during a fight.
    for (auto* list : {&_characters, &_fallen, &_flyers, &_finished}) {
        list->reserve(objectCount);
    }
    _drawMachines.reserve(objectCount);
    _overlayMachines.reserve(objectCount);
}

void Scene::_gatherVisible(const AABB& visible) {
    const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
    _grounds.clear();
    _shadows.clear();
    staticTree.query(visible, [this](int, SceneObject* object) {
        switch (object->classification()) {
        case SceneClassification::ground:
            _grounds.push_back(static_cast<StaticSceneObject*>(object));
            break;
        case SceneClassification::shadow:
            _shadows.push_back(static_cast<StaticSceneObject*>(object));
            break;
        default:
            break;
        }
        return true;
    });
    _characters.clear();
    _characters.push_back(_character.get());
    _fallen.clear();
    _flyers.clear();
    _endingVisible = false;
    dynamicTree.query(visible, [this](int, SceneObject* object) {
        auto* dynamic = static_cast<DynamicSceneObject*>(object);
        _endingVisible = _endingVisible || object == ending;
        if (object->classification() == SceneClassification::sky) {
            _flyers.push_back(dynamic);
        } else if (object->classification() == SceneClassification::character) {
            (isFallenZombie(*dynamic) ? _fallen : _characters).push_back(dynamic);
        }
        return true;
    });
    sortByY(_grounds);
    sortByY(_characters);
    sortByY(_fallen);
    sortByY(_flyers);
}

// Advances each object; what stays has its machine drawn in `machines`, what asks to leave is noted.
void Scene::_advancePass(const std::vector<DynamicSceneObject*>& pass,
                         std::vector<kestro::StateMachine*>& machines, double seconds) {
    for (DynamicSceneObject* object : pass) {
        // An object that returns false is not drawn this frame either, so no machine of a removed
        // object reaches the batches.
        if (object->advance(seconds)) {
            machines.push_back(&object->stateMachine());
        } else {
            _finished.push_back(object);
        }
    }
}

// The three passes; what asks to leave is removed only after all of them.
void Scene::_advanceVisible(double seconds) {
    _drawMachines.clear();
    _overlayMachines.clear();
    _finished.clear();
    _advancePass(_fallen, _drawMachines, seconds);
    for (DynamicSceneObject* object : _characters) {
        if (object->advance(seconds)) {
            if (object->doesDraw()) {
                _drawMachines.push_back(&object->stateMachine());
            }
        } else if (object != _character.get()) {
            _finished.push_back(object);
        }
    }
    // A fence whose count has started keeps counting out of view: otherwise a hero who walks on past
    // the truck takes the fence out of the view and the level never ends.
    if (ending != nullptr && !_endingVisible && ending->endTime() > 0.0) {
        ending->advance(seconds);
    }
    _character->addBatchMachines(_overlayMachines);
    _advancePass(_flyers, _overlayMachines, seconds);
    for (DynamicSceneObject* object : _finished) {
        remove(*object);
    }
}

void Scene::_drawShadows(kestro::Renderer& renderer) {
    // All visible shadows are collected in one path and filled once, so overlapping ones do not
    // darken each other. The path object is kept between frames and emptied.
    if (shadowPath) {
        shadowPath->restartEmpty();
    } else {
        shadowPath = kestro::Renderer::makePath(true);
    }
    for (StaticSceneObject* shadow : _shadows) {
        shadow->artboard().addToRenderPath(*shadowPath,
                                           Mat2D::fromTranslate(shadow->position().x, shadow->position().y));
    }
    renderer.drawPath(*shadowPath, *shadowPaint);
}

Hud::Status Scene::_hudStatus() const {
    const Hero& hero = *_character;
    Hud::Status status;
    status.started = started;
    status.armed = hero.weapon() != HeroWeapon::none;
    status.dead = hero.dead();
    status.canContinue = hero.dead() && hero.deathTime() > exitDelay;
    status.reachedEnd = reachedEnd();
    status.kills = hero.kills();
    return status;
}

void Scene::_drawParallax(kestro::Renderer& renderer, toolkit::Size size, const Vec2D& factors,
                          SceneClassification layer) {
    // The layer moves by its own factors, so it needs its own transform and its own query box.
    // draw calls this after restoring the view transform, which would otherwise be applied as
    // well.
    const ParallaxCamera camera =
        ParallaxCamera::fromViewTransform(Vec2D(size.width, size.height), viewTransform, factors);
    renderer.save();
    renderer.transform(camera.transform());
    const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
    staticTree.query(camera.bounds(), [&renderer, layer](int, SceneObject* object) {
        if (object->classification() == layer) {
            object->draw(renderer);
        }
        return true;
    });
    renderer.restore();
}

void Scene::draw(kestro::Renderer& renderer, double seconds, toolkit::Size size) {
    assert(_character && "draw: the level has no hero");
    const frame_stages::Scope stage(frame_stages::Stage::gameUpdate);
    const LevelView view = LevelView::of(size);
    viewSize = view.size;
    if (road1Breeze) {
        road1Breeze->advance(seconds);
    }
    if (road2Breeze) {
        road2Breeze->advance(seconds);
    }
    _placeCamera(seconds, size, view.scale, _cameraTarget(seconds, view.size.height));
    const std::array<Vec2D, 4> corners = {Vec2D(0.0, 0.0), Vec2D(size.width, 0.0),
                                          Vec2D(size.width, size.height), Vec2D(0.0, size.height)};
    const AABB visible = AABB::fromPoints(corners, inverseViewTransform);
    _gatherVisible(visible);
    _advanceVisible(seconds);
    _drawLayers(renderer, size, view, seconds);
}

void Scene::drawStill(kestro::Renderer& renderer, toolkit::Size size) {
    assert(_character && "drawStill: the level has no hero");
    // Advancing the machines by no time leaves them as they are (their triggers were spent by the
    // last advance and no input reaches the level meanwhile).
    _drawLayers(renderer, size, LevelView::of(size), 0.0);
}

void Scene::_drawLayers(kestro::Renderer& renderer, toolkit::Size size, const LevelView& view,
                        double seconds) {
    renderer.save();
    renderer.transform(viewTransform);
    for (StaticSceneObject* ground : _grounds) {
        ground->draw(renderer);
    }
    _sceneryMachines.clear();
    if (joystickMachine != nullptr) {
        _sceneryMachines.push_back(joystickMachine);
    }
    for (auto& machine : treeMachines) {
        _sceneryMachines.push_back(machine.get());
    }
    for (auto& machine : cloudMachines) {
        _sceneryMachines.push_back(machine.get());
    }
    if (bushMachine) {
        _sceneryMachines.push_back(bushMachine.get());
    }
    kestro::batchAdvanceAndRenderFFI(_drawMachines, seconds, renderer);
    kestro::batchAdvanceFFI(_sceneryMachines, seconds);
    _drawShadows(renderer);
    _character->drawProjectiles(renderer);
    renderer.restore();

    _drawParallax(renderer, size, Vec2D(1.05, 1.15), SceneClassification::parallax);
    _drawParallax(renderer, size, Vec2D(1.3, 1.3), SceneClassification::highParallax);

    renderer.save();
    renderer.transform(viewTransform);
    kestro::batchAdvanceAndRenderFFI(_overlayMachines, seconds, renderer);
    renderer.restore();

    if (hud) {
        hud->draw(renderer, seconds, view, _hudStatus());
    }

    if (!_character->dead() && joystickArtboard != nullptr) {
        renderer.save();
        renderer.transform(joystickTransform);
        joystickArtboard->draw(renderer);
        renderer.restore();
    }
}

} // namespace wendo
