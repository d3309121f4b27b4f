#pragma once

// Where a frame's time goes, for measurements: the game, the engine and the runner each mark the
// stretch they are in, and the time between two marks is charged to the stage that was current.
// Stages are exclusive (a nested scope pauses the outer one), all on the frame's thread. Off (the
// default) a mark is one load and a branch; on, it reads the steady clock.
//
// Shared by the engine, the bindings and the game, which reach each other only through the named
// functions: one instance per process (inline variables).

#include <array>
#include <chrono>
#include <cstdint>

namespace frame_stages {

enum class Stage : uint8_t {
    other,         // the runner and the toolkit: tasks, the widget tree, the layer tree
    gameUpdate,    // the game's own work: camera, actors, sorting, paths it builds
    treeQueries,   // the level's spatial trees
    engineAdvance, // animations and state machines
    recording,     // drawing calls turned into the display list
    raster,        // the display list turned into pixels
    handover,      // the finished texture handed to the compositor
    count
};

inline constexpr std::array<const char*, static_cast<size_t>(Stage::count)> stageNames = {
    "other", "game_update", "tree_queries", "engine_advance", "recording", "raster", "handover"};

struct Clock {
    bool on = false;
    Stage current = Stage::other;
    std::chrono::steady_clock::time_point since{};
    std::array<int64_t, static_cast<size_t>(Stage::count)> nanos{};

    // Charges the time since the last mark to the current stage and makes `next` current.
    Stage enter(Stage next) {
        const Stage previous = current;
        const auto now = std::chrono::steady_clock::now();
        nanos[static_cast<size_t>(current)] += (now - since).count();
        since = now;
        current = next;
        return previous;
    }

    // Starts a frame's accounts at zero, in stage `other`.
    void reset() {
        nanos.fill(0);
        current = Stage::other;
        since = std::chrono::steady_clock::now();
    }
};

inline Clock clock;

// Makes `stage` current for the scope's life, then returns to the stage it interrupted.
class Scope {
public:
    explicit Scope(Stage stage) : _active(clock.on) {
        if (_active) {
            _previous = clock.enter(stage);
        }
    }
    ~Scope() {
        if (_active) {
            clock.enter(_previous);
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool _active;
    Stage _previous = Stage::other;
};

} // namespace frame_stages
