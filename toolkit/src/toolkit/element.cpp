/*
 * Keeps a tree of elements in step with the immutable-style widgets that describe it, and keeps
 * the render tree in step with the elements. Mounting runs top down through firstBuild, and later
 * changes arrive either from a parent's update or from markNeedsBuild, which queues the element
 * with the binding. Both lead to rebuild, and from there updateChild decides whether the child is
 * kept, updated, replaced or removed. Unmounting takes the child down before its parent and must
 * happen before an element is destroyed.
 */
#include "toolkit/element.hpp"

#include "toolkit/binding.hpp"
#include "toolkit/render_object.hpp"

#include <cassert>
#include <typeinfo>

namespace toolkit {

// ---------------------------------------------------------------- widgets

std::unique_ptr<Element> StatelessWidget::createElement() const {
    return std::make_unique<StatelessElement>();
}
std::unique_ptr<Element> StatefulWidget::createElement() const {
    return std::make_unique<StatefulElement>();
}
std::unique_ptr<Element> RenderObjectWidget::createElement() const {
    return std::make_unique<RenderObjectElement>();
}

// Runs `fn` at once, but only queues the rebuild, so several calls before the next rebuild cost
// one build. An empty `fn` just requests the rebuild.
void State::setState(const std::function<void()>& fn) {
    assert(mounted() && "setState on a state that is not in the tree");
    if (fn) {
        fn();
    }
    _element->markNeedsBuild();
}

const Widget& State::widget() const {
    assert(mounted());
    return _element->widget();
}

BuildContext& State::context() const {
    assert(mounted());
    return *_element;
}

// ---------------------------------------------------------------- Element

Element::~Element() = default;

// Compares exact dynamic types, so a derived widget does not match its base. The static_casts of
// widget() in the element classes rely on this.
bool Element::canUpdate(const Widget& oldWidget, const Widget& newWidget) {
    return typeid(oldWidget) == typeid(newWidget);
}

void Element::mount(Binding& binding, Element* parent, WidgetPtr widget) {
    assert(widget != nullptr);
    assert(_widget == nullptr && "mounted twice");
    _binding = &binding;
    _parent = parent;
    _widget = std::move(widget);
    // Comes last because building already needs the binding, the parent chain and the widget.
    firstBuild();
}

// Only swaps the widget; the overrides call this first and then rebuild, so that building sees the
// new configuration.
void Element::update(WidgetPtr newWidget) {
    assert(newWidget != nullptr && canUpdate(*_widget, *newWidget));
    _widget = std::move(newWidget);
}

void Element::unmount() {
    // A dirty element may still be queued with the binding, which must not keep a reference to it
    // once it is destroyed.
    if (_dirty) {
        _binding->unscheduleBuildFor(*this);
    }
    _dirty = false;
}

void Element::markNeedsBuild() {
    // An element starts dirty, so a setState from initState stops here; the first rebuild follows
    // anyway.
    if (_dirty) {
        return;
    }
    _dirty = true;
    _binding->scheduleBuildFor(*this);
}

void Element::rebuild() {
    // Cleared before building, so that a mark made during the build queues another one instead of
    // being swallowed.
    _dirty = false;
    performRebuild();
}

RenderBox* Element::renderObject() const {
    return nullptr;
}

RenderObjectElement* Element::ancestorRenderObjectElement() const {
    for (Element* e = _parent; e != nullptr; e = e->_parent) {
        if (auto* r = dynamic_cast<RenderObjectElement*>(e)) {
            return r;
        }
    }
    return nullptr;
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, WidgetPtr newWidget) {
    if (newWidget == nullptr) {
        if (child != nullptr) {
            child->unmount();
        }
        return nullptr;
    }
    if (child != nullptr) {
        // The identical widget object means nothing changed, so the whole subtree is skipped.
        if (child->widgetPtr() == newWidget) {
            return child;
        }
        if (canUpdate(child->widget(), *newWidget)) {
            child->update(std::move(newWidget));
            return child;
        }
        // The old child goes first: a parent render object has a single child slot, and a
        // RenderObjectElement must be unmounted before it is destroyed.
        child->unmount();
        child.reset();
    }
    std::unique_ptr<Element> fresh = newWidget->createElement();
    fresh->mount(*_binding, this, std::move(newWidget));
    return fresh;
}

// ---------------------------------------------------------------- components

RenderBox* ComponentElement::renderObject() const {
    return _child != nullptr ? _child->renderObject() : nullptr;
}

void ComponentElement::performRebuild() {
    _child = updateChild(std::move(_child), build());
}

void ComponentElement::unmount() {
    if (_child != nullptr) {
        _child->unmount();
        _child.reset();
    }
    Element::unmount();
}

void StatelessElement::update(WidgetPtr newWidget) {
    Element::update(std::move(newWidget));
    rebuild();
}

WidgetPtr StatelessElement::build() {
    return static_cast<const StatelessWidget&>(widget()).build(*this);
}

void StatefulElement::firstBuild() {
    _state = static_cast<const StatefulWidget&>(widget()).createState();
    assert(_state != nullptr);
    // Linked before initState, because the state reaches its widget and context through this
    // pointer.
    _state->_element = this;
    _state->initState();
    rebuild();
}

void StatefulElement::update(WidgetPtr newWidget) {
    // Holds on to the previous widget, which the base update replaces, so didUpdateWidget can
    // compare it with the new one.
    WidgetPtr old = widgetPtr();
    Element::update(std::move(newWidget));
    _state->didUpdateWidget(*old);
    rebuild();
}

void StatefulElement::unmount() {
    // The child subtree goes first, and the link to the element is cut only after dispose, so
    // dispose can still use widget() and context().
    ComponentElement::unmount();
    _state->dispose();
    _state->_element = nullptr;
}

WidgetPtr StatefulElement::build() {
    return _state->build(*this);
}

// ---------------------------------------------------------------- render objects

RenderObjectElement::~RenderObjectElement() {
    assert(_renderObject == nullptr && "render object element destroyed without unmount");
}

void RenderObjectElement::firstBuild() {
    const auto& w = static_cast<const RenderObjectWidget&>(widget());
    _renderObject = w.createRenderObject(*this);
    assert(_renderObject != nullptr);
    // Attached before rebuild, so the render tree grows from the top down. Descendants mounted by
    // rebuild find this element as their ancestor and need _renderObject to be set.
    if (RenderObjectElement* ancestor = ancestorRenderObjectElement()) {
        ancestor->insertRenderObjectChild(_renderObject.get());
    } else {
        binding().renderView().setChild(_renderObject.get());
    }
    rebuild();
}

void RenderObjectElement::update(WidgetPtr newWidget) {
    Element::update(std::move(newWidget));
    // The render object is kept and reconfigured in place, before the child is reconciled.
    static_cast<const RenderObjectWidget&>(widget()).updateRenderObject(*this, *_renderObject);
    rebuild();
}

void RenderObjectElement::performRebuild() {
    _child = updateChild(std::move(_child), static_cast<const RenderObjectWidget&>(widget()).child());
}

void RenderObjectElement::insertRenderObjectChild(RenderBox* child) {
    _renderObject->setChild(child);
}

void RenderObjectElement::removeRenderObjectChild(RenderBox* child) {
    // Clears the slot only if it still holds this child, so a different occupant is left alone.
    if (_renderObject->child() == child) {
        _renderObject->setChild(nullptr);
    }
}

void RenderObjectElement::unmount() {
    // Must come first: the child's render object unlinks itself from _renderObject, which is
    // destroyed further down.
    if (_child != nullptr) {
        _child->unmount();
        _child.reset();
    }
    if (RenderObjectElement* ancestor = ancestorRenderObjectElement()) {
        ancestor->removeRenderObjectChild(_renderObject.get());
    } else if (binding().renderView().child() == _renderObject.get()) {
        binding().renderView().setChild(nullptr);
    }
    if (_renderObject->attached()) {
        _renderObject->detach();
    }
    static_cast<const RenderObjectWidget&>(widget()).didUnmountRenderObject(*_renderObject);
    _renderObject->dispose();
    _renderObject.reset();
    Element::unmount();
}

} // namespace toolkit
