/*
 * Connects a widget's pointer callbacks to a render box that is otherwise transparent to layout
 * and painting. The widget creates the box and later pushes new settings into it; hit testing
 * decides whether the box takes part, and handleEvent then picks the callback for the event's
 * phase.
 */
#include "toolkit/listener.hpp"

namespace toolkit {

std::unique_ptr<RenderBox> Listener::createRenderObject(BuildContext& /*context*/) const {
    return std::make_unique<RenderPointerListener>(_behavior, _callbacks);
}

// Neither setter requests layout or paint, because behavior and callbacks affect only hit testing
// and event delivery.
void Listener::updateRenderObject(BuildContext& /*context*/, RenderBox& renderObject) const {
    auto& listener = static_cast<RenderPointerListener&>(renderObject);
    listener.setBehavior(_behavior);
    listener.setCallbacks(_callbacks);
}

void RenderPointerListener::performLayout() {
    if (child() != nullptr) {
        child()->layout(constraints());
        setSize(child()->size());
        setChildOffset(Offset{});
    } else {
        setSize(constraints().biggest());
    }
}

Size RenderPointerListener::computeDryLayout(const BoxConstraints& constraints) const {
    return child() != nullptr ? child()->getDryLayout(constraints) : constraints.biggest();
}

void RenderPointerListener::paint(PaintingContext& context, Offset offset) {
    if (child() != nullptr) {
        context.paintChild(*child(), offset + childOffset());
    }
}

// The base hit test consults hitTestSelf, which is false for deferToChild, so such a box depends
// on its child being hit.
bool RenderPointerListener::hitTest(HitTestResult& result, Offset position, Offset origin) {
    const bool hit = RenderBox::hitTest(result, position, origin);
    // Translucent boxes report a hit to their own listeners but let the parent look further.
    return hit && _behavior != HitTestBehavior::translucent;
}

void RenderPointerListener::handleEvent(const PointerEvent& event, const HitTestEntry& entry) {
    PointerEvent local = event;
    // An event at (120, 80) on a box with origin (100, 50) gets local position (20, 30). The delta
    // is copied unchanged, since shifting the origin does not alter a difference.
    local.localPosition = event.position - entry.origin;
    local.localDelta = event.delta;
    const PointerEventCallback* callback = nullptr;
    switch (event.phase) {
    case PointerPhase::down:
        callback = &_callbacks.onPointerDown;
        break;
    case PointerPhase::move:
        callback = &_callbacks.onPointerMove;
        break;
    case PointerPhase::up:
        callback = &_callbacks.onPointerUp;
        break;
    case PointerPhase::cancel:
        callback = &_callbacks.onPointerCancel;
        break;
    }
    if (*callback) {
        // Copied: the callback may rebuild the tree and replace our callbacks.
        PointerEventCallback call = *callback;
        call(local);
    }
}

} // namespace toolkit
