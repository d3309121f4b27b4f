/*
 * Checks how the tree is laid out in its node pool, from the bottom up: handing out and freeing
 * slots, linking and unlinking leaves, rotating to keep heights level, and the errors raised when
 * links are damaged. Tests that go below the public calls use Access to reach the pool,
 * allocateNode, disposeNode and balance, and TreeBuilder to assemble shapes by hand.
 * checkInvariants closes many of them; its second argument is the number of allocated slots that
 * are not linked into the tree.
 */
#include "aabb_tree_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace wendo {
namespace {

using namespace testing_support;
using ::testing::ElementsAre;

// Half-open: range(17, 32) gives the fifteen values 17 to 31. from must not exceed to, or the size
// wraps to a huge number.
std::vector<int> range(int from, int to) {
    std::vector<int> v(static_cast<size_t>(to - from));
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(AABBTreePool, NewTreeChainsSixteenFreeSlots) {
    const Tree tree;
    EXPECT_EQ(tree.root(), -1);
    EXPECT_EQ(tree.nodeCapacity(), 16);
    EXPECT_EQ(tree.nodeCount(), 0);
    // The chain starts at slot 0 and runs upwards, so a new tree hands out 0, 1, 2 and so on,
    // which later tests count on.
    EXPECT_EQ(tree.freeList(), 0);
    EXPECT_EQ(freeChain(tree), range(0, 16));
    for (const auto& node : tree.nodes()) {
        EXPECT_EQ(node.height, -1);
        EXPECT_EQ(node.child1, -1);
        EXPECT_EQ(node.aabb.values(), AABB().values());
    }
}

TEST(AABBTreePool, SeventeenthSlotDoublesThePoolAndKeepsOldSlots) {
    Tree tree;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Access::allocateNode(tree), i);
    }
    // Using up the last slot does not grow the pool yet; that is left to the next allocation.
    EXPECT_EQ(tree.freeList(), -1);
    // A mark in an old slot, to show that growing keeps both contents and indices.
    Access::nodes(tree)[3].aabb = AABB::fromValues(1, 2, 3, 4);

    EXPECT_EQ(Access::allocateNode(tree), 16);
    EXPECT_EQ(tree.nodeCapacity(), 32);
    EXPECT_EQ(tree.nodeCount(), 17);
    EXPECT_EQ(freeChain(tree), range(17, 32));
    EXPECT_THAT(tree.nodes()[3].aabb.values(), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(tree.nodes()[16].height, 0);
    EXPECT_EQ(checkInvariants(tree, 17), "");

    // Sixteen more allocations: fifteen use up slots 17 to 31 and the last one, slot 32, forces
    // the doubling to 64.
    for (int i = 17; i < 33; ++i) {
        Access::allocateNode(tree);
    }
    EXPECT_EQ(tree.nodeCapacity(), 64);
    EXPECT_EQ(freeChain(tree), range(33, 64));
}

TEST(AABBTreePool, DisposedSlotsAreReusedLastInFirstOutWithTheirBoxes) {
    Tree tree;
    const int a = Access::allocateNode(tree);
    const int b = Access::allocateNode(tree);
    Access::nodes(tree)[a].aabb = AABB::fromValues(5, 6, 7, 8);
    Access::disposeNode(tree, a);
    Access::disposeNode(tree, b);
    EXPECT_EQ(tree.nodeCount(), 0);
    // a was freed first and b last, so b heads the chain and is handed out first.
    EXPECT_EQ(freeChain(tree), (std::vector<int>{b, a, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    EXPECT_EQ(Access::allocateNode(tree), b);
    EXPECT_EQ(Access::allocateNode(tree), a);
    // A slot's box is overwritten in place by its next user, never reset.
    EXPECT_THAT(tree.nodes()[a].aabb.values(), ElementsAre(5, 6, 7, 8));
}

TEST(AABBTreeInsert, FirstLeafBecomesRootSecondMakesInnerRoot) {
    Tree tree;
    Item first, second;
    const int a = tree.createProxy(AABB::fromValues(0, 0, 10, 10), &first, 0);
    EXPECT_EQ(tree.root(), a);
    EXPECT_EQ(tree.nodes()[a].parent, -1);

    const int b = tree.createProxy(AABB::fromValues(20, 0, 30, 10), &second, 0);
    const int root = tree.root();
    ASSERT_NE(root, a);
    const auto& inner = tree.nodes()[root];
    // The leaf that was there becomes child1 and the new one child2; the visiting order seen in
    // the search tests follows from this.
    EXPECT_EQ(inner.child1, a);
    EXPECT_EQ(inner.child2, b);
    EXPECT_EQ(inner.height, 1);
    EXPECT_EQ(inner.userData, nullptr);
    EXPECT_THAT(inner.aabb.values(), ElementsAre(0, 0, 30, 10));
    EXPECT_EQ(tree.nodes()[a].parent, root);
    EXPECT_EQ(tree.nodes()[b].parent, root);
    EXPECT_EQ(checkInvariants(tree, 0), "");
}

// Two leaves (0..10) and (20..30) under one root; a third leaf goes next to the cheaper one, to the
// second on equal costs, or next to the whole tree when that is cheaper than both.
TEST(AABBTreeInsert, DescendsByCostWithTiesGoingToChild2) {
    struct Case {
        const char* name;
        double minX, maxX;
        enum { besideChild1, besideChild2, besideRoot } expected;
    };
    // The boxes are all 10 high, so widths decide. At 14..16 the joined boxes are 0..16 and
    // 14..30, both 16 wide, a tie; at 13..15 they are 15 and 17 wide, at 15..17 the reverse. At
    // 25..80 joining the second leaf gives 20..80, perimeter 140, against 180 for the whole tree;
    // at 25..100 it is 180 against 220.
    const Case cases[] = {
        {"equal costs", 14, 16, Case::besideChild2},
        {"nearer the first", 13, 15, Case::besideChild1},
        {"nearer the second", 15, 17, Case::besideChild2},
        {"far away", 1000, 1010, Case::besideRoot},
        // Cheaper below the second child than beside the root, though beside the root beats the first.
        {"long, reaching past the second", 25, 80, Case::besideChild2},
        // A leaf child costs its whole combined perimeter, which here makes the root the cheaper place.
        {"long, reaching far past the second", 25, 100, Case::besideRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        Item item;
        const int a = tree.createProxy(AABB::fromValues(0, 0, 10, 10), &item, 0);
        const int b = tree.createProxy(AABB::fromValues(20, 0, 30, 10), &item, 0);
        const int oldRoot = tree.root();
        const int leaf = tree.createProxy(AABB::fromValues(c.minX, 0, c.maxX, 10), &item, 0);
        const int newParent = tree.nodes()[leaf].parent;
        const auto& np = tree.nodes()[newParent];
        // Whatever the choice, the sibling becomes child1 of the new parent and the leaf child2.
        EXPECT_EQ(np.child2, leaf);
        switch (c.expected) {
        case Case::besideChild1:
            EXPECT_EQ(np.child1, a);
            EXPECT_EQ(tree.nodes()[oldRoot].child1, newParent);
            break;
        case Case::besideChild2:
            EXPECT_EQ(np.child1, b);
            EXPECT_EQ(tree.nodes()[oldRoot].child2, newParent);
            break;
        case Case::besideRoot:
            EXPECT_EQ(np.child1, oldRoot);
            EXPECT_EQ(tree.root(), newParent);
            break;
        }
        EXPECT_EQ(checkInvariants(tree, 0), "");
    }
}

TEST(AABBTreeRemove, RemovingTheRootLeafEmptiesTheTreeAndFreesNothing) {
    Tree tree;
    Item item;
    const int a = tree.createProxy(AABB::fromValues(0, 0, 1, 1), &item, 0);
    tree.removeLeaf(a);
    EXPECT_EQ(tree.root(), -1);
    // The leaf keeps its slot after removal, so one node is still counted and the free list still
    // starts at 1.
    EXPECT_EQ(tree.nodeCount(), 1);
    EXPECT_EQ(tree.freeList(), 1);
    EXPECT_EQ(tree.nodes()[a].userData, &item);
    EXPECT_EQ(checkInvariants(tree, 1), "");

    tree.insertLeaf(a);
    EXPECT_EQ(tree.root(), a);
}

TEST(AABBTreeRemove, RemovingOneOfTwoLeavesFreesTheInnerRoot) {
    Tree tree;
    Item first, second;
    const int a = tree.createProxy(AABB::fromValues(0, 0, 10, 10), &first, 0);
    const int b = tree.createProxy(AABB::fromValues(20, 0, 30, 10), &second, 0);
    const int inner = tree.root();

    tree.removeLeaf(b);
    EXPECT_EQ(tree.root(), a);
    EXPECT_EQ(tree.nodes()[a].parent, -1);
    // a moves up into the place of its parent, which is no longer needed; the parent's slot goes
    // to the head of the free list.
    EXPECT_EQ(tree.freeList(), inner);
    EXPECT_EQ(tree.nodes()[inner].height, -1);
    EXPECT_EQ(tree.nodeCount(), 2);
    // The unlinked leaf keeps everything, including a parent that names the freed slot.
    EXPECT_EQ(tree.nodes()[b].parent, inner);
    EXPECT_EQ(tree.nodes()[b].userData, &second);
    EXPECT_THAT(tree.nodes()[b].aabb.values(), ElementsAre(20, 0, 30, 10));
    EXPECT_EQ(checkInvariants(tree, 1), "");

    // Linking it again reuses the freed inner slot and keeps its userData.
    tree.insertLeaf(b);
    EXPECT_EQ(tree.root(), inner);
    EXPECT_EQ(tree.nodes()[b].userData, &second);
    EXPECT_EQ(checkInvariants(tree, 0), "");
}

TEST(AABBTreeRemove, RemovingDeepLeafRefitsAncestors) {
    Tree tree;
    Item item;
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(tree.createProxy(AABB::fromValues(i * 10, 0, i * 10 + 5, 5), &item, 0));
    }
    tree.removeLeaf(ids[7]);
    tree.removeLeaf(ids[0]);
    EXPECT_EQ(checkInvariants(tree, 2), "");
    // The eight leaves span 0 to 75. Without the last and the first they span 10 to 65, so the
    // root's box must shrink on both sides; a box that is only ever enlarged would fail here.
    EXPECT_THAT(tree.nodes()[tree.root()].aabb.values(), ElementsAre(10, 0, 65, 5));
}

// Each case builds A = inner(B, C) as the root with children of the given shapes and checks one
// rotation: the taller grandchild stays with the raised node; on equal heights the raised node keeps
// its second child and A takes its first child in the raised node's former place.
TEST(AABBTreeBalance, RotatesOnceWhenChildHeightsDifferByTwo) {
    // Indices filled in by build and read by verify. The letters follow the links before the
    // rotation: D and E are B's children, F and G are C's.
    struct Shape {
        int a, b, c, d, e, f, g; // node indices; -1 where the case has no such node
    };
    struct Case {
        const char* name;
        std::function<Shape(TreeBuilder&)> build;
        // Expected: which index is returned, and the children of the returned node and of A.
        std::function<void(const Tree&, const Shape&, int)> verify;
    };
    const Case cases[] = {
        {"C up, F taller",
         [](TreeBuilder& t) {
             Shape s{-1, -1, -1, -1, -1, -1, -1};
             s.b = t.leaf(0, 0, 1, 1);
             // pair gives a node one level above its two leaves. With F at height 1 and G at 0, C
             // has height 2 against B's 0, which is the difference that triggers the rotation.
             s.f = t.pair(10);
             s.g = t.leaf(20, 0, 21, 1);
             s.c = t.inner(s.f, s.g);
             s.a = t.inner(s.b, s.c);
             return s;
         },
         [](const Tree& tree, const Shape& s, int raised) {
             const auto& n = tree.nodes();
             EXPECT_EQ(raised, s.c);
             EXPECT_EQ(tree.root(), s.c);
             EXPECT_EQ(n[s.c].parent, -1);
             EXPECT_EQ(n[s.c].child1, s.a);
             // F stays with C because it is the taller: A then holds B and G at height 1, and the
             // total drops from 3 to 2. Giving F to A instead would leave it at 3.
             EXPECT_EQ(n[s.c].child2, s.f);
             EXPECT_EQ(n[s.a].child1, s.b);
             EXPECT_EQ(n[s.a].child2, s.g);
             EXPECT_EQ(n[s.a].height, 1);
             EXPECT_EQ(n[s.c].height, 2);
         }},
        {"C up, equal heights",
         [](TreeBuilder& t) {
             Shape s{-1, -1, -1, -1, -1, -1, -1};
             s.b = t.leaf(0, 0, 1, 1);
             s.f = t.pair(10);
             s.g = t.pair(20);
             s.c = t.inner(s.f, s.g);
             s.a = t.inner(s.b, s.c);
             return s;
         },
         [](const Tree& tree, const Shape& s, int raised) {
             const auto& n = tree.nodes();
             EXPECT_EQ(raised, s.c);
             EXPECT_EQ(tree.root(), s.c);
             EXPECT_EQ(n[s.c].child1, s.a);
             // On a tie G stays and F moves. The total remains 3, because A is 2 high with F below
             // it, but C's children now differ by only one level.
             EXPECT_EQ(n[s.c].child2, s.g);
             EXPECT_EQ(n[s.a].child1, s.b);
             EXPECT_EQ(n[s.a].child2, s.f);
             // The moved grandchild must point to its new parent, or a later walk upwards would
             // skip A.
             EXPECT_EQ(n[s.f].parent, s.a);
             EXPECT_EQ(n[s.a].height, 2);
             EXPECT_EQ(n[s.c].height, 3);
         }},
        {"B up, D taller",
         [](TreeBuilder& t) {
             Shape s{-1, -1, -1, -1, -1, -1, -1};
             s.d = t.pair(0);
             s.e = t.leaf(10, 0, 11, 1);
             s.b = t.inner(s.d, s.e);
             s.c = t.leaf(20, 0, 21, 1);
             s.a = t.inner(s.b, s.c);
             return s;
         },
         [](const Tree& tree, const Shape& s, int raised) {
             const auto& n = tree.nodes();
             EXPECT_EQ(raised, s.b);
             EXPECT_EQ(tree.root(), s.b);
             EXPECT_EQ(n[s.b].child1, s.a);
             EXPECT_EQ(n[s.b].child2, s.d);
             // E takes the first place in A, where B was, and C keeps the second.
             EXPECT_EQ(n[s.a].child1, s.e);
             EXPECT_EQ(n[s.a].child2, s.c);
             EXPECT_EQ(n[s.e].parent, s.a);
         }},
        {"B up, equal heights",
         [](TreeBuilder& t) {
             Shape s{-1, -1, -1, -1, -1, -1, -1};
             s.d = t.pair(0);
             s.e = t.pair(10);
             s.b = t.inner(s.d, s.e);
             s.c = t.leaf(20, 0, 21, 1);
             s.a = t.inner(s.b, s.c);
             return s;
         },
         [](const Tree& tree, const Shape& s, int raised) {
             const auto& n = tree.nodes();
             EXPECT_EQ(raised, s.b);
             EXPECT_EQ(n[s.b].child1, s.a);
             EXPECT_EQ(n[s.b].child2, s.e);
             EXPECT_EQ(n[s.a].child1, s.d);
             EXPECT_EQ(n[s.a].child2, s.c);
             EXPECT_EQ(n[s.d].parent, s.a);
         }},
        {"difference of one: no rotation",
         [](TreeBuilder& t) {
             Shape s{-1, -1, -1, -1, -1, -1, -1};
             s.b = t.leaf(0, 0, 1, 1);
             s.c = t.pair(10);
             s.a = t.inner(s.b, s.c);
             return s;
         },
         [](const Tree& tree, const Shape& s, int raised) {
             // B has height 0 and C height 1, which is still allowed, so balance must hand back A
             // itself and leave the links alone.
             EXPECT_EQ(raised, s.a);
             EXPECT_EQ(tree.root(), s.a);
             EXPECT_EQ(tree.nodes()[s.a].child1, s.b);
             EXPECT_EQ(tree.nodes()[s.a].child2, s.c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        TreeBuilder builder(tree);
        const Shape shape = c.build(builder);
        // Must come before balance: A has no parent, so raising another node also has to replace
        // the root.
        builder.root(shape.a);
        const int raised = Access::balance(tree, shape.a);
        c.verify(tree, shape, raised);
        EXPECT_EQ(checkInvariants(tree, 0), "");
    }
}

TEST(AABBTreeBalance, RotationBelowTheRootRelinksTheParent) {
    for (bool aIsChild1 : {true, false}) {
        SCOPED_TRACE(aIsChild1 ? "A is child1" : "A is child2");
        Tree tree;
        TreeBuilder t(tree);
        const int b = t.leaf(0, 0, 1, 1);
        const int c = t.inner(t.pair(10), t.leaf(20, 0, 21, 1));
        const int a = t.inner(b, c);
        const int other = t.leaf(-10, 0, -9, 1);
        // A hangs on either side of top in turn, because the parent's link to A has to be found
        // and redirected in the right child.
        const int top = aIsChild1 ? t.inner(a, other) : t.inner(other, a);
        t.root(top);
        EXPECT_EQ(Access::balance(tree, a), c);
        EXPECT_EQ(aIsChild1 ? tree.nodes()[top].child1 : tree.nodes()[top].child2, c);
        EXPECT_EQ(tree.nodes()[c].parent, top);
        EXPECT_EQ(tree.root(), top);
    }
}

// Consistency failures: the tree's own operations never cause them, so they are provoked by corrupting
// the pool by hand.
TEST(AABBTreeFailures, ReportExactNamesAndMessages) {
    // isRangeError tells an index outside the pool from other inconsistencies: the first must
    // arrive as out_of_range, the rest as a logic_error that is not one.
    struct Case {
        const char* name;
        std::function<void(Tree&)> run;
        bool isRangeError;
        std::string message;
    };
    const Case cases[] = {
        {"dispose below 0", [](Tree& t) { Access::disposeNode(t, -1); }, true,
         "NodeID: Out of bounds! (index -1, expected 0 <= index < 16)"},
        {"dispose at capacity", [](Tree& t) { Access::disposeNode(t, 16); }, true,
         "NodeID: Out of bounds! (index 16, expected 0 <= index < 16)"},
        {"dispose with nothing allocated", [](Tree& t) { Access::disposeNode(t, 3); }, false,
         "Node count is not valid"},
        {"balance of -1", [](Tree& t) { Access::balance(t, -1); }, false, "iA should not be Null!"},
        {"balance with a bad child1",
         [](Tree& t) {
             TreeBuilder b(t);
             const int a = b.pair(0);
             // A pair has height 1; it is set to 2 by hand so that balance goes on to read the
             // children instead of returning at once.
             Access::nodes(t)[a].height = 2;
             Access::nodes(t)[a].child1 = 40;
             Access::balance(t, a);
         },
         true, "iB: Out of bounds! (index 40, expected 0 <= index < 16)"},
        {"balance with a bad child2",
         [](Tree& t) {
             TreeBuilder b(t);
             const int a = b.pair(0);
             Access::nodes(t)[a].height = 2;
             Access::nodes(t)[a].child2 = -7;
             Access::balance(t, a);
         },
         true, "iC: Out of bounds! (index -7, expected 0 <= index < 16)"},
        {"balance with a bad grandchild under C",
         [](Tree& t) {
             TreeBuilder b(t);
             const int c = b.pair(10);
             const int a = b.inner(b.leaf(0, 0, 1, 1), c);
             Access::nodes(t)[a].height = 3;
             // C is really 1 high; claiming 2 against the leaf's 0 makes balance choose to raise C
             // and so read its children.
             Access::nodes(t)[c].height = 2;
             Access::nodes(t)[c].child2 = 99;
             Access::balance(t, a);
         },
         true, "iG: Out of bounds! (index 99, expected 0 <= index < 16)"},
        {"balance with a bad grandchild under B",
         [](Tree& t) {
             TreeBuilder b(t);
             const int bNode = b.pair(10);
             const int a = b.inner(bNode, b.leaf(0, 0, 1, 1));
             Access::nodes(t)[a].height = 3;
             Access::nodes(t)[bNode].height = 2;
             Access::nodes(t)[bNode].child1 = 16;
             Access::balance(t, a);
         },
         true, "iD: Out of bounds! (index 16, expected 0 <= index < 16)"},
        {"rotating C up under a parent that does not know A",
         [](Tree& t) {
             TreeBuilder b(t);
             const int a = b.inner(b.leaf(0, 0, 1, 1), b.inner(b.pair(10), b.leaf(20, 0, 21, 1)));
             const int stranger = b.pair(30);
             // stranger's children are its own two leaves, so balance, looking for the child link
             // to replace, finds A in neither.
             Access::nodes(t)[a].parent = stranger;
             Access::balance(t, a);
         },
         false, "Bad child2"},
        {"rotating B up under a parent that does not know A",
         [](Tree& t) {
             TreeBuilder b(t);
             // The 6 in the message is A's slot. The pair takes three slots, the two single leaves
             // and B three more, so A gets the seventh, whatever order the arguments are evaluated
             // in.
             const int a = b.inner(b.inner(b.pair(10), b.leaf(20, 0, 21, 1)), b.leaf(0, 0, 1, 1));
             const int stranger = b.pair(30);
             Access::nodes(t)[a].parent = stranger;
             Access::balance(t, a);
         },
         false, "Bad child2, expected equal iA: 6"},
        {"walking up into a node without child1",
         [](Tree& t) {
             Item item;
             const int s = t.createProxy(AABB::fromValues(0, 0, 1, 1), &item, 0);
             const int bogus = Access::allocateNode(t);
             // A lone root leaf gets a parent that the tree does not know. Linking the next leaf
             // beside it then walks up into bogus, whose child1 is still -1.
             Access::nodes(t)[s].parent = bogus;
             t.createProxy(AABB::fromValues(5, 0, 6, 1), &item, 0);
         },
         false, "Child1 is NULL!"},
        {"walking up into a node without child2",
         [](Tree& t) {
             Item item;
             const int s = t.createProxy(AABB::fromValues(0, 0, 1, 1), &item, 0);
             const int bogus = Access::allocateNode(t);
             // With child1 set to s, linking the next leaf finds a valid first child here, so the
             // walk fails on child2 instead.
             Access::nodes(t)[bogus].child1 = s;
             Access::nodes(t)[s].parent = bogus;
             t.createProxy(AABB::fromValues(5, 0, 6, 1), &item, 0);
         },
         false, "Child2 is NULL!"},
        {"placing a proxy below 0", [](Tree& t) { t.placeProxy(-1, AABB()); }, true,
         "proxyId: Out of bounds! (index -1, expected 0 <= index < 16)"},
        {"placing a proxy at capacity", [](Tree& t) { t.placeProxy(16, AABB()); }, true,
         "proxyId: Out of bounds! (index 16, expected 0 <= index < 16)"},
        {"placing an inner node",
         [](Tree& t) {
             Item item;
             t.createProxy(AABB::fromValues(0, 0, 1, 1), &item, 0);
             t.createProxy(AABB::fromValues(5, 0, 6, 1), &item, 0);
             // A root over two leaves is a valid index but no proxy, so the index check passes and
             // the leaf check answers.
             t.placeProxy(t.root(), AABB::fromValues(100, 100, 101, 101));
         },
         false, "Node is not a leaf!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        // out_of_range derives from logic_error, so its handler has to come first, or the range
        // errors would be taken for plain logic errors.
        try {
            c.run(tree);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.isRangeError) << "out_of_range: " << e.what();
            EXPECT_EQ(e.what(), c.message);
        } catch (const std::logic_error& e) {
            EXPECT_FALSE(c.isRangeError) << "logic_error: " << e.what();
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(AABBTreeFailures, IndicesOutsideThePoolAreRangeErrors) {
    Tree tree;
    // 16 and -1 lie just outside the two ends of a new pool; only the exception type is checked
    // here.
    EXPECT_THROW(tree.insertLeaf(16), std::out_of_range);
    EXPECT_THROW(tree.removeLeaf(-1), std::out_of_range);
}

} // namespace
} // namespace wendo
