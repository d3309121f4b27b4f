#pragma once

// The game's pseudo-random generators. Each unit that needs randomness keeps its own GameRandom; by
// default every generator is seeded from the platform's entropy, so no two levels are alike. A replay
// or a test calls GameRandom::seedAll(n) once: from then on every generator, including those made
// fresh later, draws a sequence that depends only on n, its stream name and the order of creation, so
// that the same seed and the same input give the same run.

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace wendo {

class GameRandom {
public:
    // A generator of its own stream. Units keep one each: "scene", "hero", "zombie", "zombieClass",
    // "pickup"; fresh generators (the assembly's local one, a shot's jitter) pass their own name.
    explicit GameRandom(std::string_view stream);

    // Reseeds every generator, existing and future, from `seed`; nullopt returns to entropy. Existing
    // generators pick the new seed up at their next draw.
    static void seedAll(std::optional<uint64_t> seed);
    static std::optional<uint64_t> seed();

    // Uniform in [0, 1), 53 random bits.
    double nextDouble();
    // Uniform in [0, n), unbiased; n must be positive.
    int nextInt(int n);
    // A fair coin.
    bool nextBool();

private:
    void _syncSeed();

    uint64_t _streamHash;
    uint64_t _generation = 0;
    std::mt19937_64 _engine;
};

} // namespace wendo
