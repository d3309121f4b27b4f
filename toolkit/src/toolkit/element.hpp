#pragma once

#include "toolkit/widget.hpp"

#include <memory>

namespace toolkit {

// The instantiation of a widget at one place in the tree. Framework-internal: applications only meet it
// as a BuildContext. Every element has at most one child.
class Element : public BuildContext {
public:
    ~Element() override;

    const Widget& widget() const override { return *_widget; }
    const WidgetPtr& widgetPtr() const { return _widget; }
    Binding& binding() const override { return *_binding; }
    Element* parent() const { return _parent; }

    void mount(Binding& binding, Element* parent, WidgetPtr widget);
    // `newWidget` has the same dynamic type as the current widget.
    virtual void update(WidgetPtr newWidget);
    virtual void unmount();

    void markNeedsBuild();
    bool dirty() const { return _dirty; }
    void rebuild();

    // The nearest render object at or below this element.
    virtual RenderBox* renderObject() const;
    static bool canUpdate(const Widget& oldWidget, const Widget& newWidget);

protected:
    virtual void firstBuild() { rebuild(); }
    virtual void performRebuild() {}
    // Reconciles `child` with `newWidget`: update in place, replace, create or remove.
    std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, WidgetPtr newWidget);
    // Nearest ancestor that holds a render object (where a descendant's render object is inserted).
    class RenderObjectElement* ancestorRenderObjectElement() const;

    bool _dirty = true;

private:
    Binding* _binding = nullptr;
    Element* _parent = nullptr;
    WidgetPtr _widget;
};

class ComponentElement : public Element {
public:
    RenderBox* renderObject() const override;
    void unmount() override;

protected:
    virtual WidgetPtr build() = 0;
    void performRebuild() override;
    std::unique_ptr<Element> _child;
};

class StatelessElement final : public ComponentElement {
public:
    void update(WidgetPtr newWidget) override;

protected:
    WidgetPtr build() override;
};

class StatefulElement final : public ComponentElement {
public:
    void update(WidgetPtr newWidget) override;
    void unmount() override;
    State& state() const { return *_state; }

protected:
    void firstBuild() override;
    WidgetPtr build() override;

private:
    std::unique_ptr<State> _state;
};

class RenderObjectElement final : public Element {
public:
    ~RenderObjectElement() override;
    void update(WidgetPtr newWidget) override;
    void unmount() override;
    RenderBox* renderObject() const override { return _renderObject.get(); }
    void insertRenderObjectChild(RenderBox* child);
    void removeRenderObjectChild(RenderBox* child);

protected:
    void firstBuild() override;
    void performRebuild() override;

private:
    std::unique_ptr<RenderBox> _renderObject;
    std::unique_ptr<Element> _child;
};

} // namespace toolkit
