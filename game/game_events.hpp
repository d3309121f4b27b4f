#pragma once

// What happens in the game, for whoever wants to know: tests, replays and wendo-headless --events.
// The game writes no log; it reports events to at most one observer (a tool's) and to the game's own
// listeners, and does nothing when there are none. Events are delivered synchronously on the UI thread, as
// they happen; string views are valid only during the call.

#include <string_view>

namespace wendo {

enum class GameEventKind {
    menu,       // the menu's fade-in has finished
    load,       // a level load has begun
    level,      // a level has been assembled (counts, loadMs)
    loadFailed, // a level load gave up (asset, reason)
    start,      // the level has started
    pickup,     // the hero took a pickup (pickupType, weapon)
    contact,    // a zombie touched the hero (hits)
    kill,       // a zombie died (kills, weapon, text)
    head,       // a head flew off
    piece,      // a limb flew off (name)
    death,      // the hero died
    endReached, // the hero passed the end line
    over,       // the level reports that it is over
    disposed,   // the level has been released
    shot,       // the hero fired (weapon, x, y: the muzzle)
    word,       // a shot word popped up (text)
    impact,     // a shot hit a zombie (weapon, x, y)
    chase,      // a zombie began to chase the living hero (x, y)
    press,      // the menu's start button was pressed
    fade,       // the picture began to fade to black
    pause,      // the game has stopped advancing (reason: "player" or "focus")
    resume,     // the game advances again
    quitPrompt, // the menu asks whether to quit
    quit,       // the player chose to quit the game
};

struct LevelCounts {
    int roads = 0;
    int shadows = 0;
    int trees = 0;
    int rocks = 0;
    int clouds = 0;
    int pickups = 0;
    int zombies = 0;
};

struct GameEvent {
    GameEventKind kind = GameEventKind::menu;
    LevelCounts counts{};    // level
    double loadMs = 0.0;     // level: wall time of the whole load
    std::string_view asset;  // loadFailed
    std::string_view reason; // loadFailed, pause
    int pickupType = 0;      // pickup: the bullet type
    std::string_view weapon; // pickup, kill: "none", "machineGun" or "railGun"
    double hits = 0.0;       // contact: the hero's hit count after this contact
    int kills = 0;           // kill: the level's kill count, this one included
    std::string_view text;   // kill: the text written on the zombie
    std::string_view name;   // piece: the artboard name
    double x = 0.0;          // shot, impact, chase, kill, head, piece: where, in world units
    double y = 0.0;
};

class GameObserver {
public:
    virtual ~GameObserver() = default;
    virtual void onGameEvent(const GameEvent& event) = 0;
};

// Installs `observer` (nullptr: none) and returns the previous one. The caller keeps it alive.
GameObserver* setGameObserver(GameObserver* observer);
// The game's own listeners (its sound), told after the observer, in the order they were added. The
// caller keeps a listener alive until it removes it.
void addGameListener(GameObserver* listener);
void removeGameListener(GameObserver* listener);
void emitGameEvent(const GameEvent& event);
// An event that carries nothing but its kind.
void emitGameEvent(GameEventKind kind);

} // namespace wendo

namespace wendo {

// An input, artboard or state machine the game needs during play is missing from an asset that passed
// the level's checks anyway. Prints one line on stderr per (asset, name) for the whole run, e.g.
// `assets/zombies_separate.orvo: no number input "Pose" in "Male Zombie 3"`; the caller skips the object.
void reportMissingAsset(std::string_view asset, std::string_view what);

// The one place the game says what is wrong with one of its files: "ASSET: REASON" on one line of
// stderr (`assets/end.orvo: is empty`).
void printAssetProblem(std::string_view asset, std::string_view reason);

} // namespace wendo
