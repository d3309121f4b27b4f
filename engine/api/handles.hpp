#pragma once

// Handles are 64-bit values: kind (8 bits) | generation (24 bits) | slot index (32 bits). Zero is
// the null handle. A slot's generation moves on when its object is released, so a stale handle, a
// handle of another kind or a made-up value is detected on every call and never dereferenced.

#include "orvo_api.hpp"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::api {

enum class HandleKind : uint8_t {
    file = 1,
    artboard,
    stateMachine,
    animation,
    component,
    input,
    path,
    paint,
    renderer,
};

// Every rejected handle goes through here: one line on stderr the first time a given (function,
// handle) pair is seen. Break here to catch them all.
void reportBadHandle(const char* function, Handle handle, const char* reason);

template <typename T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : _kind(kind) {}

    Handle add(std::shared_ptr<T> object) {
        assert(object != nullptr);
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = static_cast<uint32_t>(_slots.size());
            _slots.push_back(Slot{});
        }
        Slot& slot = _slots[index];
        slot.object = std::move(object);
        ++_live;
        return encode(index, slot.generation);
    }

    // The object, or null (reported) when the handle is not a live handle of this table. Null
    // handles give null without a report: "none" is a legal argument.
    T* get(Handle handle, const char* function) const {
        const Slot* slot = find(handle, function);
        return slot == nullptr ? nullptr : slot->object.get();
    }

    // Shared ownership, for holders that must keep the object alive past its release (a frame's
    // display list keeps the paths and paints it draws).
    std::shared_ptr<T> share(Handle handle, const char* function) const {
        const Slot* slot = find(handle, function);
        return slot == nullptr ? nullptr : slot->object;
    }

    // Releases the table's reference; false (reported) for a handle that is not live.
    bool remove(Handle handle, const char* function) { return take(handle, function) != nullptr; }

    // Releases the handle and hands over the table's reference; null (reported) for a handle that
    // is not live.
    std::shared_ptr<T> take(Handle handle, const char* function) {
        const Slot* found = find(handle, function);
        if (found == nullptr) {
            return nullptr;
        }
        const uint32_t index = static_cast<uint32_t>(handle & 0xFFFFFFFFu);
        Slot& slot = _slots[index];
        std::shared_ptr<T> object = std::move(slot.object);
        slot.generation = nextGeneration(slot.generation);
        _free.push_back(index);
        --_live;
        return object;
    }

    size_t live() const { return _live; }

    // Visits every live object (for tear-down and leak reports).
    template <typename F>
    void forEach(F&& visit) const {
        for (const Slot& slot : _slots) {
            if (slot.object) {
                visit(*slot.object);
            }
        }
    }

private:
    struct Slot {
        std::shared_ptr<T> object;
        uint32_t generation = 1; // 24 bits, never 0
    };

    static uint32_t nextGeneration(uint32_t generation) {
        const uint32_t next = (generation + 1) & 0xFFFFFFu;
        return next == 0 ? 1 : next;
    }

    Handle encode(uint32_t index, uint32_t generation) const {
        return (static_cast<Handle>(_kind) << 56) | (static_cast<Handle>(generation) << 32) | index;
    }

    const Slot* find(Handle handle, const char* function) const {
        if (handle == 0) {
            return nullptr;
        }
        if (static_cast<HandleKind>(handle >> 56) != _kind) {
            reportBadHandle(function, handle, "not a handle of this kind");
            return nullptr;
        }
        const uint32_t index = static_cast<uint32_t>(handle & 0xFFFFFFFFu);
        const uint32_t generation = static_cast<uint32_t>((handle >> 32) & 0xFFFFFFu);
        if (index >= _slots.size() || !_slots[index].object || _slots[index].generation != generation) {
            reportBadHandle(function, handle, "stale or released handle");
            return nullptr;
        }
        return &_slots[index];
    }

    HandleKind _kind;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    size_t _live = 0;
};

} // namespace orvo::api
