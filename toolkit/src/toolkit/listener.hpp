#pragma once

#include "toolkit/pointer_event.hpp"
#include "toolkit/render_object.hpp"
#include "toolkit/widget.hpp"

namespace toolkit {

enum class HitTestBehavior {
    deferToChild, // hit only where the child is hit
    opaque,       // hit everywhere inside the box; blocks what lies behind
    translucent,  // hit everywhere inside the box; what lies behind is hit too
};

struct PointerCallbacks {
    PointerEventCallback onPointerDown;
    PointerEventCallback onPointerMove; // only while the pointer is down
    PointerEventCallback onPointerUp;
    PointerEventCallback onPointerCancel;
};

// Calls its callbacks for the pointer events that hit it. Its size is its child's, or the largest
// allowed without a child.
class Listener final : public RenderObjectWidget {
public:
    Listener(HitTestBehavior behavior, PointerCallbacks callbacks, WidgetPtr child)
        : _behavior(behavior), _callbacks(std::move(callbacks)), _child(std::move(child)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderBox& renderObject) const override;
    WidgetPtr child() const override { return _child; }

private:
    HitTestBehavior _behavior;
    PointerCallbacks _callbacks;
    WidgetPtr _child;
};

class RenderPointerListener final : public RenderBox {
public:
    RenderPointerListener(HitTestBehavior behavior, PointerCallbacks callbacks)
        : _behavior(behavior), _callbacks(std::move(callbacks)) {}
    HitTestBehavior behavior() const { return _behavior; }
    void setBehavior(HitTestBehavior behavior) { _behavior = behavior; }
    void setCallbacks(PointerCallbacks callbacks) { _callbacks = std::move(callbacks); }

    void paint(PaintingContext& context, Offset offset) override;
    bool hitTest(HitTestResult& result, Offset position, Offset origin) override;
    void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) const override;
    bool hitTestSelf(Offset /*position*/) const override {
        return _behavior != HitTestBehavior::deferToChild;
    }

private:
    HitTestBehavior _behavior;
    PointerCallbacks _callbacks;
};

} // namespace toolkit
