/*
 * Runs the player's hero for one level: movement, contacts with zombies, pickups, shooting and
 * death. Pointer calls only set targets and a state; advance then eases towards them, tests
 * contacts, fires, moves the projectiles and decides on death, in that order. Ray tests leave
 * their hits in a shared list that the projectile being tested uses at once. Projectiles and shot
 * words are recycled through spare lists, which prepareShots can fill ahead of play. What happens
 * is reported through emitGameEvent, and much of the random choice comes from one generator, so
 * the order of draws matters to a replay.
 */
#include "hero.hpp"

#include "frame_stages.hpp"
#include "game_events.hpp"
#include "pickup.hpp"
#include "scene.hpp"
#include "zombie.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace wendo {
namespace {

constexpr double healthRate = 9.0;
constexpr double aimRate = 15.0;
constexpr double velocityRate = 10.0;
// The end fence: the hero crosses the line endY - fenceOffset only through the gap.
constexpr double fenceOffset = 50.0;
// The gap lies inside the road's limits of 100 and 2300, so clamping to the road after the fence
// test cannot push a hero who is in the gap out of it.
constexpr double gapLeft = 1100.0;
constexpr double gapRight = 1357.0;
constexpr double roadLeft = 100.0;
constexpr double roadRight = 2300.0;
constexpr double contactPause = 0.1;
constexpr double headPopPause = 0.6;
constexpr double headPopChance = 0.75; // a pop needs a draw above this
constexpr double deathTriggerDelay = 5.5;
constexpr int hitsToDie = 4; // dies when hitsTaken exceeds this
constexpr int killerDamageCalls = 5;
constexpr double noFireDistance = 1000.0;
// Pull distances are measured from the point of the press: up to 40 only aims, above 40 fires on
// the spot, above 90 walks and fires.
constexpr double walkPull = 90.0;
constexpr double firePull = 40.0;
constexpr double walkSpeed = 500.0;
constexpr double sideSpeedPerPixel = 3.0;
constexpr double restingAim = 50.0;
constexpr double railGunReach = 0.9; // of the view's height
// The zombie's body for shots: a circle of this radius this far above its position.
constexpr double bodyRadius = 100.0;
constexpr double bodyHeight = 174.0;
// The contact boxes: the hero's half extents, and a zombie's around its bounds' centre.
constexpr Vec2D heroReach{30.0, 10.0};
constexpr Vec2D zombieReach{110.0, 50.0};

// The array sizes must match the bounds passed to nextInt in _addShotWord. "PEW" stands twice, so
// it comes up for half of the machine gun's words.
constexpr std::array<std::string_view, 4> machineGunShotWords = {"PEW", "POW", "PING", "PEW"};
constexpr std::array<std::string_view, 5> railGunShotWords = {"BLAM!!", "BLAMMO!", "BOOM!", "ZIIING!",
                                                              "ZILCH!"};

AABB boxAround(const Vec2D& centre, const Vec2D& reach) {
    return AABB::fromValues(centre.x - reach.x, centre.y - reach.y, centre.x + reach.x, centre.y + reach.y);
}

// Covers the share `amount` of the way to the target. Callers cap it at 1, so a long frame lands
// on the target and does not overshoot: at a rate of 10, a 0.016 s frame covers 16 percent and any
// frame of 0.1 s or more covers the whole way.
Vec2D ease(const Vec2D& value, const Vec2D& target, double amount) {
    return value + (target - value) * amount;
}

bool inUnitRange(double t) {
    return t >= 0.0 && t <= 1.0;
}

// Hands every element of `list` that is `finished` to `retire` (which may move from it) and closes the
// gaps, keeping the order of the rest. std::erase_if cannot do this: its predicate must not change the
// elements.
template <typename T, typename Finished, typename Retire>
void retireFinished(std::vector<T>& list, Finished finished, Retire retire) {
    // `kept` is the next slot to fill. For [a, X, b] with X finished, a stays, X is retired, b
    // moves into slot 1, and the erase drops the tail from index 2.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (finished(list[i])) {
            retire(list[i]);
        } else {
            // Skips moving an element onto itself, which would happen for those ahead of the first
            // gap.
            if (kept != i) {
                list[kept] = std::move(list[i]);
            }
            ++kept;
        }
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

} // namespace

// These strings go out in game events, and GameSound compares against "railGun" to choose the
// shot's cue, so a changed spelling here changes the sound. They are literals, so the views stay
// valid.
std::string_view heroWeaponName(HeroWeapon weapon) {
    switch (weapon) {
    case HeroWeapon::machineGun:
        return "machineGun";
    case HeroWeapon::railGun:
        return "railGun";
    case HeroWeapon::none:
        break;
    }
    return "none";
}

// One generator shared by every hero, made at the first call and kept for the whole run. A later
// level therefore continues the sequence unless GameRandom::seedAll has been called in between.
GameRandom& Hero::random() {
    static GameRandom generator("hero");
    return generator;
}

// The health bar's artboard and machine are held as plain pointers and are not released in
// dispose, so they must outlive the hero's use of them.
Hero::Hero(kestro::Artboard& characterArtboard, kestro::Artboard& healthBarArtboard,
           kestro::StateMachine& healthBarMachine, kestro::StateMachine& characterMachine,
           const Vec2D& position, Scene& scene)
    : DynamicSceneObject(characterArtboard, characterMachine, position, scene),
      _healthBarArtboard(&healthBarArtboard), _healthBarMachine(&healthBarMachine),
      _healthHitTrigger(healthBarMachine.trigger("hit")), _healthPosition(position + healthTargetOffset) {
    // Started here, so a contact can count only after the first 0.1 s and a head can pop only
    // after the first 0.6 s.
    _contactStopwatch.start();
    _headStopwatch.start();
    characterArtboard.setFrameOrigin(false);
    // The zero-length advance comes before the bounds are read, so that they are taken with the
    // machine's initial state applied.
    characterMachine.advance(0.0);
    _bounds = characterArtboard.bounds();

    // A part or input that the artboard lacks is tolerated: the code that uses these members tests
    // them first and leaves out just that effect.
    _helmet = characterArtboard.component("Helmet");
    _muzzle = characterArtboard.component("muzzle");
    _aimInput = characterMachine.number("aim");
    _fireTrigger = characterMachine.trigger("fire");
    _hitLeftTrigger = characterMachine.trigger("hitLeft");
    _hitRightTrigger = characterMachine.trigger("hitRight");
    _walkInput = characterMachine.number("walk");
    _colorInput = characterMachine.number("numColor");
    _bubbleInput = characterMachine.boolean("Bubble");
    // Enough for the heaviest firing, so that a shot never grows these lists.
    _overlayEffects.reserve(2 * maxSpareShotWords);
    _spareShotWords.reserve(maxSpareShotWords);
    _projectiles.reserve(2 * maxSpareProjectiles);
    _spareProjectiles.reserve(maxSpareProjectiles);
    // A rail-gun shot down the road can pass through a crowd.
    _hits.reserve(256);
}

Hero::~Hero() = default;

// Needs both pointers set. The machine was made from the artboard, so it is released first.
void Hero::OverlayEffect::dispose() {
    stateMachine->dispose();
    artboard->dispose();
}

// Steering comes first so that contacts are tested at the new position, and firing comes before
// the projectiles so that a new shot gets its first ray test in the same frame. A dead hero no
// longer steers, touches or fires, but shots already in the air fly on.
bool Hero::advance(double seconds) {
    _advanceHealthBar(seconds);
    if (_dead) {
        _deathTime += seconds;
        _advanceProjectiles(seconds);
        if (_deathTime > deathTriggerDelay && _deathTrigger) {
            _deathTrigger->fire();
        }
        return true;
    }
    _steer(seconds);
    if (_contactStopwatch.elapsedSeconds() > contactPause) {
        _testContacts();
    }
    // _fire is also what runs the cooldown down, so the cooldown stands still while the hero is
    // idle or only aiming.
    if (_currentState == HeroState::firing || _currentState == HeroState::walkingAndFiring) {
        _fire(seconds);
    }
    _advanceProjectiles(seconds);
    // Contacts one to four are survived; the fifth makes the count 5 > 4 and the hero dies in the
    // same advance.
    if (_hitsTaken > hitsToDie) {
        _die();
    }
    return true;
}

// The bar trails the helmet, or the hero's position plus the fixed offset when there is no helmet.
// It keeps easing after death, since advance calls this before it looks at _dead.
void Hero::_advanceHealthBar(double seconds) {
    Vec2D target = _position + healthTargetOffset;
    if (_helmet) {
        target = target + _helmet->worldTransform().translation();
    }
    _healthPosition = ease(_healthPosition, target, std::min(healthRate * seconds, 1.0));
    _healthBarArtboard->setRenderTransform(Mat2D::fromTranslation(_healthPosition));
}

void Hero::_steer(double seconds) {
    _currentAim += (_targetAim - _currentAim) * std::min(aimRate * seconds, 1.0);
    if (_aimInput) {
        _aimInput->setValue(_currentAim);
    }
    _velocity = ease(_velocity, _targetVelocity, std::min(velocityRate * seconds, 1.0));

    Vec2D next = _position + _velocity * seconds;
    const double line = _endY - fenceOffset;
    // Only a step from on or before the line to beyond it is stopped, and only outside the gap.
    // Just y is held, so the hero slides along the fence and can still reach the opening sideways.
    if (_position.y <= line && next.y > line && (next.x < gapLeft || next.x > gapRight)) {
        next.y = line;
    }
    if (next.x < roadLeft) {
        next.x = roadLeft;
    } else if (next.x > roadRight) {
        next.x = roadRight;
    }
    _position = next;
    applyRenderTransform();
}

void Hero::_testContacts() {
    const AABB heroBox = boxAround(_position, heroReach);
    const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
    scene().dynamicTree.query(
        heroBox, [this, &heroBox](int, SceneObject* object) { return _handleContact(*object, heroBox); });
}

// Returns false only after a zombie contact has counted; everything else, a pickup included,
// returns true.
bool Hero::_handleContact(SceneObject& object, const AABB& heroBox) {
    if (object.classification() != SceneClassification::character) {
        return true;
    }
    if (auto* zombie = dynamic_cast<ZombieSceneObject*>(&object)) {
        // The zombie that landed the last hit is ignored until another one has hit, so standing
        // against a single zombie costs one hit and not one every 0.1 s.
        if (zombie->dead() || zombie == _lastAttacker) {
            return true;
        }
        const Vec2D centre = zombie->bounds().center();
        // Being reported by the tree is not enough. With the two half extents added up, the hero
        // must be within 140 units across and 60 units along the road of the centre of the
        // zombie's bounds.
        if (!AABB::testOverlap(boxAround(centre, zombieReach), heroBox)) {
            return true;
        }
        // Starts the pause that advance checks before it tests contacts again.
        _contactStopwatch.reset();
        // Both sides fire the trigger of the same name: with the hero to the right of the zombie,
        // that is hitLeft for each, and the shake is positive.
        const bool fromRight = _position.x > centre.x;
        kestro::TriggerInput* own = fromRight ? _hitLeftTrigger.get() : _hitRightTrigger.get();
        kestro::TriggerInput* theirs = fromRight ? zombie->hitLeftTrigger() : zombie->hitRightTrigger();
        if (own != nullptr) {
            own->fire();
        }
        if (theirs != nullptr) {
            theirs->fire();
        }
        scene().shake = fromRight ? 1.0 : -1.0;
        if (_healthHitTrigger) {
            _healthHitTrigger->fire();
        }
        _hitsTaken += 1.0;
        _lastAttacker = zombie;

        GameEvent event;
        event.kind = GameEventKind::contact;
        event.hits = _hitsTaken;
        emitGameEvent(event);
        return false;
    }
    if (auto* pickup = dynamic_cast<Pickup*>(&object)) {
        // A refused pickup changes nothing and sends no event.
        if (!pickup->pickup()) {
            return true;
        }
        _fireCooldown += pickupCooldown;
        // Bullet type 0 gives the rail gun and 1 the machine gun; any other value keeps the
        // current weapon. The event below is built afterwards, so it names the weapon the hero now
        // holds.
        if (pickup->bulletType() == 0) {
            _weapon = HeroWeapon::railGun;
            if (_colorInput) {
                _colorInput->setValue(1.0);
            }
        } else if (pickup->bulletType() == 1) {
            _weapon = HeroWeapon::machineGun;
            if (_colorInput) {
                _colorInput->setValue(0.0);
            }
        }
        GameEvent event;
        event.kind = GameEventKind::pickup;
        event.pickupType = pickup->bulletType();
        event.weapon = heroWeaponName(_weapon);
        emitGameEvent(event);
    }
    return true;
}

void Hero::_die() {
    if (_lastAttacker != nullptr && scene().zombiesFile != nullptr) {
        for (int call = 0; call < killerDamageCalls; ++call) {
            _lastAttacker->damage(*scene().zombiesFile, false);
        }
    }
    // Set before the death animation is looked up, so the hero is dead even if that animation
    // cannot be made. _deathTrigger then stays unset, which advance allows for.
    _dead = true;
    GameEvent event;
    event.kind = GameEventKind::death;
    emitGameEvent(event);

    if (scene().characterFile == nullptr) {
        return;
    }
    std::unique_ptr<kestro::Artboard> artboard = scene().characterFile->artboard("Death");
    if (!artboard) {
        return;
    }
    artboard->setFrameOrigin(false);
    std::unique_ptr<kestro::StateMachine> machine = artboard->defaultStateMachine();
    if (!machine) {
        artboard->dispose();
        return;
    }
    // Fetched before the machine is moved into the scene object, after which the local pointer is
    // empty. The scene owns the animation from then on.
    _deathTrigger = machine->trigger("Trigger 1");
    scene().add(
        std::make_unique<DynamicSceneObject>(std::move(artboard), std::move(machine), _position, scene()));
}

void Hero::draw(kestro::Renderer& renderer) {
    if (!_dead) {
        DynamicSceneObject::draw(renderer);
    }
}

// Remembers where the press began; later moves are measured from this point and not from the move
// before.
void Hero::onPointerDown(const Vec2D& position) {
    _pointerOrigin = position;
    _currentState = HeroState::aiming;
}

// Turns the drag into targets. A drag of (60, 80) has a pull of 100, so the hero walks and fires:
// sideways speed 3 * 60 = 180, forward speed 500, aim (60 + 100) / 200 * 100 = 80. The forward
// speed does not depend on the direction or length of the drag.
void Hero::onPointerMove(const Vec2D& position, const Vec2D& /*delta*/) {
    if (!_pointerOrigin) {
        return;
    }
    const Vec2D offset = position - *_pointerOrigin;
    const double pull = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    _targetVelocity = Vec2D(0.0, 0.0);
    if (pull > walkPull) {
        _currentState = HeroState::walkingAndFiring;
        _targetVelocity = Vec2D(sideSpeedPerPixel * offset.x, walkSpeed);
    } else if (pull > firePull) {
        _currentState = HeroState::firing;
    } else {
        _currentState = HeroState::aiming;
    }
    _setWalk(_currentState == HeroState::walkingAndFiring);
    // Maps -100 .. 100 pixels across to an aim of 0 .. 100, with 50 for straight ahead. The result
    // is not clamped here: 200 pixels give 150.
    _targetAim = (offset.x + 100.0) / 200.0 * 100.0;
}

// The stopwatches run on their own and not on the seconds given to advance, so without this a
// pause would use up the waits between contacts and between head pops.
void Hero::setPaused(bool paused) {
    for (toolkit::Stopwatch* stopwatch : {&_contactStopwatch, &_headStopwatch}) {
        if (paused) {
            stopwatch->stop();
        } else {
            stopwatch->start();
        }
    }
}

// Only the target velocity is zeroed; _steer eases the real one down, so the hero glides to a stop
// while the aim swings back to the middle.
void Hero::onPointerUp() {
    _targetVelocity = Vec2D(0.0, 0.0);
    _setWalk(false);
    _currentState = HeroState::idle;
    _targetAim = restingAim;
}

void Hero::_setWalk(bool walking) {
    if (_walkInput) {
        _walkInput->setValue(walking ? 1.0 : 0.0);
    }
}

void Hero::showBubble() {
    if (scene().reachedEnd()) {
        artboard().setText("Bubble", "Easy peasy...");
    }
    if (_bubbleInput) {
        _bubbleInput->setValue(true);
    }
}

void Hero::hideBubble() {
    if (_bubbleInput) {
        _bubbleInput->setValue(false);
    }
}

// Fires at most one shot per call, and only once the cooldown has run out and the hero is still at
// least 1000 units short of the end.
void Hero::_fire(double seconds) {
    if (_weapon == HeroWeapon::none) {
        _fireCooldown = 0.0;
        return;
    }
    _fireCooldown -= seconds;
    if (!(_fireCooldown <= 0.0)) {
        return;
    }
    if (_position.y > _endY - noFireDistance) {
        return;
    }
    if (_fireTrigger) {
        _fireTrigger->fire();
    }
    const Mat2D muzzle = _muzzle ? _muzzle->worldTransform() : Mat2D();
    // The muzzle's transform is relative to the hero's artboard, so the hero's position is added
    // to get world units.
    const Vec2D origin = _position + muzzle.translation();
    GameEvent event;
    event.kind = GameEventKind::shot;
    event.weapon = heroWeaponName(_weapon);
    event.x = origin.x;
    event.y = origin.y;
    emitGameEvent(event);
    if (_weapon == HeroWeapon::machineGun) {
        for (int bullet = 0; bullet < 2; ++bullet) {
            _addShotWord(HeroWeapon::machineGun, muzzle);
            const Vec2D direction = jitter(muzzle.xDirection());
            // The spare stays owned by _spareProjectiles while it is restarted; _addProjectile
            // then moves it over to the flying ones.
            if (auto* spare = _spareProjectile<MachineGunProjectile>()) {
                spare->restart(origin, direction);
                _addProjectile(nullptr, spare);
            } else {
                _addProjectile(std::make_unique<MachineGunProjectile>(origin, direction), nullptr);
            }
        }
        // Added to the cooldown and not assigned, so the time by which a frame overshot carries
        // over: a shot fired at -0.004 makes the next wait 0.004 s shorter, which keeps the
        // average rate independent of the frame length.
        _fireCooldown += machineGunCooldown;
    } else {
        _addShotWord(HeroWeapon::railGun, muzzle);
        const double reach = railGunReach * scene().viewSize.height;
        if (auto* spare = _spareProjectile<RailGunProjectile>()) {
            spare->restart(reach, origin, muzzle.xDirection());
            _addProjectile(nullptr, spare);
        } else {
            _addProjectile(std::make_unique<RailGunProjectile>(reach, origin, muzzle.xDirection()), nullptr);
        }
        _fireCooldown += railGunCooldown;
    }
}

// Builds spare words and projectiles ahead of play, so that the first shots need not create them.
// A second call tops the words up to their number but adds the full set of projectiles again. If a
// word cannot be made, no projectiles are prepared either.
void Hero::prepareShots() {
    if (scene().characterFile == nullptr) {
        return;
    }
    while (_spareShotWords.size() < preparedShotWords) {
        OverlayEffect effect;
        if (!_newShotWord(effect)) {
            return;
        }
        _spareShotWords.push_back(std::move(effect));
    }
    // Placeholder values: _fire passes the real origin, direction and reach to restart before a
    // spare flies.
    const Vec2D origin(0.0, 0.0), direction(0.0, 1.0);
    for (size_t i = 0; i < preparedMachineGunShots; ++i) {
        _spareProjectiles.push_back(std::make_unique<MachineGunProjectile>(origin, direction));
    }
    for (size_t i = 0; i < preparedRailGunShots; ++i) {
        _spareProjectiles.push_back(std::make_unique<RailGunProjectile>(1.0, origin, direction));
    }
}

template <typename Kind>
Kind* Hero::_spareProjectile() {
    for (auto& spare : _spareProjectiles) {
        if (auto* kind = dynamic_cast<Kind*>(spare.get())) {
            return kind;
        }
    }
    return nullptr;
}

// Adds `fresh`, or moves `spare` from the spares to the flying projectiles.
void Hero::_addProjectile(std::unique_ptr<Projectile> fresh, Projectile* spare) {
    if (spare != nullptr) {
        auto found = std::find_if(_spareProjectiles.begin(), _spareProjectiles.end(),
                                  [spare](const auto& held) { return held.get() == spare; });
        assert(found != _spareProjectiles.end());
        fresh = std::move(*found);
        _spareProjectiles.erase(found);
    }
    _projectiles.push_back(std::move(fresh));
}

// Prefers a spare that already shows this word, otherwise takes the last one, and creates a new
// one only when there are no spares. The machine is reset so that a reused word plays from its
// beginning.
bool Hero::_takeShotWord(std::string_view word, OverlayEffect& effect) {
    if (!_spareShotWords.empty()) {
        auto same = std::find_if(_spareShotWords.begin(), _spareShotWords.end(),
                                 [word](const OverlayEffect& spare) { return spare.word == word; });
        if (same == _spareShotWords.end()) {
            same = _spareShotWords.end() - 1;
        }
        effect = std::move(*same);
        _spareShotWords.erase(same);
        effect.stateMachine->reset();
        return true;
    }
    return _newShotWord(effect);
}

// Needs scene().characterFile, which prepareShots and _addShotWord check first. On false the
// caller must drop `effect`, since its artboard is missing or already disposed.
bool Hero::_newShotWord(OverlayEffect& effect) {
    effect.artboard = scene().characterFile->artboard("Pew");
    if (!effect.artboard) {
        reportMissingAsset(Scene::characterAsset, "no artboard \"Pew\"");
        return false;
    }
    effect.stateMachine = effect.artboard->defaultStateMachine();
    if (!effect.stateMachine) {
        reportMissingAsset(Scene::characterAsset, "no state machine in \"Pew\"");
        effect.artboard->dispose();
        return false;
    }
    return true;
}

void Hero::_addShotWord(HeroWeapon weapon, const Mat2D& muzzle) {
    if (scene().characterFile == nullptr) {
        return;
    }
    GameRandom& rand = random();
    const bool machineGun = weapon == HeroWeapon::machineGun;
    OverlayEffect effect;
    if (_spareShotWords.empty()) {
        // A new instance needs the asset; the word is drawn only once it is there, as before.
        if (!_takeShotWord({}, effect)) {
            return;
        }
    }
    // The draws below follow a fixed order: word, tilt, spread, height. Reordering them, or adding
    // one, changes what a seeded run shows from there on.
    const std::string_view word = machineGun ? machineGunShotWords[static_cast<size_t>(rand.nextInt(4))]
                                             : railGunShotWords[static_cast<size_t>(rand.nextInt(5))];
    // The artboard is still empty here only if there were spares, so this call reuses one of them.
    if (!effect.artboard && !_takeShotWord(word, effect)) {
        return;
    }
    effect.word = word;
    effect.artboard->setText("Pew", word);
    effect.artboard->setFrameOrigin(false);

    // Across the gun (three quarter turns on from its x axis), tilted at random up to 22.5 degrees.
    const double angle = std::atan2(muzzle[1], muzzle[0]) + 4.71238898038469 +
                         (2.0 * rand.nextDouble() - 1.0) * std::numbers::pi / 8.0;
    Mat2D transform;
    Mat2D::fromRotation(transform, angle);
    // The spread is within 80 units either way. A machine-gun word lands 100 to 260 units to the
    // left of the hero, a rail-gun word within 80 to either side, and both between 120 units below
    // the hero's position and 100 above it.
    const double spread = (2.0 * rand.nextDouble() - 1.0) * 80.0;
    const double x = machineGun ? _position.x - 180.0 - spread : _position.x + spread;
    const double y = _position.y + 120.0 - 220.0 * rand.nextDouble();
    transform[4] = static_cast<float>(x);
    transform[5] = static_cast<float>(y);
    effect.artboard->setRenderTransform(transform);
    effect.transform = transform;
    effect.frames = 0;
    _overlayEffects.push_back(std::move(effect));
    GameEvent event;
    event.kind = GameEventKind::word;
    event.text = word;
    emitGameEvent(event);
}

// Intersects the shot's segment with the circle around a living zombie's body by solving a*t*t +
// b*t + k = 0, where t runs from 0 at the start to 1 at the end. A segment 1000 long that starts
// 300 from the centre and points straight at it gives t = 0.2, the near edge 200 units away.
double Hero::_rayTest(const RaySegment& segment, SceneObject& object) {
    if (object.classification() != SceneClassification::character) {
        return -1.0;
    }
    auto* zombie = dynamic_cast<ZombieSceneObject*>(&object);
    if (zombie == nullptr || zombie->dead()) {
        return -1.0;
    }
    const Vec2D centre = zombie->position() + Vec2D(0.0, -bodyHeight);
    const Vec2D d = segment.end - segment.start;
    const Vec2D f = segment.start - centre;
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2.0 * (f.x * d.x + f.y * d.y);
    const double k = f.x * f.x + f.y * f.y - bodyRadius * bodyRadius;
    const double disc = b * b - 4.0 * a * k;
    if (disc < 0.0) {
        return -1.0;
    }
    const double root = std::sqrt(disc);
    // The smaller root is where the segment enters the circle. If that lies outside the segment,
    // as when the shot starts inside the body, the exit point is tried instead.
    double t = (-b - root) / (2.0 * a);
    if (!inUnitRange(t)) {
        t = (-b + root) / (2.0 * a);
        if (!inUnitRange(t)) {
            return -1.0;
        }
    }
    // Hits are stored in the order the tree reports them, which is not sorted by distance here. A
    // shot that passes through gets -1 back even for a hit, so its hits are known only from this
    // list.
    _hits.push_back(zombie);
    return _rayStopsAtFirstHit ? t : -1.0;
}

void Hero::_advanceProjectiles(double seconds) {
    for (auto& projectile : _projectiles) {
        // A stopped projectile hits nothing more but is still advanced until it reports itself
        // dead.
        if (!projectile->stopped()) {
            _hits.clear();
            // _rayTest reads this flag and appends to _hits, so both must be set up for this
            // projectile before the ray is cast.
            _rayStopsAtFirstHit = projectile->stopsAtFirstHit();
            double fraction = 1.0;
            {
                const frame_stages::Scope stage(frame_stages::Stage::treeQueries);
                fraction =
                    scene().dynamicTree.raycast(RaySegment(projectile->start(), projectile->end(), 1.0),
                                                [this](const RaySegment& segment, int, SceneObject* object) {
                                                    return _rayTest(segment, *object);
                                                });
            }
            ZombieSceneObject* killed = projectile->hit(scene(), _hits, fraction);
            // The random number is drawn only after a kill and once 0.6 s have passed since the
            // last pop, so the order of these conditions affects a seeded run. About one such kill
            // in four pops a head.
            if (killed != nullptr && _headStopwatch.elapsedSeconds() > headPopPause &&
                random().nextDouble() > headPopChance) {
                _headStopwatch.reset();
                _popHead(*killed);
            }
        }
        // Advanced after the ray test, so the test used the segment as it stood before this step.
        projectile->advance(*this, seconds);
    }
    retireFinished(
        _projectiles, [](const std::unique_ptr<Projectile>& projectile) { return projectile->isDead(); },
        [this](std::unique_ptr<Projectile>& projectile) {
            if (_spareProjectiles.size() < maxSpareProjectiles) {
                _spareProjectiles.push_back(std::move(projectile));
            } else {
                projectile->dispose();
            }
        });
}

void Hero::_popHead(const ZombieSceneObject& zombie) {
    if (scene().zombiesFile == nullptr) {
        return;
    }
    if (spawnHead(scene(), *scene().zombiesFile, zombie.position()) != nullptr) {
        GameEvent event;
        event.kind = GameEventKind::head;
        event.x = zombie.position().x;
        event.y = zombie.position().y;
        emitGameEvent(event);
    }
}

// Kept apart from draw, which paints nothing once the hero is dead, so that shots still flying can
// be shown.
void Hero::drawProjectiles(kestro::Renderer& renderer) {
    for (auto& projectile : _projectiles) {
        renderer.drawPath(projectile->path(), projectile->paint());
    }
}

// To be called once per frame: the calls are what ages the shot words. A word's machine is listed
// overlayFrames times, and the next call recycles or disposes it, so the pointers in `list` must
// be used before then.
void Hero::addBatchMachines(std::vector<kestro::StateMachine*>& list) {
    retireFinished(
        _overlayEffects, [](const OverlayEffect& effect) { return effect.frames == overlayFrames; },
        [this](OverlayEffect& effect) {
            if (_spareShotWords.size() < maxSpareShotWords) {
                _spareShotWords.push_back(std::move(effect));
            } else {
                effect.dispose();
            }
        });
    // The health bar's machine is no longer listed after death, so this call stops offering it for
    // advancing.
    if (!_dead) {
        list.push_back(_healthBarMachine);
    }
    for (OverlayEffect& effect : _overlayEffects) {
        list.push_back(effect.stateMachine.get());
        ++effect.frames;
    }
}

// Releases flying and spare objects alike. The lists are cleared as well, so a second call finds
// nothing to dispose.
void Hero::dispose() {
    for (OverlayEffect& effect : _overlayEffects) {
        effect.dispose();
    }
    _overlayEffects.clear();
    for (OverlayEffect& effect : _spareShotWords) {
        effect.dispose();
    }
    _spareShotWords.clear();
    for (auto& projectile : _projectiles) {
        projectile->dispose();
    }
    _projectiles.clear();
    for (auto& projectile : _spareProjectiles) {
        projectile->dispose();
    }
    _spareProjectiles.clear();
}

} // namespace wendo
