/*
 * Moves the hero's two kinds of shot and applies their hits, each shot being a line from tail to
 * head written into a render path. Construction or restart() sets the segment, advance() moves it
 * and rebuilds the path, and hit() turns the objects a ray test met into impact events and zombie
 * damage. The stopped flag makes a streak shrink, but on a beam it marks the damage as done.
 * Streaks share one paint, while a beam owns its paint because its thickness changes as it fades.
 */
#include "projectile.hpp"

#include "game_random.hpp"
#include "hero.hpp"
#include "scene.hpp"
#include "zombie.hpp"

#include <algorithm>
#include <cassert>

namespace wendo {
namespace {

constexpr uint32_t machineGunColor = 0xFF53FD00;
constexpr uint32_t railGunColor = 0xFFFD0044;
constexpr double machineGunThickness = 15.0;
constexpr double railGunThickness = 30.0;
// How fast a stopped streak's tail catches up with its head, and a beam thins out (per second).
constexpr double shrinkRate = 13.0;
constexpr double fadeRate = 5.0;
// The head of a flying streak outruns its tail by this factor.
constexpr double headSpeedFactor = 1.2;
// An upper limit for each zombie in one shot, as a kill ends the calls early.
constexpr int railGunDamageCalls = 6;

std::unique_ptr<kestro::RenderPaint> makeStroke(uint32_t color, double thickness) {
    auto paint = kestro::Renderer::makePaint();
    paint->setStyle(kestro::PaintStyle::stroke);
    paint->setBlendMode(kestro::BlendMode::colorDodge);
    paint->setColor(color);
    paint->setThickness(thickness);
    paint->setCap(kestro::StrokeCap::round);
    return paint;
}

// Returns the pointer itself by reference, so that machineGunStroke() can fill it and
// releaseSharedPaint() can empty it.
std::unique_ptr<kestro::RenderPaint>& sharedStroke() {
    static std::unique_ptr<kestro::RenderPaint> paint;
    return paint;
}

void reportImpact(const ZombieSceneObject& zombie, std::string_view weapon) {
    GameEvent event;
    event.kind = GameEventKind::impact;
    event.weapon = weapon;
    event.x = zombie.position().x;
    event.y = zombie.position().y;
    emitGameEvent(event);
}

kestro::File& zombiesFileOf(Scene& scene) {
    assert(scene.zombiesFile != nullptr && "a shot needs the level's zombies file");
    return *scene.zombiesFile;
}

} // namespace

Projectile::Projectile(const Vec2D& start, const Vec2D& direction, double length)
    : _path(kestro::Renderer::makePath(true)), _start(start), _direction(direction),
      _end(start + direction * length) {
    _path->moveTo(_start.x, _start.y);
    _path->lineTo(_end.x, _end.y);
}

Projectile::~Projectile() = default;

// Age and the stopped flag must be cleared along with the segment, or a reused shot would count as
// dead at once and a reused beam would do no damage.
void Projectile::_restart(const Vec2D& start, const Vec2D& direction, double length) {
    _start = start;
    _direction = direction;
    _end = start + direction * length;
    _stopped = false;
    _age = 0.0;
    _rebuildPath();
}

// Only the head moves: a streak from (0, 0) to (120, 0) cut at 0.5 ends at (60, 0). The path keeps
// the old segment until the next advance() rebuilds it, and the age runs on.
void Projectile::stop(double fraction) {
    _stopped = true;
    _end = _start + (_end - _start) * fraction;
}

void Projectile::dispose() {
    _path->dispose();
}

void Projectile::_rebuildPath() {
    _path->reset();
    _path->moveTo(_start.x, _start.y);
    _path->lineTo(_end.x, _end.y);
}

MachineGunProjectile::MachineGunProjectile(const Vec2D& start, const Vec2D& direction)
    : Projectile(start, direction, length) {}

void MachineGunProjectile::restart(const Vec2D& start, const Vec2D& direction) {
    _restart(start, direction, length);
}

kestro::RenderPaint& MachineGunProjectile::machineGunStroke() {
    auto& paint = sharedStroke();
    if (!paint) {
        paint = makeStroke(machineGunColor, machineGunThickness);
    }
    return *paint;
}

// Must follow the last use of the stroke, since a later machineGunStroke() would make a new paint
// that needs releasing again.
void MachineGunProjectile::releaseSharedPaint() {
    auto& paint = sharedStroke();
    if (paint) {
        paint->dispose();
        paint.reset();
    }
}

bool MachineGunProjectile::advance(Hero& /*hero*/, double seconds) {
    if (_stopped) {
        // Closes a share of the remaining gap, about 0.22 of it in a step of 1/60 s. The limit of
        // 1 keeps the tail from passing the head in steps longer than 1/13 s.
        _start = _start + (_end - _start) * std::min(shrinkRate * seconds, 1.0);
    } else {
        const double step = flightSpeed * seconds;
        _start = _start + _direction * step;
        // The streak grows in flight: in 1/60 s the tail moves about 84 units and the head 101.
        _end = _end + _direction * (step * headSpeedFactor);
    }
    _age += seconds;
    _rebuildPath();
    return isDead();
}

ZombieSceneObject* MachineGunProjectile::hit(Scene& scene, std::span<SceneObject* const> hits,
                                             double fraction) {
    if (hits.empty()) {
        return nullptr;
    }
    // The last reported hit is the one paired with the final clip fraction. If it is not a zombie,
    // the streak flies on.
    auto* zombie = dynamic_cast<ZombieSceneObject*>(hits.back());
    if (zombie == nullptr) {
        return nullptr;
    }
    // A fraction of exactly 1 means the ray was not clipped, so the zombie is still damaged but
    // the streak is not cut.
    if (fraction != 1.0) {
        stop(fraction);
    }
    reportImpact(*zombie, "machineGun");
    return zombie->damage(zombiesFileOf(scene), false) ? zombie : nullptr;
}

RailGunProjectile::RailGunProjectile(double length, const Vec2D& start, const Vec2D& direction)
    : Projectile(start, direction, length), _paint(makeStroke(railGunColor, railGunThickness)),
      _length(length) {}

void RailGunProjectile::restart(double length, const Vec2D& start, const Vec2D& direction) {
    _restart(start, direction, length);
    _length = length;
    _thickness = railGunThickness;
    _paint->setThickness(_thickness);
}

bool RailGunProjectile::advance(Hero& hero, double seconds) {
    // The beam is laid from the muzzle anew on each step, so it turns with the hero. Without a
    // muzzle it starts at the hero's position.
    const Mat2D muzzle = hero.muzzle() != nullptr ? hero.muzzle()->worldTransform() : Mat2D();
    _start = hero.position() + muzzle.translation();
    _direction = muzzle.xDirection();
    _age += seconds;
    _end = _start + _direction * _length;
    _rebuildPath();
    // Removes a share of the current thickness, so the fade slows as it goes: 30 becomes 27.5
    // after 1/60 s. The limit of 1 keeps long steps from making it negative.
    _thickness += (0.0 - _thickness) * std::min(fadeRate * seconds, 1.0);
    _paint->setThickness(_thickness);
    return isDead();
}

ZombieSceneObject* RailGunProjectile::hit(Scene& scene, std::span<SceneObject* const> hits,
                                          double /*fraction*/) {
    if (_stopped) {
        return nullptr;
    }
    // Set even when nothing was hit, so a zombie that walks into the fading beam later is not
    // harmed.
    _stopped = true;
    ZombieSceneObject* killed = nullptr;
    for (SceneObject* object : hits) {
        auto* zombie = dynamic_cast<ZombieSceneObject*>(object);
        if (zombie == nullptr) {
            continue;
        }
        reportImpact(*zombie, "railGun");
        // The impact is reported once per zombie, however many damage calls follow.
        for (int call = 0; call < railGunDamageCalls; ++call) {
            if (zombie->damage(zombiesFileOf(scene), true)) {
                killed = zombie;
                break;
            }
        }
    }
    // When one beam kills several zombies, this is the last of them in report order.
    return killed;
}

// The base releases only the path, which is enough for streaks because their paint is shared.
void RailGunProjectile::dispose() {
    Projectile::dispose();
    _paint->dispose();
}

Vec2D jitter(const Vec2D& direction) {
    GameRandom generator("jitter");
    const double u = generator.nextDouble();
    // Only x is nudged, so a shot straight along y turns most: (0, 1) with the full 0.05 becomes
    // about (0.05, 0.999).
    const Vec2D sum(direction.x + (2.0 * u - 1.0) * 0.05, direction.y);
    Vec2D result(0.0, 0.0);
    Vec2D::normalize(result, sum);
    return result;
}

} // namespace wendo
