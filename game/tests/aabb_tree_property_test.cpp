/*
 * Drives the tree through thousands of random operations and compares its answers with a plain
 * scan over the same leaves. RandomTree keeps the tree together with its own list of proxies, and
 * step changes both, so bruteForce can tell which leaves a search should report. At every fiftieth
 * step the test checks the structure first, then box queries, then rays, whose expected hits come
 * from entryFraction. A ray that passes too close to a box edge is counted but not compared.
 */
#include "aabb_tree_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace wendo {
namespace {

using namespace testing_support;

// Where the segment p1 + (p2 - p1)·t, t in [0, maxFraction], first meets the box grown by `grow` (the
// slab method, independent of the tree's separating-axis test), or nothing when it misses.
std::optional<double> entryFraction(const Vec2D& p1, const Vec2D& p2, double maxFraction, const AABB& box,
                                    double grow) {
    // tMin and tMax bound the part of the segment inside the slabs handled so far; once they
    // cross, the segment misses. From (0, 0) to (0, 100) against the box -5, 20, 5, 30 the y axis
    // gives 0.2 and 0.3, so the result is 0.2. A start inside the box leaves tMin at 0.
    double tMin = 0;
    double tMax = maxFraction;
    const double start[2] = {p1.x, p1.y};
    const double delta[2] = {p2.x - p1.x, p2.y - p1.y};
    for (int axis = 0; axis < 2; ++axis) {
        const double lo = box[axis] - grow;
        const double hi = box[axis + 2] + grow;
        // With no movement along this axis the divisions below would be by zero; the start alone
        // decides, and an edge counts as inside.
        if (delta[axis] == 0) {
            if (start[axis] < lo || start[axis] > hi) {
                return std::nullopt;
            }
            continue;
        }
        double t1 = (lo - start[axis]) / delta[axis];
        double t2 = (hi - start[axis]) / delta[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return std::nullopt;
        }
    }
    return tMin;
}

// The test's own record of one proxy. The id outlives removal, because removeLeaf keeps the leaf's
// slot, so linked decides whether step may move the proxy or has to insert it again.
struct Proxy {
    int id;
    bool linked;
    AABB box; // the object's own bounds, inside its leaf's enlarged box
};

class RandomTree {
public:
    explicit RandomTree(uint64_t seed) : _rng(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }
    bool chance(double p) { return uniform(0, 1) < p; }
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(_rng); }

    AABB randomBox() {
        const double x = uniform(-200, 2400);
        const double y = uniform(-200, 20000);
        return AABB::fromValues(x, y, x + uniform(0, 400), y + uniform(0, 400));
    }

    // Performs one operation. About 30% of the calls create a proxy; otherwise a random one is
    // picked, linked again if it was removed, and else removed with chance 0.2 or moved.
    void step() {
        if (proxies.empty() || chance(0.3)) {
            const AABB box = randomBox();
            Item* item = chance(0.05) ? nullptr : &items.emplace_back(Item{static_cast<int>(items.size())});
            const int id = tree.createProxy(box, item, chance(0.5) ? 10 : 0);
            proxies.push_back({id, true, box});
            return;
        }
        Proxy& p = proxies[pick(proxies.size())];
        if (!p.linked) {
            tree.insertLeaf(p.id);
            p.linked = true;
            --unlinked;
            return;
        }
        if (chance(0.2)) {
            tree.removeLeaf(p.id);
            p.linked = false;
            ++unlinked;
            return;
        }
        // Moves of up to 6 units often stay inside the margin while the long ones usually leave
        // it, so both answers of placeProxy come up.
        const AABB moved = chance(0.6) ? p.box.offset(uniform(-6, 6), uniform(-6, 6))
                                       : p.box.offset(uniform(-1500, 1500), uniform(-3000, 3000));
        // Must be read before placeProxy, which replaces the enlarged box when the new one does
        // not fit.
        const bool wasInside = tree.nodes()[p.id].aabb.containsBounds(moved);
        EXPECT_EQ(tree.placeProxy(p.id, moved), !wasInside);
        EXPECT_TRUE(tree.nodes()[p.id].aabb.containsBounds(moved));
        p.box = moved;
    }

    // Leaves a search may report: linked, with userData, enlarged box passing `accepts`.
    template <typename Predicate>
    std::vector<int> bruteForce(Predicate accepts) const {
        std::vector<int> found;
        for (const Proxy& p : proxies) {
            const auto& node = tree.nodes()[p.id];
            if (p.linked && node.userData != nullptr && accepts(node.aabb)) {
                found.push_back(p.id);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    Tree tree;
    // A deque because the tree holds pointers to the items: emplace_back leaves existing elements
    // where they are, while a growing vector would move them.
    std::deque<Item> items;
    std::vector<Proxy> proxies;
    // Slots that are allocated but out of the tree. checkInvariants needs the count, so it changes
    // with each removal and re-insertion.
    int unlinked = 0;

private:
    std::mt19937_64 _rng;
};

TEST(AABBTreeProperty, RandomOperationsKeepInvariantsAndSearchesMatchBruteForce) {
    RandomTree world(0x5eed'2024);
    int raysCompared = 0;
    int raysBorderline = 0;
    constexpr double tolerance = 0.01; // world units around each box treated as "could go either way"

    for (int step = 1; step <= 6000; ++step) {
        world.step();
        if (step % 50 != 0) {
            continue;
        }
        SCOPED_TRACE("after step " + std::to_string(step));
        ASSERT_EQ(checkInvariants(world.tree, world.unlinked), "");

        for (int q = 0; q < 4; ++q) {
            const double x = world.uniform(-500, 2400);
            const double y = world.uniform(-500, 20000);
            const AABB box = q % 2 == 0
                                 ? AABB::fromValues(x, y, x + 2400, y + 1350)
                                 : AABB::fromValues(x, y, x + world.uniform(0, 50), y + world.uniform(0, 50));
            std::vector<int> found;
            world.tree.query(box, [&](int id, Item* item) {
                EXPECT_EQ(item, world.tree.nodes()[id].userData);
                found.push_back(id);
                return true;
            });
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, world.bruteForce([&](const AABB& leaf) { return AABB::testOverlap(leaf, box); }))
                << "query " << box[0] << ", " << box[1] << ", " << box[2] << ", " << box[3];
        }

        for (int r = 0; r < 4; ++r) {
            const Vec2D p1(world.uniform(-200, 2600), world.uniform(-200, 20000));
            Vec2D delta(world.uniform(-1500, 1500), world.uniform(-3000, 3000));
            if (r == 1) {
                delta.x = 0; // along the road, as the hero shoots
            }
            const Vec2D p2 = p1 + delta;
            const double maxFraction = r == 2 ? 0.6 : 1.0;
            const auto crosses = [&](const AABB& leaf, double grow) {
                return entryFraction(p1, p2, maxFraction, leaf, grow).has_value();
            };
            const std::vector<int> expected =
                world.bruteForce([&](const AABB& leaf) { return crosses(leaf, 0); });
            // The tree's test and entryFraction may round differently, so a ray is compared only
            // if shrinking and growing the boxes by the tolerance finds the same leaves.
            const bool borderline = world.bruteForce([&](const AABB& leaf) {
                return crosses(leaf, -tolerance);
            }) != world.bruteForce([&](const AABB& leaf) { return crosses(leaf, tolerance); });
            if (borderline) {
                ++raysBorderline;
                continue;
            }
            ++raysCompared;

            std::vector<int> all;
            const double result = world.tree.raycast(RaySegment(p1, p2, maxFraction),
                                                     [&](const RaySegment& segment, int id, Item*) {
                                                         EXPECT_EQ(segment.maxFraction, maxFraction);
                                                         all.push_back(id);
                                                         return -1.0;
                                                     });
            EXPECT_EQ(result, maxFraction);
            std::sort(all.begin(), all.end());
            ASSERT_EQ(all, expected) << "ray " << p1.x << ", " << p1.y << " -> " << p2.x << ", " << p2.y;

            // Closest hit: clip at each nearer entry. Clipping must never lose the nearest leaf. (An answer
            // of 0 would end the cast, so boxes holding p1 are passed over.)
            double nearest = maxFraction;
            for (int id : expected) {
                // Dereferenced without a check: expected was filled by the same test with the same
                // arguments, so there is an entry.
                const double t = *entryFraction(p1, p2, maxFraction, world.tree.nodes()[id].aabb, 0);
                if (t > 0) {
                    nearest = std::min(nearest, t);
                }
            }
            const double closest = world.tree.raycast(
                RaySegment(p1, p2, maxFraction), [&](const RaySegment& segment, int id, Item*) {
                    // Tested against the clipped segment, so the answers can only shrink. Entries
                    // at 0.5 and then 0.3 are answered with 0.5 and 0.3; a box entered at 0.7
                    // after the first clip would get -1 if it were still reported.
                    const auto t = entryFraction(p1, p2, segment.maxFraction, world.tree.nodes()[id].aabb, 0);
                    return t && *t > 0 && *t < segment.maxFraction ? *t : -1.0;
                });
            EXPECT_NEAR(closest, nearest, 1e-6);
        }
    }
    // The borderline escape hatch must stay rare, or the comparison would prove little.
    EXPECT_GT(raysCompared, 400);
    // The 120 checked steps cast 480 rays, so this passes with up to 21 borderline ones: 459 / 20
    // is 22 in integer division.
    EXPECT_LT(raysBorderline, raysCompared / 20);
}

} // namespace
} // namespace wendo
