#pragma once

// The hero's shots: glowing strokes the game draws itself, not artboards. Each owns a path holding one
// segment from its tail `start` to its head `end`, rebuilt every step. Machine-gun streaks fly fast,
// stop at the first zombie they hit and shrink into the impact point; rail-gun beams follow the muzzle,
// pierce every zombie along them on the frame they are fired and thin out.

#include "math/vec2d.hpp"
#include "orvo_kestro.hpp"

#include <memory>
#include <span>

namespace wendo {

class Hero;
class Scene;
class SceneObject;
class ZombieSceneObject;

class Projectile {
public:
    virtual ~Projectile();
    Projectile(const Projectile&) = delete;
    Projectile& operator=(const Projectile&) = delete;

    // age > lifetime.
    bool isDead() const { return _age > lifetime(); }
    // Cuts the streak at `fraction` of its length and marks it stopped.
    void stop(double fraction);
    // One step; true once the projectile has outlived its lifetime (the same test as isDead()).
    virtual bool advance(Hero& hero, double seconds) = 0;
    // Applies what the ray test met (`hits`, in report order; `fraction` its final clip, 1 when
    // unclipped). Returns a zombie the shot killed, or nullptr.
    virtual ZombieSceneObject* hit(Scene& scene, std::span<SceneObject* const> hits, double fraction) = 0;
    virtual bool stopsAtFirstHit() const = 0;
    virtual double lifetime() const = 0;
    virtual kestro::RenderPaint& paint() = 0;
    // Releases the path (and an own paint).
    virtual void dispose();

    kestro::RenderPath& path() { return *_path; }
    const Vec2D& start() const { return _start; }
    const Vec2D& end() const { return _end; }
    const Vec2D& direction() const { return _direction; }
    bool stopped() const { return _stopped; }
    double age() const { return _age; }

protected:
    // The common construction: path, start, direction, end = start + direction x length, one segment.
    Projectile(const Vec2D& start, const Vec2D& direction, double length);
    // The common construction again on this projectile's path, for a projectile shot anew.
    void _restart(const Vec2D& start, const Vec2D& direction, double length);
    void _rebuildPath();

    std::unique_ptr<kestro::RenderPath> _path;
    Vec2D _start;
    Vec2D _direction;
    Vec2D _end;
    bool _stopped = false;
    double _age = 0.0;
};

class MachineGunProjectile final : public Projectile {
public:
    static constexpr double length = 120.0;
    static constexpr double flightSpeed = 5050.0;

    MachineGunProjectile(const Vec2D& start, const Vec2D& direction);
    // Shoots this (finished) projectile again, as a new one made with these arguments would fly.
    void restart(const Vec2D& start, const Vec2D& direction);

    bool advance(Hero& hero, double seconds) override;
    ZombieSceneObject* hit(Scene& scene, std::span<SceneObject* const> hits, double fraction) override;
    bool stopsAtFirstHit() const override { return true; }
    double lifetime() const override { return 0.5; }
    kestro::RenderPaint& paint() override { return machineGunStroke(); }

    // Shared by every machine-gun projectile: made at first use, kept for the run.
    static kestro::RenderPaint& machineGunStroke();
    // Releases the shared paint at the end of the run so that no engine object outlives the game.
    static void releaseSharedPaint();
};

class RailGunProjectile final : public Projectile {
public:
    RailGunProjectile(double length, const Vec2D& start, const Vec2D& direction);
    // Shoots this (finished) projectile again, as a new one made with these arguments would fly.
    void restart(double length, const Vec2D& start, const Vec2D& direction);

    bool advance(Hero& hero, double seconds) override;
    ZombieSceneObject* hit(Scene& scene, std::span<SceneObject* const> hits, double fraction) override;
    bool stopsAtFirstHit() const override { return false; }
    double lifetime() const override { return 0.3; }
    kestro::RenderPaint& paint() override { return *_paint; }
    void dispose() override;

    double length() const { return _length; }
    double thickness() const { return _thickness; }

private:
    std::unique_ptr<kestro::RenderPaint> _paint;
    double _length;
    double _thickness = 30.0;
};

// `direction` plus a random sideways nudge in x of up to 0.05 either way, normalised ((0, 0) stays so).
// Each call draws from a fresh generator.
Vec2D jitter(const Vec2D& direction);

} // namespace wendo
