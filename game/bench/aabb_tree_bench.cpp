// The AABB tree in a road-shaped world like a level's: 2400 units wide, objects 200 x 400, and a road
// long enough for about one object per 24 units of length (some 100 objects per screen).

#include "aabb_tree.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using wendo::AABB;
using wendo::AABBTree;
using wendo::RaySegment;
using wendo::Vec2D;

struct Object {
    int id;
};

constexpr double roadWidth = 2400;
constexpr double objectWidth = 200;
constexpr double objectHeight = 400;
constexpr double roadLengthPerObject = 24;
// The margin the scene gives moving characters.
constexpr double characterMargin = 10;

double roadLength(int count) {
    return count * roadLengthPerObject;
}

// Uniformly placed object boxes along a road for `count` objects.
std::vector<AABB> roadBoxes(int count, size_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> x(0, roadWidth - objectWidth);
    std::uniform_real_distribution<double> y(0, roadLength(count) - objectHeight);
    std::vector<AABB> boxes;
    boxes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double minX = x(rng);
        const double minY = y(rng);
        boxes.push_back(AABB::fromValues(minX, minY, minX + objectWidth, minY + objectHeight));
    }
    return boxes;
}

struct World {
    explicit World(int count)
        : boxes(roadBoxes(count, static_cast<size_t>(count), 1)), objects(boxes.size()) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            objects[i].id = static_cast<int>(i);
            ids.push_back(tree.createProxy(boxes[i], &objects[i], characterMargin));
        }
    }

    std::vector<AABB> boxes;
    std::vector<Object> objects;
    std::vector<int> ids;
    AABBTree<Object> tree;
};

// Seconds per operation, shown next to the iteration time.
benchmark::Counter perOperation(double operationsPerIteration) {
    return benchmark::Counter(operationsPerIteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void createProxy(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<AABB> boxes = roadBoxes(count, static_cast<size_t>(count), 1);
    std::vector<Object> objects(boxes.size());
    for (auto _ : state) {
        AABBTree<Object> tree;
        for (size_t i = 0; i < boxes.size(); ++i) {
            benchmark::DoNotOptimize(tree.createProxy(boxes[i], &objects[i], characterMargin));
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_proxy"] = perOperation(count);
}

// Moves by one unit to and fro: always inside the enlarged box, the common case of a walking character.
void placeProxySmallMove(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    const size_t n = world.ids.size();
    size_t i = 0;
    double dx = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.tree.placeProxy(world.ids[i], world.boxes[i].offset(dx, dx)));
        if (++i == n) {
            i = 0;
            dx = -dx;
        }
    }
}

// Jumps to random places along the road: every call re-links the leaf.
void placeProxyLargeMove(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(count);
    const std::vector<AABB> targets = roadBoxes(count, 4096, 2);
    const size_t n = world.ids.size();
    size_t i = 0;
    size_t t = 0;
    int64_t relinked = 0;
    for (auto _ : state) {
        relinked += world.tree.placeProxy(world.ids[i], targets[t]) ? 1 : 0;
        i = i + 1 == n ? 0 : i + 1;
        t = (t + 1) & 4095;
    }
    state.counters["relinked"] =
        benchmark::Counter(static_cast<double>(relinked), benchmark::Counter::kAvgIterations);
}

// A 2400 x 1350 box (a 1920 x 1080 view at zoom 0.8) at random places along the road.
void queryView(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(count);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> y(0, roadLength(count) - 1350);
    std::vector<AABB> views;
    for (int k = 0; k < 1024; ++k) {
        const double minY = y(rng);
        views.push_back(AABB::fromValues(0, minY, roadWidth, minY + 1350));
    }
    size_t k = 0;
    int64_t found = 0;
    for (auto _ : state) {
        world.tree.query(views[k], [&](int, Object*) {
            ++found;
            return true;
        });
        k = (k + 1) & 1023;
    }
    state.counters["hits"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

// A rail-gun shot: 970 units forward from a random point, slightly slanted; every crossed leaf is
// reported (the callback answers -1).
void raycast(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(count);
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> x(0, roadWidth);
    std::uniform_real_distribution<double> y(0, roadLength(count) - 1000);
    std::uniform_real_distribution<double> slant(-200, 200);
    std::vector<RaySegment> shots;
    for (int k = 0; k < 1024; ++k) {
        const Vec2D start(x(rng), y(rng));
        shots.emplace_back(start, start + Vec2D(slant(rng), 970), 1.0);
    }
    size_t k = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.tree.raycast(shots[k], [&](const RaySegment&, int, Object*) {
            ++hits;
            return -1.0;
        }));
        k = (k + 1) & 1023;
    }
    state.counters["hits"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

BENCHMARK(createProxy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(placeProxySmallMove)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(placeProxyLargeMove)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(queryView)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(raycast)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
