/*
 * Passes each game event to one replaceable observer, then to the added listeners in the order
 * they were added, by direct calls on the emitting thread, and prints asset problems to stderr;
 * registered pointers are not owned and must be removed before their objects die.
 */
#include "game_events.hpp"

#include <cassert>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wendo {
namespace {

GameObserver* currentObserver = nullptr;

// Built on first use, so registering during static initialisation works.
std::vector<GameObserver*>& listeners() {
    static std::vector<GameObserver*> list;
    return list;
}

} // namespace

GameObserver* setGameObserver(GameObserver* observer) {
    return std::exchange(currentObserver, observer);
}

void addGameListener(GameObserver* listener) {
    assert(listener != nullptr);
    listeners().push_back(listener);
}

void removeGameListener(GameObserver* listener) {
    std::erase(listeners(), listener);
}

void emitGameEvent(const GameEvent& event) {
    if (currentObserver != nullptr) {
        currentObserver->onGameEvent(event);
    }
    // A listener must not add or remove listeners from its callback, which would invalidate this
    // loop's iterators.
    for (GameObserver* listener : listeners()) {
        listener->onGameEvent(event);
    }
}

void emitGameEvent(GameEventKind kind) {
    GameEvent event;
    event.kind = kind;
    emitGameEvent(event);
}

void reportMissingAsset(std::string_view asset, std::string_view what) {
    static std::set<std::pair<std::string, std::string>> reported;
    // The same asset prints again for a different reason.
    if (reported.emplace(std::string(asset), std::string(what)).second) {
        printAssetProblem(asset, what);
    }
}

void printAssetProblem(std::string_view asset, std::string_view reason) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(asset.size()), asset.data(),
                 static_cast<int>(reason.size()), reason.data());
}

} // namespace wendo
