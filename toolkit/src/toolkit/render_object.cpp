/*
 * Runs layout, painting, hit testing and attachment down a chain of boxes linked by non-owning
 * pointers. Marking a box dirty only sets flags and asks the owner for a visual update; the work
 * is done when flushLayout and flushPaint are called. Layout comes first because a box that is
 * laid out again also asks for paint.
 */
#include "toolkit/render_object.hpp"

#include <cassert>

namespace toolkit {

void PaintingContext::paintChild(RenderBox& child, Offset offset) {
    child.paint(*this, offset);
}

void PipelineOwner::flushLayout(RenderBox& root, const BoxConstraints& constraints) {
    root.layout(constraints);
}

bool PipelineOwner::flushPaint(RenderBox& root, LayerTree& out) {
    if (!_needsPaint) {
        return false;
    }
    // Cleared before painting, so a paint request made while painting survives for the next flush.
    _needsPaint = false;
    PaintingContext context;
    root.paint(context, Offset{});
    out = context.takeLayers();
    return true;
}

RenderBox::~RenderBox() {
    // Whoever owns a render object detaches it from its parent before destroying it.
    assert(_parent == nullptr || _parent->_child != this);
    // The child may outlive this box, so its link back must not be left dangling.
    if (_child != nullptr && _child->_parent == this) {
        _child->_parent = nullptr;
    }
}

void RenderBox::setChild(RenderBox* child) {
    assert(child != this);
    if (child == _child) {
        return;
    }
    if (_child != nullptr) {
        if (_child->attached()) {
            _child->detach();
        }
        _child->_parent = nullptr;
    }
    _child = child;
    if (child != nullptr) {
        assert(child->_parent == nullptr && "a render object has one parent");
        child->_parent = this;
        if (attached()) {
            child->attach(*_owner);
        }
    }
    // Marks this box itself: a new child is usually dirty already, and a walk starting there would
    // stop at once.
    markNeedsLayout();
}

void RenderBox::attach(PipelineOwner& owner) {
    assert(!attached() && !_disposed);
    _owner = &owner;
    if (_child != nullptr && !_child->attached()) {
        _child->attach(owner);
    }
    // Whatever was dirtied while detached needs a frame now.
    if (_needsLayout) {
        owner.requestVisualUpdate();
    }
    owner.setNeedsPaint();
}

void RenderBox::detach() {
    assert(attached());
    if (_child != nullptr && _child->attached()) {
        _child->detach();
    }
    // The owner is told while _owner is still set; the child went first, so the deepest box is
    // reported first.
    _owner->didDetach(*this);
    _owner->setNeedsPaint();
    _owner->requestVisualUpdate();
    _owner = nullptr;
}

void RenderBox::dispose() {
    assert(!_disposed && "disposed twice");
    assert(!attached() && "dispose after detach");
    _disposed = true;
}

void RenderBox::layout(const BoxConstraints& constraints) {
    assert(constraints.isNormalized());
    assert(!_disposed);
    if (!_needsLayout && _hasSize && constraints == _constraints) {
        return;
    }
    // Stored before performLayout because setSize clamps against it.
    _constraints = constraints;
    performLayout();
    assert(_hasSize && "performLayout must call setSize");
    _needsLayout = false;
    markNeedsPaint();
}

void RenderBox::setSize(Size size) {
    _size = _constraints.constrain(size);
    _hasSize = true;
}

void RenderBox::markNeedsLayout() {
    // Parents size themselves from their children, so the whole ancestor chain is laid out again;
    // layout() skips every clean box whose constraints are unchanged.
    for (RenderBox* box = this; box != nullptr && !box->_needsLayout; box = box->_parent) {
        box->_needsLayout = true;
    }
    if (_owner != nullptr) {
        _owner->requestVisualUpdate();
    }
}

void RenderBox::markNeedsPaint() {
    if (_owner != nullptr) {
        _owner->setNeedsPaint();
        _owner->requestVisualUpdate();
    }
}

bool RenderBox::hitTest(HitTestResult& result, Offset position, Offset origin) {
    if (!_hasSize || !_size.contains(position)) {
        return false;
    }
    bool hit = false;
    if (_child != nullptr) {
        // With position (30, 20), origin (0, 0) and child offset (10, 5), the child tests (20, 15)
        // with origin (10, 5).
        hit = _child->hitTest(result, position - _childOffset, origin + _childOffset);
    }
    if (hit || hitTestSelf(position)) {
        // Added after the child's turn, which gives the deepest-first order; a hit child brings in
        // its parent even when hitTestSelf is false.
        result.add(*this, origin);
        return true;
    }
    return false;
}

void RenderBox::handleEvent(const PointerEvent& /*event*/, const HitTestEntry& /*entry*/) {}

} // namespace toolkit
