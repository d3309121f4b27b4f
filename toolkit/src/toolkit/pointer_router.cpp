/*
 * Keeps one record per pressed contact, keyed by device kind and device number, and turns raw
 * pointer data into events for the boxes hit when that contact went down. A down creates the
 * record and fixes its path; later phases reuse the path without a new hit test, and up or cancel
 * removes the record after its event is sent. Sending runs box callbacks that may change the
 * records, so they are looked up again by key afterwards.
 */
#include "toolkit/pointer_router.hpp"

#include <algorithm>
#include <cassert>

namespace toolkit {

namespace {
bool inPath(const HitTestResult& path, const RenderBox* box) {
    const auto& entries = path.path();
    return std::any_of(entries.begin(), entries.end(),
                       [box](const HitTestEntry& e) { return e.target == box; });
}
} // namespace

void PointerRouter::handle(const PointerData& data, RenderBox* root) {
    const Key key{data.kind, data.device};
    auto it = _active.find(key);
    PointerEvent event;
    event.phase = data.phase;
    event.kind = data.kind;
    event.device = data.device;
    event.position = data.position;
    event.timeStamp = data.timeStamp;

    if (data.phase == PointerPhase::down) {
        if (it != _active.end()) {
            return; // already down: a repeated down carries nothing new
        }
        // Numbers are not reused, so dispatch can tell this contact from a later one on the same
        // device.
        Contact contact{_nextPointer++, data.position, {}};
        if (root != nullptr) {
            root->hitTest(contact.path, data.position, Offset{});
        }
        event.pointer = contact.pointer;
        // Stored before dispatch, which reads the path from _active and would throw if the key
        // were missing.
        _active.emplace(key, std::move(contact));
        dispatch(key, event);
        return;
    }
    if (it == _active.end()) {
        return; // hover, or the end of a contact we never saw begin
    }
    event.pointer = it->second.pointer;
    // A contact last seen at (10, 10) and now at (13, 9) gets delta (3, -1).
    event.delta = data.position - it->second.lastPosition;
    it->second.lastPosition = data.position;
    dispatch(key, event);
    if (data.phase == PointerPhase::up || data.phase == PointerPhase::cancel) {
        // Erased by key because a callback may have invalidated `it`; a key already gone is
        // harmless.
        _active.erase(key);
    }
}

void PointerRouter::dispatch(const Key& key, const PointerEvent& event) {
    // A copy, re-checked before each call: a callback may change the tree (and so the live path).
    const std::vector<HitTestEntry> entries = _active.at(key).path.path();
    for (const HitTestEntry& entry : entries) {
        auto it = _active.find(key);
        if (it == _active.end() || it->second.pointer != event.pointer) {
            return;
        }
        if (!inPath(it->second.path, entry.target)) {
            continue;
        }
        entry.target->handleEvent(event, entry);
    }
}

void PointerRouter::cancelAll() {
    while (!_active.empty()) {
        // Starts from begin() each round, since callbacks may alter the map.
        auto it = _active.begin();
        PointerEvent event;
        event.phase = PointerPhase::cancel;
        event.kind = it->first.first;
        event.device = it->first.second;
        event.pointer = it->second.pointer;
        event.position = it->second.lastPosition;
        const Key key = it->first;
        dispatch(key, event);
        _active.erase(key);
    }
}

void PointerRouter::forget(const RenderBox& box) {
    for (auto& [key, contact] : _active) {
        HitTestResult kept;
        for (const HitTestEntry& e : contact.path.path()) {
            if (e.target != &box) {
                kept.add(*e.target, e.origin);
            }
        }
        contact.path = std::move(kept);
    }
}

} // namespace toolkit
