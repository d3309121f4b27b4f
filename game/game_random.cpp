#include "game_random.hpp"

#include <atomic>
#include <cassert>

namespace wendo {
namespace {

// The seed every generator follows; a change bumps the generation so that existing generators reseed
// at their next draw. Generators are made and used on the UI thread only; the atomics keep a test
// that seeds from another thread well defined.
std::atomic<uint64_t> seedGeneration{1};
std::optional<uint64_t> globalSeed;
// Generators of the same stream made under one seed get successive sequences, so that fresh generators
// (one per shot, one per assembly) differ from each other but replay alike.
std::atomic<uint64_t> creationCounter{0};

uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// SplitMix64: spreads nearby seeds over the whole state space.
uint64_t mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

} // namespace

GameRandom::GameRandom(std::string_view stream) : _streamHash(fnv1a(stream)) {
    _syncSeed();
}

void GameRandom::seedAll(std::optional<uint64_t> seed) {
    globalSeed = seed;
    creationCounter = 0;
    ++seedGeneration;
}

std::optional<uint64_t> GameRandom::seed() {
    return globalSeed;
}

void GameRandom::_syncSeed() {
    const uint64_t generation = seedGeneration.load();
    if (generation == _generation) {
        return;
    }
    _generation = generation;
    if (globalSeed) {
        _engine.seed(mix(mix(*globalSeed ^ _streamHash) + creationCounter++));
    } else {
        std::random_device entropy;
        _engine.seed((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
    }
}

double GameRandom::nextDouble() {
    _syncSeed();
    return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

int GameRandom::nextInt(int n) {
    assert(n > 0 && "nextInt: the bound must be positive");
    _syncSeed();
    std::uniform_int_distribution<int> distribution(0, n - 1);
    return distribution(_engine);
}

bool GameRandom::nextBool() {
    _syncSeed();
    return (_engine() >> 63) != 0;
}

} // namespace wendo
