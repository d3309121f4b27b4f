/*
 * Places zombies on the road, moves them as time passes and turns shots into bullet holes, hit
 * looks, flying limbs and death. make() picks an artboard and a spot, and the constructor binds
 * the machine's inputs; a zombie lacking a required one then ignores both advance() and damage().
 * Heads and limbs share one path, spawnPiece(), which prefers a spare from the scene and calls
 * restart() before adding the piece. Zombies draw from one random generator and pieces from
 * another, so adding or moving a draw changes what later callers of that generator get.
 */
#include "zombie.hpp"

#include "game_events.hpp"
#include "hero.hpp"
#include "scene.hpp"

#include <cassert>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>

namespace wendo {

const std::array<std::string_view, 14> ZombieSceneObject::railGunWords = {
    "ZAP!!", "FLOOMP!!", "VOOSH!!", "FLASH!",  "FLUSH!!", "FLUMP!", "ZIP!",
    "ZOOM!", "ZLOPP!!",  "VOOMP!",  "FZZZZ!!", "WHOMP!!", "WTF?!",  "FZZT!!"};

const std::array<std::string_view, 12> ZombieSceneObject::machineGunWords = {
    "SPLAT!!",  "SQUISH!", "SPROOCH!!", "BYEEE!!", "WHOMP!", "SCHLIP!!",
    "SCRUNCH!", "SPLUT!",  "SPOOT!",    "SMASH!!", "SLAM!",  "SLASH!!"};

namespace {

constexpr double chaseDistanceSquared = ZombieSceneObject::chaseDistance * ZombieSceneObject::chaseDistance;
constexpr int candidateCount = 40;
constexpr double candidateLeft = 350.0;
// make() wants no other character within the zombie's box shrunk by this much on every side.
constexpr double candidateInset = -180.0;
constexpr int fastPose = 4;
constexpr double swayAmplitude = 100.0;
constexpr double swayRate = 0.5;
constexpr double desyncSeconds = 12.3;
constexpr double killingHit = 2.0;
constexpr std::array<std::string_view, 3> pieceNames = {"Arm", "Leg", "Leg bone"};

void reportMissing(std::string_view kind, std::string_view input, std::string_view artboard) {
    std::string what = "no ";
    what += kind;
    what += " \"";
    what += input;
    what += "\" in \"";
    what += artboard;
    what += '"';
    reportMissingAsset(Scene::zombiesAsset, what);
}

// Overwrites only the two diagonal scale elements, so the artboard grows about its own origin,
// which stays at position. With scale 2 at (100, 50), the local point (10, 0) lands on (120, 50).
Mat2D scaledTranslation(double scale, const Vec2D& position) {
    Mat2D m = Mat2D::fromTranslation(position);
    m[0] = static_cast<float>(scale);
    m[3] = static_cast<float>(scale);
    return m;
}

// The piece of the artboard `name`, inputs looked up and not started; nothing when the artboard is
// missing, and nothing (the missing machine reported when `report`) when it has no state machine.
template <typename Piece>
std::unique_ptr<Piece> makePiece(Scene& scene, kestro::File& file, std::string_view name, bool report) {
    std::unique_ptr<kestro::Artboard> artboard = file.artboard(name);
    if (!artboard) {
        return nullptr;
    }
    artboard->setFrameOrigin(false);
    std::unique_ptr<kestro::StateMachine> machine = artboard->defaultStateMachine();
    if (!machine) {
        if (report) {
            reportMissing("state machine", "default", name);
        }
        artboard->dispose();
        return nullptr;
    }
    if constexpr (std::is_same_v<Piece, HeadSceneObject>) {
        return std::make_unique<Piece>(std::move(artboard), std::move(machine), scene);
    } else {
        return std::make_unique<Piece>(std::move(artboard), std::move(machine), scene, name);
    }
}

// A spare skips the completeness check because this function and prepareSpares() hand the scene
// only complete pieces. firstInput and secondInput serve the report alone; the test itself is
// complete().
template <typename Piece>
Piece* spawnPiece(Scene& scene, kestro::File& file, std::string_view name, const Vec2D& position,
                  std::string_view firstInput, std::string_view secondInput) {
    if (Scene::ObjectNode spare = scene.takeSpare(name)) {
        // The cast is unchecked and relies on the kind telling the type, so no limb may use the
        // name "Head". The pointer is read before the node is moved into the scene.
        auto* piece = static_cast<Piece*>(spare.key());
        piece->restart(position);
        scene.add(std::move(spare));
        return piece;
    }
    std::unique_ptr<Piece> piece = makePiece<Piece>(scene, file, name, true);
    if (!piece) {
        return nullptr;
    }
    // Before the check, so that a piece without its inputs draws as much as a complete one.
    piece->restart(position);
    if (!piece->complete()) {
        reportMissing("inputs", std::string(firstInput) + "\" or \"" + std::string(secondInput), name);
        piece->dispose();
        return nullptr;
    }
    return scene.add(std::move(piece));
}

// Gives up at the first failure, since further rounds would ask for the same artboard and fail
// alike. Pieces are stored without restart(), which spawnPiece() calls when it takes one out, so
// no random draws are spent here.
template <typename Piece>
void prepareSpares(Scene& scene, kestro::File& file, std::string_view name, int count) {
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Piece> piece = makePiece<Piece>(scene, file, name, false);
        if (!piece) {
            return;
        }
        if (!piece->complete()) {
            piece->dispose();
            return;
        }
        scene.addSpare(std::move(piece));
    }
}

} // namespace

GameRandom& ZombieSceneObject::random() {
    static GameRandom generator("zombieClass");
    return generator;
}

GameRandom& zombiePartsRandom() {
    static GameRandom generator("zombie");
    return generator;
}

std::unique_ptr<ZombieSceneObject> ZombieSceneObject::make(kestro::File& file, const Vec2D& area,
                                                           Scene& scene, double top) {
    GameRandom& rand = random();
    const bool male = rand.nextBool();
    const int number = rand.nextInt(8) + 1;
    const std::string name = (male ? "Male Zombie " : "Female Zombie ") + std::to_string(number);

    std::unique_ptr<kestro::Artboard> artboard = file.artboard(name);
    if (!artboard) {
        return nullptr;
    }
    artboard->setFrameOrigin(false);

    const AABB artboardBounds = artboard->bounds();
    Vec2D candidate(0.0, 0.0);
    // Tries up to 40 random spots. When each of them is taken the last is used anyway, so a
    // crowded area gives overlapping zombies rather than none.
    for (int attempt = 0; attempt < candidateCount; ++attempt) {
        const double x = candidateLeft + rand.nextDouble() * area.x;
        const double y = top + rand.nextDouble() * area.y;
        candidate = Vec2D(x, y);
        // Shrinking allows neighbours to overlap in part: bounds 500 wide query only the middle
        // 140. Below 360 in width or height, the box's minimum passes its maximum on that axis.
        const AABB box = AABB::pad(artboardBounds.offset(x, y), candidateInset);
        bool taken = false;
        scene.dynamicTree.query(box, [&taken](int, SceneObject* object) {
            // The flag is overwritten for each object visited, so the query has to stop at the
            // first character; otherwise a later object of another class would clear it. A limb at
            // altitude 1 or lower counts as a character too.
            taken = object->classification() == SceneClassification::character;
            return !taken;
        });
        if (!taken) {
            break;
        }
    }

    std::unique_ptr<kestro::StateMachine> machine = artboard->defaultStateMachine();
    if (!machine) {
        reportMissing("state machine", "default", name);
        artboard->dispose();
        return nullptr;
    }
    return std::make_unique<ZombieSceneObject>(std::move(artboard), std::move(machine), candidate, scene,
                                               name);
}

ZombieSceneObject::ZombieSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                                     std::unique_ptr<kestro::StateMachine> stateMachine,
                                     const Vec2D& position, Scene& scene, std::string_view name)
    : DynamicSceneObject(std::move(artboard), std::move(stateMachine), position, scene), _homeX(position.x) {
    // The this-> is needed: the parameter of the same name hides the member function and has
    // already been moved into the base.
    kestro::StateMachine& machine = this->stateMachine();
    _poseInput = machine.number("Pose");
    _hitInput = machine.number("Hit");
    _isDeathInput = machine.boolean("IsDeath");
    _death2Input = machine.boolean("Death_2");
    _bulletTriggers = {machine.trigger("Bullet_1"), machine.trigger("Bullet_2"), machine.trigger("Bullet_3")};

    _complete = _poseInput && _hitInput && _isDeathInput && _death2Input && _bulletTriggers[0] &&
                _bulletTriggers[1] && _bulletTriggers[2];
    if (!_complete) {
        reportMissing("inputs", "Pose\", \"Hit\", \"IsDeath\", \"Death_2\" or \"Bullet_1..3", name);
    }

    GameRandom& rand = random();
    const int pose = rand.nextInt(5);
    _fast = pose == fastPose;
    if (_poseInput) {
        _poseInput->setValue(static_cast<double>(pose));
    }
    _wanderTime = rand.nextDouble() * 2.0 * std::numbers::pi;
    // Optional, set once and not kept. The draw happens only when the input exists, so its
    // presence shifts the later draws from this generator.
    if (auto numDeath = machine.number("NumDeath")) {
        numDeath->setValue(static_cast<double>(rand.nextInt(8)));
    }
    // Runs the machine ahead by up to 12.3 seconds, so zombies sharing an artboard do not animate
    // in step. Pose and death number are set first so that this run already sees them.
    machine.advance(rand.nextDouble() * desyncSeconds);
    _hitLeftTrigger = machine.trigger("hitLeft");
    _hitRightTrigger = machine.trigger("hitRight");
}

bool ZombieSceneObject::advance(double seconds) {
    if (_dead || !_complete) {
        return true;
    }
    const double pace = _fast ? fastSpeed : speed;
    _wanderTime += seconds;
    const Hero& hero = scene().hero();
    const Vec2D toHero = hero.position() - _position;
    const double distanceSquared = toHero.x * toHero.x + toHero.y * toHero.y;

    const bool chasing = distanceSquared < chaseDistanceSquared && !hero.dead();
    if (chasing && !_chasing) {
        GameEvent event;
        event.kind = GameEventKind::chase;
        event.x = _position.x;
        event.y = _position.y;
        emitGameEvent(event);
    }
    _chasing = chasing;
    if (distanceSquared < chaseDistanceSquared) {
        // Chase the living hero, flee from the dead one; either way up the road at full pace.
        Vec2D direction(0.0, 0.0);
        // normalize() leaves its result untouched for a zero vector, so direction has to start at
        // zero for a zombie standing exactly on the hero.
        Vec2D::normalize(direction, hero.dead() ? toHero * -1.0 : toHero);
        // Set after normalizing, so only the sideways part depends on the hero. With toHero (300,
        // 400), direction goes from (0.6, 0.8) to (0.6, -1), and a zombie of pace 100 moves by (6,
        // -10) in 0.1 seconds.
        direction.y = -1.0;
        move(direction * (seconds * pace));
        // Moves the centre of the sway here and, with the time set to zero, lets wandering resume
        // without a sideways jump.
        _homeX = _position.x;
        _wanderTime = 0.0;
    } else {
        // The sway yields an absolute x, so the move takes the difference from the present one.
        // The step up the road is a random share of the full pace: 0 to 10 units in 0.1 seconds at
        // pace 100.
        const double swayX = _homeX + swayAmplitude * std::sin(swayRate * _wanderTime);
        move(Vec2D(swayX - _position.x, -pace * seconds * random().nextDouble()));
    }
    return true;
}

// A hit becomes a bullet hole, raises "Hit", kills, or does nothing more to a zombie already dead.
// With "Hit" starting at 0, two hits raise it to 2 and the next kills; up to three holes come on
// top, so death takes three to six shots.
bool ZombieSceneObject::damage(kestro::File& file, bool byRailGun) {
    if (!_complete) {
        return _dead;
    }
    GameRandom& rand = random();
    // The coin is tossed only while one of the three holes is left. This comes before the test for
    // death, so a corpse can still gain holes.
    if (_bulletIndex < static_cast<int>(_bulletTriggers.size()) && rand.nextBool()) {
        _bulletTriggers[static_cast<size_t>(_bulletIndex)]->fire();
        ++_bulletIndex;
        return _dead;
    }
    if (_dead) {
        return true;
    }
    if (_hitInput->value() != killingHit) {
        _hitInput->setValue(_hitInput->value() + 1.0);
        if (_hitInput->value() == killingHit && rand.nextBool()) {
            const std::string_view name = pieceNames[static_cast<size_t>(rand.nextInt(3))];
            if (spawnLimb(scene(), file, name, _position) != nullptr) {
                GameEvent event;
                event.kind = GameEventKind::piece;
                event.name = name;
                event.x = _position.x;
                event.y = _position.y;
                emitGameEvent(event);
            }
        }
        return false;
    }

    Hero& hero = scene().hero();
    // Counted before the text is built, so the word includes this kill: the third one may read
    // "SPLAT!! x3".
    hero.addKill();
    const std::string_view word = byRailGun ? railGunWords[static_cast<size_t>(rand.nextInt(14))]
                                            : machineGunWords[static_cast<size_t>(rand.nextInt(12))];
    std::string text(word);
    text += " x";
    text += std::to_string(hero.kills());
    artboard().setText(byRailGun ? "Zap" : "Splat", text);
    _dead = true;
    (byRailGun ? _death2Input : _isDeathInput)->setValue(true);

    GameEvent event;
    event.kind = GameEventKind::kill;
    event.kills = hero.kills();
    event.weapon = byRailGun ? "railGun" : "machineGun";
    event.text = text;
    event.x = _position.x;
    event.y = _position.y;
    emitGameEvent(event);
    return true;
}

HeadSceneObject::HeadSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                                 std::unique_ptr<kestro::StateMachine> stateMachine, Scene& scene)
    : DynamicSceneObject(std::move(artboard), std::move(stateMachine), Vec2D(0.0, 0.0), scene) {
    kestro::StateMachine& machine = this->stateMachine();
    _rot2DInput = machine.number("numRot2D");
    _rot3DInput = machine.number("numRot3D");
    _directionInput = machine.boolean("Direction");
}

// reset() has to come first: it starts new instances, so the frame origin and the direction must
// be set again afterwards.
void HeadSceneObject::restart(const Vec2D& position) {
    stateMachine().reset();
    artboard().setFrameOrigin(false);
    _scale = 1.0;
    restartAt(position);
    GameRandom& rand = zombiePartsRandom();
    _rot2DSpeed = 10.0 + 15.0 * rand.nextDouble();
    _rot3DSpeed = 10.0 + 15.0 * rand.nextDouble();
    // Two named draws, because C++ leaves the evaluation order of a call's arguments unspecified;
    // written inline, x and y could trade values between compilers.
    const double a = rand.nextDouble();
    const double b = rand.nextDouble();
    _velocity = Vec2D(1200.0 * a - 600.0, -1300.0 - 700.0 * b);
    if (_directionInput) {
        _directionInput->setValue(rand.nextBool());
    }
}

Mat2D HeadSceneObject::renderTransform() const {
    return scaledTranslation(_scale, _position);
}

bool HeadSceneObject::advance(double seconds) {
    // The scale grows from 1 by 4 a second, so a head lasts for about 2.25 seconds. The complete()
    // test also guards the input pointers used below.
    if (_scale > 10.0 || !complete()) {
        return false;
    }
    _scale += 4.0 * seconds;
    _rot2DInput->setValue(_rot2DInput->value() + seconds * _rot2DSpeed);
    _rot3DInput->setValue(_rot3DInput->value() + seconds * _rot3DSpeed);
    _position = _position + _velocity * seconds;
    placeScaled(_scale);
    return true;
}

void HeadSceneObject::draw(kestro::Renderer& renderer) {
    drawWithRenderTransform(renderer);
}

ArmSceneObject::ArmSceneObject(std::unique_ptr<kestro::Artboard> artboard,
                               std::unique_ptr<kestro::StateMachine> stateMachine, Scene& scene,
                               std::string_view kind)
    : DynamicSceneObject(std::move(artboard), std::move(stateMachine), Vec2D(0.0, 0.0), scene), _kind(kind) {
    assert(!kind.empty() && "a limb needs its artboard's name");
    kestro::StateMachine& machine = this->stateMachine();
    _amountInput = machine.number("numAmount");
    _endTrigger = machine.trigger("End");
    _directionInput = machine.boolean("IsDirection");
}

// Must restore each field that advance() changes, or a reused limb would start out landed with its
// rest time already spent.
void ArmSceneObject::restart(const Vec2D& position) {
    stateMachine().reset();
    artboard().setFrameOrigin(false);
    _altitude = 0.0;
    // Against the pull of 9.8 in advance(), this gives a flight of about 1.2 seconds and a peak
    // altitude near 1.84, some 940 world units above the ground.
    _verticalSpeed = 6.0;
    _groundPosition = position;
    _scale = 1.0;
    _landed = false;
    _restTime = 0.0;
    restartAt(position);
    GameRandom& rand = zombiePartsRandom();
    const bool backwards = rand.nextBool();
    _spinSpeed = (backwards ? -20.0 : 20.0) + 15.0 * rand.nextDouble();
    _velocity = Vec2D(1200.0 * rand.nextDouble() - 600.0, 0.0);
    if (_directionInput) {
        _directionInput->setValue(rand.nextBool());
    }
    // Backward spins run from -20 to -5 and count the amount down, so they start from 100 instead
    // of the machine's own value.
    if (_spinSpeed < 0.0 && _amountInput) {
        _amountInput->setValue(100.0);
    }
}

SceneClassification ArmSceneObject::classification() const {
    return _altitude > 1.0 ? SceneClassification::sky : SceneClassification::character;
}

Mat2D ArmSceneObject::renderTransform() const {
    return scaledTranslation(_scale, _position);
}

bool ArmSceneObject::advance(double seconds) {
    if (!complete()) {
        return false;
    }
    if (_landed) {
        _restTime += seconds;
        if (_restTime > 2.0) {
            return false;
        }
    } else {
        _verticalSpeed -= 9.8 * seconds;
        _amountInput->setValue(_amountInput->value() + seconds * _spinSpeed);
        _altitude += _verticalSpeed * seconds;
        _groundPosition = _groundPosition + _velocity * seconds;
        // Height is shown by lowering y: altitude 0.5 puts the limb 256.4 units above its ground
        // point, which itself moves only sideways.
        _position = Vec2D(_groundPosition.x, _groundPosition.y - _altitude * altitudeScale);
        // Clamping makes the scale below exactly 1, and _landed ends the fall and keeps "End" from
        // firing again.
        if (_altitude <= 0.0) {
            _altitude = 0.0;
            _endTrigger->fire();
            _landed = true;
        }
    }
    _scale = 1.0 + _altitude * _altitude;
    placeScaled(_scale);
    return true;
}

void ArmSceneObject::draw(kestro::Renderer& renderer) {
    drawWithRenderTransform(renderer);
}

HeadSceneObject* spawnHead(Scene& scene, kestro::File& file, const Vec2D& position) {
    return spawnPiece<HeadSceneObject>(scene, file, HeadSceneObject::kind, position, "numRot2D", "numRot3D");
}

ArmSceneObject* spawnLimb(Scene& scene, kestro::File& file, std::string_view name, const Vec2D& position) {
    return spawnPiece<ArmSceneObject>(scene, file, name, position, "numAmount", "End");
}

// Covers the head and the three limb kinds, so a perKind of 2 stores up to eight pieces. A kind
// that fails is skipped without stopping the others.
void prepareSparePieces(Scene& scene, kestro::File& file, int perKind) {
    assert(perKind >= 0 && "prepareSparePieces: a negative count");
    prepareSpares<HeadSceneObject>(scene, file, HeadSceneObject::kind, perKind);
    for (std::string_view name : pieceNames) {
        prepareSpares<ArmSceneObject>(scene, file, name, perKind);
    }
}

} // namespace wendo
