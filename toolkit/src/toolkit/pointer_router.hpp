#pragma once

#include "toolkit/pointer_event.hpp"
#include "toolkit/render_object.hpp"

#include <map>
#include <utility>

namespace toolkit {

// Turns device contacts into pointer events: hit-tests the render tree at each down and sends that
// contact's moves and up to the same boxes, with deltas. Moves of a contact that is not down (mouse
// hover), and ups or repeated downs that do not match the contact's state, are dropped.
class PointerRouter {
public:
    void handle(const PointerData& data, RenderBox* root);
    // Forgets every contact, sending cancel to each (the tree is going away).
    void cancelAll();
    // `box` left the tree: it receives no further events.
    void forget(const RenderBox& box);
    size_t activeCount() const { return _active.size(); }

private:
    struct Contact {
        int64_t pointer;
        Offset lastPosition;
        HitTestResult path;
    };
    using Key = std::pair<PointerDeviceKind, int64_t>;
    void dispatch(const Key& key, const PointerEvent& event);

    int64_t _nextPointer = 1;
    std::map<Key, Contact> _active;
};

} // namespace toolkit
