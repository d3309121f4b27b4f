/*
 * Pins down what callers of the tree see: the margin a proxy's box gets, when moving a proxy
 * changes the tree, and how a callback's answer steers a search. A query goes on while its
 * callback returns true. A raycast reads a negative answer as no change, zero as stop, and a
 * positive one as the segment's new maxFraction. Several tests also depend on the visiting order,
 * second child before first, and so on the order in which their proxies are created.
 */
#include "aabb_tree_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace wendo {
namespace {

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(AABBTreeProxy, CreateProxyStoresTheBoxGrownByTheMargin) {
    Tree tree;
    Item item;
    // The box is kept in single precision, hence the 0.1f in the expected values.
    const int exact = tree.createProxy(AABB::fromValues(0.1, 0, 200, 400), &item, 0);
    EXPECT_THAT(tree.nodes()[exact].aabb.values(), ElementsAre(0.1f, 0, 200, 400));
    EXPECT_EQ(tree.nodes()[exact].userData, &item);
    EXPECT_EQ(tree.nodes()[exact].height, 0);

    const int fat = tree.createProxy(AABB::fromValues(0, 0, 200, 400), &item, 10);
    EXPECT_THAT(tree.nodes()[fat].aabb.values(), ElementsAre(-10, -10, 210, 410));
}

TEST(AABBTreeProxy, PlaceInsideTheEnlargedBoxChangesNothing) {
    Tree tree;
    Item item;
    const int id = tree.createProxy(AABB::fromValues(0, 0, 200, 400), &item, 10);
    tree.createProxy(AABB::fromValues(1000, 0, 1200, 400), &item, 10);
    const auto nodesBefore = tree.nodes().size();
    const int rootBefore = tree.root();

    // The first box equals the enlarged one exactly, so shared edges count as inside.
    for (const AABB& box : {AABB::fromValues(-10, -10, 210, 410), AABB::fromValues(5, 5, 100, 100),
                            AABB::fromValues(-10, 0, 190, 400)}) {
        EXPECT_FALSE(tree.placeProxy(id, box));
        EXPECT_THAT(tree.nodes()[id].aabb.values(), ElementsAre(-10, -10, 210, 410));
    }
    EXPECT_EQ(tree.root(), rootBefore);
    EXPECT_EQ(tree.nodes().size(), nodesBefore);
}

TEST(AABBTreeProxy, PlaceOutsideReLinksWithAMarginOf100) {
    struct Case {
        const char* name;
        AABB box;
    };
    const Case cases[] = {
        {"a fraction past the right edge", AABB::fromValues(10.5, 0, 210.5, 400)},
        {"far away", AABB::fromValues(5000, 5000, 5200, 5400)},
        {"grown past every side", AABB::fromValues(-11, -11, 211, 411)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        Item item, other;
        // Margin 0 makes the enlarged box 0, 0, 200, 400, which none of the cases fits. The first
        // one, padded by 100, ends as -89.5, -100, 310.5, 500.
        const int id = tree.createProxy(AABB::fromValues(0, 0, 200, 400), &item, 0);
        // A second leaf makes the move unlink from and link into a tree with an inner node, not
        // just replace a lone root.
        tree.createProxy(AABB::fromValues(1000, 0, 1200, 400), &other, 10);
        EXPECT_TRUE(tree.placeProxy(id, c.box));
        EXPECT_EQ(tree.nodes()[id].aabb.values(), AABB::pad(c.box, 100).values());
        EXPECT_EQ(tree.nodes()[id].userData, &item);
        EXPECT_EQ(checkInvariants(tree, 0), "");
    }
}

TEST(AABBTreeProxy, FreedSlotsAreReusedByNewProxies) {
    Tree tree;
    Item item;
    const int a = tree.createProxy(AABB::fromValues(0, 0, 1, 1), &item, 0);
    tree.createProxy(AABB::fromValues(5, 0, 6, 1), &item, 0);
    // The two leaves take slots 0 and 1 and their parent takes 2. Removing a frees only slot 2,
    // since a keeps its own, so the third leaf gets 2 and its parent 3.
    const int inner = tree.root();
    tree.removeLeaf(a);
    // The leaf takes the freed slot first and its new parent the next one on the free list.
    EXPECT_EQ(tree.createProxy(AABB::fromValues(9, 0, 10, 1), &item, 0), inner);
    EXPECT_EQ(tree.nodeCapacity(), 16);
    EXPECT_EQ(checkInvariants(tree, 1), "");
}

// Three leaves along x: a (0..10), b (20..30), c (40..50); userData records which one was reported.
class AABBTreeSearch : public ::testing::Test {
protected:
    // The creation order fixes the shape root(a, inner(b, c)), which the order-sensitive tests
    // rely on. Margin 0 keeps the boxes exact, so a query at a leaf's edge tests that very edge.
    void SetUp() override {
        a = tree.createProxy(AABB::fromValues(0, 0, 10, 10), &itemA, 0);
        b = tree.createProxy(AABB::fromValues(20, 0, 30, 10), &itemB, 0);
        c = tree.createProxy(AABB::fromValues(40, 0, 50, 10), &itemC, 0);
    }

    // Returns the ids in visiting order, unsorted, so a test can check the order itself.
    std::vector<int> queryAll(const AABB& box) {
        std::vector<int> found;
        tree.query(box, [&](int id, Item*) {
            found.push_back(id);
            return true;
        });
        return found;
    }

    Tree tree;
    Item itemA{1}, itemB{2}, itemC{3};
    int a = -1, b = -1, c = -1;
};

TEST(AABBTreeSearchEmpty, QueryAndRaycastOnAnEmptyTreeCallNothing) {
    Tree tree;
    int calls = 0;
    tree.query(AABB::fromValues(-1e9, -1e9, 1e9, 1e9), [&](int, Item*) {
        ++calls;
        return true;
    });
    // With nothing to visit, the caller gets back the maxFraction it passed in.
    const double result =
        tree.raycast(RaySegment(Vec2D(0, 0), Vec2D(1, 1), 0.75), [&](const RaySegment&, int, Item*) {
            ++calls;
            return -1.0;
        });
    EXPECT_EQ(result, 0.75);
    EXPECT_EQ(calls, 0);
}

TEST_F(AABBTreeSearch, QueryReportsOverlapsIncludingTouchingEdges) {
    // The first box meets a only at the corner 10, 10 and b only at 20, 10; the second fits in the
    // gap between x = 10 and x = 20 and finds nothing.
    EXPECT_THAT(queryAll(AABB::fromValues(10, 10, 20, 20)), UnorderedElementsAre(a, b));
    EXPECT_THAT(queryAll(AABB::fromValues(11, -5, 19, 20)), IsEmpty());
    EXPECT_THAT(queryAll(AABB::fromValues(45, 5, 46, 6)), ElementsAre(c));
    EXPECT_THAT(queryAll(AABB::fromValues(-100, -100, 100, 100)), UnorderedElementsAre(a, b, c));
}

TEST_F(AABBTreeSearch, QueryVisitsSecondChildrenFirst) {
    // c went in beside b (cheaper than beside a), so the tree is root(a, inner(b, c)).
    const auto& root = tree.nodes()[tree.root()];
    ASSERT_EQ(root.child1, a);
    ASSERT_EQ(tree.nodes()[root.child2].child1, b);
    // inner is the root's second child and c is inner's, so c comes first, then b, then a.
    EXPECT_THAT(queryAll(AABB::fromValues(-100, -100, 100, 100)), ElementsAre(c, b, a));
}

TEST_F(AABBTreeSearch, QueryStopsWhenTheCallbackSaysSo) {
    int calls = 0;
    tree.query(AABB::fromValues(-100, -100, 100, 100), [&](int, Item*) {
        ++calls;
        return false;
    });
    // Three leaves overlap, but the first false ends the whole search.
    EXPECT_EQ(calls, 1);
}

TEST_F(AABBTreeSearch, LeavesWithoutUserDataAreSkipped) {
    // Covers the same span as a, b and c together, so only the null userData can keep it out of
    // the results.
    const int anonymous = tree.createProxy(AABB::fromValues(0, 0, 50, 10), nullptr, 0);
    EXPECT_THAT(queryAll(AABB::fromValues(-100, -100, 100, 100)), UnorderedElementsAre(a, b, c));
    int rayCalls = 0;
    tree.raycast(RaySegment(Vec2D(-5, 5), Vec2D(55, 5), 1), [&](const RaySegment&, int id, Item*) {
        EXPECT_NE(id, anonymous);
        ++rayCalls;
        return -1.0;
    });
    EXPECT_EQ(rayCalls, 3);
}

TEST_F(AABBTreeSearch, NestedSearchesFromACallbackDoNotDisturbTheOuterOne) {
    std::vector<int> outer;
    int inner = 0;
    tree.query(AABB::fromValues(-100, -100, 100, 100), [&](int id, Item*) {
        outer.push_back(id);
        // Three outer calls each find three leaves, hence the 9 below. A stack shared between
        // searches would be overwritten here.
        inner += static_cast<int>(queryAll(AABB::fromValues(-100, -100, 100, 100)).size());
        return true;
    });
    EXPECT_THAT(outer, UnorderedElementsAre(a, b, c));
    EXPECT_EQ(inner, 9);
}

TEST_F(AABBTreeSearch, ACallbackThatThrowsLeavesTheTreeSearchable) {
    const AABB everything = AABB::fromValues(-100, -100, 100, 100);
    EXPECT_THROW(tree.query(everything, [](int, Item*) -> bool { throw std::runtime_error("callback"); }),
                 std::runtime_error);
    EXPECT_THROW(
        tree.raycast(RaySegment(Vec2D(-5, 5), Vec2D(55, 5), 1),
                     [](const RaySegment&, int, Item*) -> double { throw std::runtime_error("callback"); }),
        std::runtime_error);
    // The full list in the usual order shows that nothing of the aborted searches is left over.
    EXPECT_THAT(queryAll(everything), ElementsAre(c, b, a));
    EXPECT_EQ(checkInvariants(tree, 0), "");
}

TEST_F(AABBTreeSearch, RaycastReportsEveryCrossedLeafWhenAnsweredNegatively) {
    std::vector<Item*> hits;
    const double result = tree.raycast(RaySegment(Vec2D(-5, 5), Vec2D(55, 5), 1),
                                       [&](const RaySegment& segment, int, Item* item) {
                                           // A negative answer leaves the segment as it was, so
                                           // each call must see the same values.
                                           EXPECT_EQ(segment.start, Vec2D(-5, 5));
                                           EXPECT_EQ(segment.end, Vec2D(55, 5));
                                           EXPECT_EQ(segment.maxFraction, 1);
                                           hits.push_back(item);
                                           return -1.0;
                                       });
    EXPECT_EQ(result, 1);
    EXPECT_THAT(hits, UnorderedElementsAre(&itemA, &itemB, &itemC));
}

TEST_F(AABBTreeSearch, RaycastSkipsBoxesBesideTheSegment) {
    // The diagonal's bounding box covers b and c, but the segment itself passes above them.
    std::vector<int> hits;
    // At x = 20 the diagonal is already at y = 20, while b ends at y = 10; only a, crossed from 0,
    // 0 to 10, 10, is hit.
    tree.raycast(RaySegment(Vec2D(0, 0), Vec2D(60, 60), 1), [&](const RaySegment&, int id, Item*) {
        hits.push_back(id);
        return -1.0;
    });
    EXPECT_THAT(hits, ElementsAre(a));

    // A segment of zero length has no normal: every box holding the point is reported.
    hits.clear();
    tree.raycast(RaySegment(Vec2D(25, 5), Vec2D(25, 5), 1), [&](const RaySegment&, int id, Item*) {
        hits.push_back(id);
        return -1.0;
    });
    EXPECT_THAT(hits, ElementsAre(b));
}

TEST_F(AABBTreeSearch, RaycastAnsweredZeroEndsWithTheFractionInForce) {
    int calls = 0;
    const double result =
        tree.raycast(RaySegment(Vec2D(-5, 5), Vec2D(55, 5), 0.9), [&](const RaySegment&, int, Item*) {
            ++calls;
            return 0.0;
        });
    // The result is the fraction from before the call, 0.9, not the 0 that was answered, so a
    // caller can't report a hit at the start this way.
    EXPECT_EQ(result, 0.9);
    EXPECT_EQ(calls, 1);
}

TEST(AABBTreeRaycastClipping, PositiveAnswersClipTheSegmentAndTheLastOneWins) {
    // The leaf linked second becomes the root's second child and is visited first.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near visited first" : "far visited first");
        Tree tree;
        Item nearItem{1}, farItem{2};
        if (nearFirst) {
            tree.createProxy(AABB::fromValues(-5, 70, 5, 80), &farItem, 0);
            tree.createProxy(AABB::fromValues(-5, 20, 5, 30), &nearItem, 0);
        } else {
            tree.createProxy(AABB::fromValues(-5, 20, 5, 30), &nearItem, 0);
            tree.createProxy(AABB::fromValues(-5, 70, 5, 80), &farItem, 0);
        }
        std::vector<Item*> hits;
        std::vector<double> fractionsSeen;
        const double result = tree.raycast(RaySegment(Vec2D(0, 0), Vec2D(0, 100), 1),
                                           [&](const RaySegment& s, int, Item* item) {
                                               hits.push_back(item);
                                               fractionsSeen.push_back(s.maxFraction);
                                               // Fixed answers, not the real entries at 0.2 and
                                               // 0.7: 0.5 ends the segment at y = 50, short of far,
                                               // while 0.9 ends it at 90, still past near.
                                               return item == &nearItem ? 0.5 : 0.9;
                                           });
        if (nearFirst) {
            // Clipped at 0.5, the segment no longer reaches far.
            EXPECT_THAT(hits, ElementsAre(&nearItem));
            EXPECT_EQ(result, 0.5);
        } else {
            // far clips to 0.9, which still reaches near; near's 0.5 then replaces it.
            EXPECT_THAT(hits, ElementsAre(&farItem, &nearItem));
            EXPECT_THAT(fractionsSeen, ElementsAre(1.0, 0.9));
            EXPECT_EQ(result, 0.5);
        }
    }
}

TEST(AABBTreeRaycastClipping, ALargerLaterAnswerStillReplacesTheFraction) {
    Tree tree;
    Item nearItem{1}, farItem{2};
    tree.createProxy(AABB::fromValues(-5, 20, 5, 30), &nearItem, 0);
    tree.createProxy(AABB::fromValues(-5, 70, 5, 80), &farItem, 0);
    // far is visited first and answers 0.8, which still reaches near; near then answers 0.95.
    const double result =
        tree.raycast(RaySegment(Vec2D(0, 0), Vec2D(0, 100), 1),
                     [&](const RaySegment&, int, Item* item) { return item == &farItem ? 0.8 : 0.95; });
    // The last positive answer wins even when it is larger: 0.95 replaces 0.8. A callback that
    // wants the closest hit must itself refuse fractions beyond segment.maxFraction.
    EXPECT_EQ(result, 0.95);
}

} // namespace
} // namespace wendo
