#pragma once

#include "math/aabb.hpp"
#include "math/vec2d.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace wendo {

// The segment a ray cast searches: from `start` towards `end`, up to start + (end - start) · maxFraction.
struct RaySegment {
    Vec2D start;
    Vec2D end;
    double maxFraction;

    RaySegment(const Vec2D& startPoint, const Vec2D& endPoint, double fraction)
        : start(startPoint), end(endPoint), maxFraction(fraction) {}
};

// One slot of the tree's node pool. Indices name slots; -1 means "no node" everywhere.
template <typename T>
struct TreeNode {
    // Parent index, -1 for the root; while the slot is free, the next free slot.
    int parent = -1;
    // Children; child1 is -1 exactly in leaves.
    int child1 = -1;
    int child2 = -1;
    // Leaf: the object's enlarged box. Inner node: the union of its children's boxes.
    AABB aabb;
    // 0 for a leaf, 1 + the taller child for an inner node, -1 while the slot is free.
    int height = -1;
    // The object a leaf stands for; null in inner nodes and free slots.
    T* userData = nullptr;

    bool isLeaf() const { return child1 == -1; }
};

// Query callback: (proxy id, non-null userData) -> true to go on, false to end the query.
template <typename F, typename T>
concept TreeQueryCallback = std::is_invocable_r_v<bool, F&, int, T*>;

// Ray-cast callback: (segment, proxy id, non-null userData) -> 0 ends the cast, a positive fraction clips
// the segment to it, a negative one (or not-a-number) changes nothing.
template <typename F, typename T>
concept TreeRayCastCallback = std::is_invocable_r_v<double, F&, const RaySegment&, int, T*>;

namespace detail {
// Every failure of the tree goes through these two.
[[noreturn]] void throwTreeRangeError(const char* name, int index, int capacity);
[[noreturn]] void throwTreeStateError(const std::string& message);
} // namespace detail

// Lets tests reach the pool and the private structural steps.
struct AABBTreeTestAccess;

// A dynamic bounding-volume tree: leaves are objects' enlarged boxes, inner nodes have exactly two
// children and hold the union of their boxes, and rotations keep it shallow. Single-threaded.
//
// Node slots live in a pool that grows by doubling and never shrinks; free slots form a list threaded
// through `parent`. A leaf's slot is never returned: a leaf unlinked with removeLeaf stays allocated
// (with its box and userData) and can be linked again with insertLeaf.
template <typename T>
class AABBTree {
public:
    using Node = TreeNode<T>;

    // Margin by which placeProxy enlarges a box whenever it has to re-link the leaf.
    static constexpr double placeMargin = 100;

    // An empty tree with a pool of 16 free slots.
    AABBTree() { _allocateNodes(); }

    int root() const { return _root; }
    int nodeCapacity() const { return _nodeCapacity; }
    int nodeCount() const { return _nodeCount; }
    int freeList() const { return _freeList; }
    const std::vector<Node>& nodes() const { return _nodes; }

    // Links an allocated leaf whose aabb is already set into the tree at the place of least cost.
    void insertLeaf(int leaf);
    // Unlinks a leaf; its slot, box and userData stay as they are.
    void removeLeaf(int leaf);

    // Adds a leaf for `box` grown by `margin` on every side and returns its id.
    int createProxy(const AABB& box, T* userData, double margin);
    // Re-links the leaf only when `box` leaves its enlarged box; returns whether it did.
    bool placeProxy(int proxyId, const AABB& box);

    // Reports every leaf with userData whose enlarged box overlaps `box` (edges included), each once,
    // depth first with second children before first children, until the callback returns false.
    template <typename F>
    requires TreeQueryCallback<F, T>
    void query(const AABB& box, F&& callback);

    // Reports the leaves with userData whose enlarged boxes the segment crosses, in tree order (not in
    // order along the segment); returns the last positive fraction a callback answered, or the input's
    // maxFraction when there was none. The callback must not change this tree.
    template <typename F>
    requires TreeRayCastCallback<F, T>
    double raycast(const RaySegment& input, F&& callback);

private:
    friend struct AABBTreeTestAccess;

    // The search stack: the tree's own, reused vector, except for a search started from inside another
    // search's callback, which gets a fresh one so that the outer search is not disturbed.
    class SearchStack {
    public:
        explicit SearchStack(AABBTree& tree) : _tree(tree), _nested(tree._searching) {
            if (!_nested) {
                _tree._searching = true;
                _tree._stack.clear();
            }
        }
        ~SearchStack() {
            if (!_nested) {
                _tree._searching = false;
            }
        }
        SearchStack(const SearchStack&) = delete;
        SearchStack& operator=(const SearchStack&) = delete;

        std::vector<int>& get() { return _nested ? _local : _tree._stack; }

    private:
        AABBTree& _tree;
        bool _nested;
        std::vector<int> _local;
    };

    void _allocateNodes();
    int _allocateNode();
    void _disposeNode(int nodeId);
    int _balance(int iA);

    double _descentCost(int child, const AABB& leafBox, double inheritance) const;
    void _refit(Node& node);
    void _checkChild(const char* name, int index) const {
        if (index < 0 || index >= _nodeCapacity) {
            detail::throwTreeRangeError(name, index, _nodeCapacity);
        }
    }
    // Whether `leaf` is reachable from the root (its parent is a live inner node naming it).
    bool _isLinked(int leaf) const;

    Node& _node(int index) { return _nodes[static_cast<size_t>(index)]; }
    const Node& _node(int index) const { return _nodes[static_cast<size_t>(index)]; }

    static double _perimeter(const AABB& box) { return 2 * (box.width() + box.height()); }
    // Minimum and maximum where a not-a-number operand gives not-a-number, as in AABB::combine.
    static double _min(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (b < a ? b : a); }
    static double _max(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a < b ? b : a); }
    static AABB _segmentBox(const Vec2D& p1, const Vec2D& p2, double fraction) {
        const Vec2D t = p1 + (p2 - p1) * fraction;
        return AABB::fromValues(_min(p1.x, t.x), _min(p1.y, t.y), _max(p1.x, t.x), _max(p1.y, t.y));
    }

    int _root = -1;
    int _nodeCapacity = 0;
    int _nodeCount = 0;
    std::vector<Node> _nodes;
    int _freeList = 0;

    std::vector<int> _stack;
    bool _searching = false;
};

template <typename T>
void AABBTree<T>::_allocateNodes() {
    // Only called when every slot is taken, so the new slots follow the old ones.
    assert(_nodeCount == static_cast<int>(_nodes.size()));
    _freeList = _nodeCount;
    _nodeCapacity = _nodeCapacity == 0 ? 16 : _nodeCapacity * 2;
    _nodes.reserve(static_cast<size_t>(_nodeCapacity));
    for (int i = _nodeCount; i < _nodeCapacity; ++i) {
        Node node;
        node.parent = static_cast<int>(_nodes.size()) + 1;
        _nodes.push_back(node);
    }
    _nodes.back().parent = -1;
}

template <typename T>
int AABBTree<T>::_allocateNode() {
    if (_freeList == -1) {
        _allocateNodes();
    }
    const int nodeId = _freeList;
    Node& node = _node(nodeId);
    _freeList = node.parent;
    node.parent = -1;
    node.child1 = -1;
    node.child2 = -1;
    node.height = 0;
    node.userData = nullptr;
    ++_nodeCount;
    return nodeId;
}

template <typename T>
void AABBTree<T>::_disposeNode(int nodeId) {
    if (nodeId < 0 || nodeId >= _nodeCapacity) {
        detail::throwTreeRangeError("NodeID", nodeId, _nodeCapacity);
    }
    if (_nodeCount < 1) {
        detail::throwTreeStateError("Node count is not valid");
    }
    Node& node = _node(nodeId);
    node.parent = _freeList;
    node.userData = nullptr;
    node.height = -1;
    _freeList = nodeId;
    --_nodeCount;
}

template <typename T>
bool AABBTree<T>::_isLinked(int leaf) const {
    if (leaf == _root) {
        return true;
    }
    const int parent = _node(leaf).parent;
    if (parent < 0 || parent >= _nodeCapacity) {
        return false;
    }
    const Node& p = _node(parent);
    return p.height > 0 && (p.child1 == leaf || p.child2 == leaf);
}

template <typename T>
double AABBTree<T>::_descentCost(int child, const AABB& leafBox, double inheritance) const {
    const Node& node = _node(child);
    AABB combined;
    AABB::combine(combined, leafBox, node.aabb);
    if (node.isLeaf()) {
        return _perimeter(combined) + inheritance;
    }
    return _perimeter(combined) - _perimeter(node.aabb) + inheritance;
}

template <typename T>
void AABBTree<T>::_refit(Node& node) {
    const Node& c1 = _node(node.child1);
    const Node& c2 = _node(node.child2);
    node.height = 1 + std::max(c1.height, c2.height);
    AABB::combine(node.aabb, c1.aabb, c2.aabb);
}

template <typename T>
void AABBTree<T>::insertLeaf(int leaf) {
    // at(): an index outside the pool is a caller fault reported as std::out_of_range.
    Node& leafNode = _nodes.at(static_cast<size_t>(leaf));
    assert(!_isLinked(leaf) && "insertLeaf: the leaf is already in the tree");
    if (_root == -1) {
        _root = leaf;
        leafNode.parent = -1;
        return;
    }

    // A copy: allocating the new parent below may move the pool.
    const AABB leafBox = leafNode.aabb;
    int index = _root;
    while (!_node(index).isLeaf()) {
        const Node& node = _node(index);
        const double area = _perimeter(node.aabb);
        AABB combined;
        AABB::combine(combined, node.aabb, leafBox);
        const double combinedArea = _perimeter(combined);
        // Making a new parent for this node and the leaf.
        const double cost = 2 * combinedArea;
        // What this node's own growth costs wherever below it the leaf goes.
        const double inheritance = 2 * (combinedArea - area);
        const double cost1 = _descentCost(node.child1, leafBox, inheritance);
        const double cost2 = _descentCost(node.child2, leafBox, inheritance);
        if (cost < cost1 && cost < cost2) {
            break;
        }
        index = cost1 < cost2 ? node.child1 : node.child2;
    }

    const int sibling = index;
    const int oldParent = _node(sibling).parent;
    const int newParent = _allocateNode();
    {
        Node& np = _node(newParent);
        Node& s = _node(sibling);
        np.parent = oldParent;
        np.userData = nullptr;
        AABB::combine(np.aabb, leafBox, s.aabb);
        np.height = s.height + 1;
        if (oldParent != -1) {
            Node& op = _node(oldParent);
            if (op.child1 == sibling) {
                op.child1 = newParent;
            } else {
                op.child2 = newParent;
            }
        } else {
            _root = newParent;
        }
        np.child1 = sibling;
        np.child2 = leaf;
        s.parent = newParent;
        _node(leaf).parent = newParent;
    }

    index = newParent;
    while (index != -1) {
        index = _balance(index);
        Node& node = _node(index);
        if (node.child1 == -1) {
            detail::throwTreeStateError("Child1 is NULL!");
        }
        if (node.child2 == -1) {
            detail::throwTreeStateError("Child2 is NULL!");
        }
        _refit(node);
        index = node.parent;
    }
}

template <typename T>
void AABBTree<T>::removeLeaf(int leaf) {
    const Node& leafNode = _nodes.at(static_cast<size_t>(leaf));
    assert(_isLinked(leaf) && "removeLeaf: the leaf is not in the tree");
    if (leaf == _root) {
        _root = -1;
        return;
    }

    const int parent = leafNode.parent;
    const Node& p = _nodes.at(static_cast<size_t>(parent));
    const int grandParent = p.parent;
    const int sibling = p.child1 == leaf ? p.child2 : p.child1;

    if (grandParent == -1) {
        _root = sibling;
        _node(sibling).parent = -1;
        _disposeNode(parent);
        return;
    }

    Node& g = _node(grandParent);
    if (g.child1 == parent) {
        g.child1 = sibling;
    } else {
        g.child2 = sibling;
    }
    _node(sibling).parent = grandParent;
    _disposeNode(parent);

    int index = grandParent;
    while (index != -1) {
        index = _balance(index);
        Node& node = _node(index);
        _refit(node);
        index = node.parent;
    }
}

template <typename T>
int AABBTree<T>::_balance(int iA) {
    if (iA == -1) {
        detail::throwTreeStateError("iA should not be Null!");
    }
    Node& a = _node(iA);
    if (a.isLeaf() || a.height < 2) {
        return iA;
    }

    const int iB = a.child1;
    const int iC = a.child2;
    _checkChild("iB", iB);
    _checkChild("iC", iC);
    Node& b = _node(iB);
    Node& c = _node(iC);
    const int balance = c.height - b.height;

    if (balance > 1) {
        // Rotate C up.
        const int iF = c.child1;
        const int iG = c.child2;
        _checkChild("iF", iF);
        _checkChild("iG", iG);
        Node& f = _node(iF);
        Node& g = _node(iG);

        c.child1 = iA;
        c.parent = a.parent;
        a.parent = iC;
        if (c.parent != -1) {
            Node& oldParent = _node(c.parent);
            if (oldParent.child1 == iA) {
                oldParent.child1 = iC;
            } else if (oldParent.child2 == iA) {
                oldParent.child2 = iC;
            } else {
                detail::throwTreeStateError("Bad child2");
            }
        } else {
            _root = iC;
        }

        if (f.height > g.height) {
            c.child2 = iF;
            a.child2 = iG;
            g.parent = iA;
            AABB::combine(a.aabb, b.aabb, g.aabb);
            AABB::combine(c.aabb, a.aabb, f.aabb);
            a.height = 1 + std::max(b.height, g.height);
            c.height = 1 + std::max(a.height, f.height);
        } else {
            c.child2 = iG;
            a.child2 = iF;
            f.parent = iA;
            AABB::combine(a.aabb, b.aabb, f.aabb);
            AABB::combine(c.aabb, a.aabb, g.aabb);
            a.height = 1 + std::max(b.height, f.height);
            c.height = 1 + std::max(a.height, g.height);
        }
        return iC;
    }

    if (balance < -1) {
        // Rotate B up.
        const int iD = b.child1;
        const int iE = b.child2;
        _checkChild("iD", iD);
        _checkChild("iE", iE);
        Node& d = _node(iD);
        Node& e = _node(iE);

        b.child1 = iA;
        b.parent = a.parent;
        a.parent = iB;
        if (b.parent != -1) {
            Node& oldParent = _node(b.parent);
            if (oldParent.child1 == iA) {
                oldParent.child1 = iB;
            } else if (oldParent.child2 == iA) {
                oldParent.child2 = iB;
            } else {
                detail::throwTreeStateError("Bad child2, expected equal iA: " + std::to_string(iA));
            }
        } else {
            _root = iB;
        }

        if (d.height > e.height) {
            b.child2 = iD;
            a.child1 = iE;
            e.parent = iA;
            AABB::combine(a.aabb, c.aabb, e.aabb);
            AABB::combine(b.aabb, a.aabb, d.aabb);
            a.height = 1 + std::max(c.height, e.height);
            b.height = 1 + std::max(a.height, d.height);
        } else {
            b.child2 = iE;
            a.child1 = iD;
            d.parent = iA;
            AABB::combine(a.aabb, c.aabb, d.aabb);
            AABB::combine(b.aabb, a.aabb, e.aabb);
            a.height = 1 + std::max(c.height, d.height);
            b.height = 1 + std::max(a.height, e.height);
        }
        return iB;
    }

    return iA;
}

template <typename T>
int AABBTree<T>::createProxy(const AABB& box, T* userData, double margin) {
    const int proxyId = _allocateNode();
    Node& node = _node(proxyId);
    AABB::copy(node.aabb, AABB::pad(box, margin));
    node.userData = userData;
    node.height = 0;
    insertLeaf(proxyId);
    return proxyId;
}

template <typename T>
bool AABBTree<T>::placeProxy(int proxyId, const AABB& box) {
    if (proxyId < 0 || proxyId >= _nodeCapacity) {
        detail::throwTreeRangeError("proxyId", proxyId, _nodeCapacity);
    }
    Node& node = _node(proxyId);
    if (!node.isLeaf()) {
        detail::throwTreeStateError("Node is not a leaf!");
    }
    if (node.aabb.containsBounds(box)) {
        return false;
    }
    removeLeaf(proxyId);
    AABB::copy(_node(proxyId).aabb, AABB::pad(box, placeMargin));
    insertLeaf(proxyId);
    return true;
}

template <typename T>
template <typename F>
requires TreeQueryCallback<F, T>
void AABBTree<T>::query(const AABB& box, F&& callback) {
    SearchStack lease(*this);
    std::vector<int>& stack = lease.get();
    stack.push_back(_root);
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        if (index == -1) {
            continue;
        }
        const Node& node = _node(index);
        if (!AABB::testOverlap(node.aabb, box)) {
            continue;
        }
        if (node.isLeaf()) {
            if (node.userData != nullptr && !static_cast<bool>(callback(index, node.userData))) {
                return;
            }
        } else {
            stack.push_back(node.child1);
            stack.push_back(node.child2);
        }
    }
}

template <typename T>
template <typename F>
requires TreeRayCastCallback<F, T>
double AABBTree<T>::raycast(const RaySegment& input, F&& callback) {
    const Vec2D p1 = input.start;
    const Vec2D p2 = input.end;
    Vec2D r = p2 - p1;
    r.norm();
    // The segment's normal; a zero-length segment has none and so never separates a box.
    const Vec2D v(-r.y, r.x);
    const Vec2D absV(std::abs(v.x), std::abs(v.y));

    double maxFraction = input.maxFraction;
    AABB segmentBox = _segmentBox(p1, p2, maxFraction);

    SearchStack lease(*this);
    std::vector<int>& stack = lease.get();
    stack.push_back(_root);
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        if (index == -1) {
            continue;
        }
        const Node& node = _node(index);
        if (!AABB::testOverlap(node.aabb, segmentBox)) {
            continue;
        }
        // Skip boxes lying wholly on one side of the segment's line.
        const Vec2D c = node.aabb.center();
        const Vec2D h(node.aabb.width() * 0.5, node.aabb.height() * 0.5);
        const double separation =
            std::abs(v.x * (p1.x - c.x) + v.y * (p1.y - c.y)) - (absV.x * h.x + absV.y * h.y);
        if (separation > 0) {
            continue;
        }
        if (!node.isLeaf()) {
            stack.push_back(node.child1);
            stack.push_back(node.child2);
            continue;
        }
        if (node.userData == nullptr) {
            continue;
        }
        const double value =
            static_cast<double>(callback(RaySegment(p1, p2, maxFraction), index, node.userData));
        if (value == 0) {
            return maxFraction;
        }
        if (value > 0) {
            maxFraction = value;
            segmentBox = _segmentBox(p1, p2, value);
        }
    }
    return maxFraction;
}

} // namespace wendo
