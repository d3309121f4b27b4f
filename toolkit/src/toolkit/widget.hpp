#pragma once

#include <functional>
#include <memory>

namespace toolkit {

class Binding;
class Element;
class RenderBox;
class StatefulElement;
class Widget;

using WidgetPtr = std::shared_ptr<const Widget>;

// Where a widget sits in the tree while it builds.
class BuildContext {
public:
    virtual ~BuildContext() = default;
    virtual const Widget& widget() const = 0;
    virtual Binding& binding() const = 0;
};

// An immutable description of part of the interface. On a rebuild, a new widget of the same dynamic
// type as the old one updates the existing element (and its state or render object) instead of
// replacing it.
class Widget {
public:
    virtual ~Widget() = default;
    virtual std::unique_ptr<Element> createElement() const = 0;
};

class StatelessWidget : public Widget {
public:
    virtual WidgetPtr build(BuildContext& context) const = 0;
    std::unique_ptr<Element> createElement() const final;
};

// Mutable state that lives as long as its place in the tree, across rebuilds of the widget.
class State {
public:
    virtual ~State() = default;
    virtual void initState() {}
    // The widget was replaced by a new one of the same type; widget() already returns the new one.
    virtual void didUpdateWidget(const Widget& /*oldWidget*/) {}
    virtual void dispose() {}
    virtual WidgetPtr build(BuildContext& context) = 0;

    // Runs `fn` and schedules a rebuild of this state at the next frame.
    void setState(const std::function<void()>& fn);
    bool mounted() const { return _element != nullptr; }
    const Widget& widget() const;
    BuildContext& context() const;

private:
    friend class StatefulElement;
    StatefulElement* _element = nullptr;
};

class StatefulWidget : public Widget {
public:
    virtual std::unique_ptr<State> createState() const = 0;
    std::unique_ptr<Element> createElement() const final;
};

// A widget backed by a render object, created once and updated in place on every rebuild.
class RenderObjectWidget : public Widget {
public:
    virtual std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const = 0;
    // Hands this widget's configuration to the render object it created (or a same-type predecessor did).
    virtual void updateRenderObject(BuildContext& /*context*/, RenderBox& /*renderObject*/) const {}
    // The render object has left the tree; it is disposed right after this call.
    virtual void didUnmountRenderObject(RenderBox& /*renderObject*/) const {}
    // The single child widget, or nullptr for a leaf.
    virtual WidgetPtr child() const { return nullptr; }
    std::unique_ptr<Element> createElement() const final;
};

} // namespace toolkit
