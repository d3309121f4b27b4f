/*
 * Gives the tree tests a way into the internals of AABBTree, a full structural check, and a
 * builder for hand-made trees. The access struct forwards to the tree's underscore members, and
 * the builder uses it to allocate slots, link them and set the root. The checker reads the tree
 * through its public accessors and accounts for the slots twice, once along the free list and once
 * by walking down from the root. Its findings come back as text, so one run can report several
 * violations together.
 */
#pragma once

#include "aabb_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace wendo {

struct AABBTreeTestAccess {
    template <typename T>
    static std::vector<TreeNode<T>>& nodes(AABBTree<T>& tree) {
        return tree._nodes;
    }
    // Stores the index alone; no node is touched, so the parent link of the new root must already
    // be -1 for checkInvariants to pass.
    template <typename T>
    static void setRoot(AABBTree<T>& tree, int root) {
        tree._root = root;
    }
    template <typename T>
    static int allocateNode(AABBTree<T>& tree) {
        return tree._allocateNode();
    }
    template <typename T>
    static void disposeNode(AABBTree<T>& tree, int nodeId) {
        tree._disposeNode(nodeId);
    }
    template <typename T>
    static int balance(AABBTree<T>& tree, int iA) {
        return tree._balance(iA);
    }
};

namespace testing_support {

struct Item {
    int id = 0;
};

using Tree = AABBTree<Item>;
using Access = AABBTreeTestAccess;

// The free list as a sequence of slot indices, stopping at -1 (or after more steps than there are
// slots, which means a cycle).
inline std::vector<int> freeChain(const Tree& tree) {
    std::vector<int> chain;
    // Free slots are chained through their parent field. The bound lets the chain grow one past
    // the slot count: with 4 slots, a cycle stops at 5 entries.
    for (int i = tree.freeList(); i != -1 && chain.size() <= tree.nodes().size();
         i = tree.nodes()[i].parent) {
        chain.push_back(i);
    }
    return chain;
}

// Checks every structural invariant of the tree and returns a description of each violation (empty
// when the tree is sound). `unlinkedLeaves` is how many leaves were removed and are still allocated.
inline std::string checkInvariants(const Tree& tree, int unlinkedLeaves) {
    std::ostringstream errors;
    const auto& nodes = tree.nodes();
    if (static_cast<int>(nodes.size()) != tree.nodeCapacity()) {
        errors << "pool length " << nodes.size() << " != capacity " << tree.nodeCapacity() << "\n";
    }

    const std::vector<int> chain = freeChain(tree);
    // The set drops repeats, so a chain that visits a slot twice ends up longer than its set.
    std::set<int> freeSlots(chain.begin(), chain.end());
    if (freeSlots.size() != chain.size() || chain.size() > nodes.size()) {
        errors << "free list has a cycle\n";
    }
    for (int i : chain) {
        if (nodes[i].height != -1 || nodes[i].userData != nullptr) {
            errors << "free slot " << i << " has height " << nodes[i].height << " or userData\n";
        }
    }
    if (static_cast<int>(chain.size()) + tree.nodeCount() != tree.nodeCapacity()) {
        errors << "free " << chain.size() << " + count " << tree.nodeCount() << " != capacity "
               << tree.nodeCapacity() << "\n";
    }

    int reachable = 0;
    if (tree.root() != -1) {
        if (nodes[tree.root()].parent != -1) {
            errors << "root has a parent\n";
        }
        std::vector<int> stack{tree.root()};
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++reachable;
            // A free slot's parent is a free-list link, so the node is counted and reported but
            // its children are not followed.
            if (freeSlots.count(i) != 0) {
                errors << "reachable node " << i << " is free\n";
                continue;
            }
            const auto& node = nodes[i];
            if (node.isLeaf()) {
                if (node.height != 0) {
                    errors << "leaf " << i << " has height " << node.height << "\n";
                }
                continue;
            }
            // Must come before the children are indexed, since a negative child2 would read
            // outside the pool.
            if (node.child2 < 0 || node.userData != nullptr) {
                errors << "inner node " << i << " lacks child2 or has userData\n";
                continue;
            }
            const auto& c1 = nodes[node.child1];
            const auto& c2 = nodes[node.child2];
            if (c1.parent != i || c2.parent != i) {
                errors << "children of " << i << " do not name it as parent\n";
            }
            if (node.height != 1 + std::max(c1.height, c2.height)) {
                errors << "node " << i << " height " << node.height << " is wrong\n";
            }
            // The comparison is exact, with no tolerance, so an inner box that is merely large
            // enough to hold both children is reported too.
            AABB expected;
            AABB::combine(expected, c1.aabb, c2.aabb);
            if (expected.values() != node.aabb.values()) {
                errors << "node " << i << " box is not the union of its children\n";
            }
            stack.push_back(node.child1);
            stack.push_back(node.child2);
        }
    }
    // Two leaves under one inner node make 3 reachable; with one unlinked leaf the count must be
    // 4.
    if (reachable + unlinkedLeaves != tree.nodeCount()) {
        errors << "reachable " << reachable << " + unlinked leaves " << unlinkedLeaves << " != count "
               << tree.nodeCount() << "\n";
    }
    return errors.str();
}

// Builds trees node by node, bypassing insertion, for tests of single structural steps.
class TreeBuilder {
public:
    explicit TreeBuilder(Tree& tree) : _tree(tree) {}

    int leaf(double minX, double minY, double maxX, double maxY) {
        const int i = Access::allocateNode(_tree);
        // Taken after the allocation, because a reference to an element would dangle if the vector
        // grew.
        auto& node = Access::nodes(_tree)[i];
        node.aabb = AABB::fromValues(minX, minY, maxX, maxY);
        // Every leaf points at the builder's own item, so the builder must outlive any use of that
        // pointer.
        node.userData = &_item;
        return i;
    }
    // Build bottom-up: height and box are computed once from the children as they are now, so two
    // leaves of height 0 give height 1, and later changes below do not propagate.
    int inner(int child1, int child2) {
        const int i = Access::allocateNode(_tree);
        auto& nodes = Access::nodes(_tree);
        nodes[i].child1 = child1;
        nodes[i].child2 = child2;
        nodes[child1].parent = i;
        nodes[child2].parent = i;
        nodes[i].height = 1 + std::max(nodes[child1].height, nodes[child2].height);
        AABB::combine(nodes[i].aabb, nodes[child1].aabb, nodes[child2].aabb);
        return i;
    }
    // Two leaves side by side at x.
    int pair(double x) { return inner(leaf(x, 0, x + 1, 1), leaf(x + 2, 0, x + 3, 1)); }
    void root(int i) { Access::setRoot(_tree, i); }

private:
    Tree& _tree;
    Item _item;
};

} // namespace testing_support
} // namespace wendo
