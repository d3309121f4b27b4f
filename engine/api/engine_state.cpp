/*
 * Holds the single EngineState and the bookkeeping that ties part handles to their owners. A
 * lookup first asks findPart and calls addPart only for a new part; when an owner's handle is
 * removed, releaseParts removes its parts from their tables. Refused files and rejected handles
 * are also recorded here. The state has no locking, so calls must stay on one thread.
 */
#include "engine_state.hpp"

#include "runtime/model.hpp"

#include <cassert>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace orvo::api {

EngineState& engineState() {
    // Never destroyed: the game releases nothing at exit and the tables must outlive any late call.
    static EngineState* state = new EngineState();
    return *state;
}

Handle EngineState::findPart(Handle owner, HandleKind kind, uint32_t index) const {
    const auto found = parts.find(owner);
    if (found == parts.end()) {
        return 0;
    }
    // A linear scan of this owner's parts. The kind is read from the handle's top 8 bits, so it
    // need not be stored in Part.
    for (const Part& part : found->second) {
        if (part.index == index && static_cast<HandleKind>(part.handle >> 56) == kind) {
            return part.handle;
        }
    }
    return 0;
}

// The caller must have had 0 from findPart for the same owner, kind and index; the assert checks
// this in debug builds only.
void EngineState::addPart(Handle owner, uint32_t index, Handle part) {
    assert(part != 0 && findPart(owner, static_cast<HandleKind>(part >> 56), index) == 0);
    parts[owner].push_back(Part{part, index});
}

// `owner` serves only as a map key, so this works after the owner's own handle has been removed.
// An owner without looked-up parts has no entry.
void EngineState::releaseParts(Handle owner, const char* function) {
    const auto found = parts.find(owner);
    if (found == parts.end()) {
        return;
    }
    // Parts are never released alone, so every handle here is live.
    for (const Part& part : found->second) {
        switch (static_cast<HandleKind>(part.handle >> 56)) {
        case HandleKind::animation:
            animations.remove(part.handle, function);
            break;
        case HandleKind::component:
            components.remove(part.handle, function);
            break;
        case HandleKind::input:
            inputs.remove(part.handle, function);
            break;
        default:
            assert(false && "only animations, components and inputs are parts");
        }
    }
    parts.erase(found);
}

LiveCounts liveCounts() {
    const EngineState& s = engineState();
    LiveCounts counts;
    counts.files = s.files.live();
    counts.artboards = s.artboards.live();
    counts.machines = s.machines.live();
    counts.animations = s.animations.live();
    counts.components = s.components.live();
    counts.inputs = s.inputs.live();
    counts.paths = s.paths.live();
    counts.paints = s.paints.live();
    return counts;
}

Handle addFile(std::shared_ptr<const model::File> file) {
    if (file == nullptr) {
        return 0;
    }
    return engineState().files.add(std::move(file));
}

namespace {
// Only the pointer is kept, so the reason must be a string that stays valid, such as a literal.
const char* refusedFileReason = nullptr;
} // namespace

void reportRefusedFile(const char* reason) {
    assert(reason != nullptr);
    refusedFileReason = reason;
}

const char* lastRefusedFileReason() {
    return refusedFileReason;
}

void reportBadHandle(const char* function, Handle handle, const char* reason) {
    static std::set<std::pair<std::string, Handle>>* reported =
        new std::set<std::pair<std::string, Handle>>();
    // emplace fails for a pair already seen: one stale handle passed ten times to artboardBounds
    // prints one line, and passing it to artboardSetText prints one more.
    if (!reported->emplace(function, handle).second) {
        return;
    }
    std::fprintf(stderr, "orvo: %s ignored handle 0x%016llx: %s\n", function,
                 static_cast<unsigned long long>(handle), reason);
}

} // namespace orvo::api
