#include "game_events.hpp"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace wendo {
namespace {

GameObserver* currentObserver = nullptr;

} // namespace

GameObserver* setGameObserver(GameObserver* observer) {
    return std::exchange(currentObserver, observer);
}

void emitGameEvent(const GameEvent& event) {
    if (currentObserver != nullptr) {
        currentObserver->onGameEvent(event);
    }
}

void reportMissingAsset(std::string_view asset, std::string_view what) {
    static std::set<std::pair<std::string, std::string>> reported;
    if (reported.emplace(std::string(asset), std::string(what)).second) {
        printAssetProblem(asset, what);
    }
}

void printAssetProblem(std::string_view asset, std::string_view reason) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(asset.size()), asset.data(),
                 static_cast<int>(reason.size()), reason.data());
}

} // namespace wendo
