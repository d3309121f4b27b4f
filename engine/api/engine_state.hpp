#pragma once

// The engine's process-wide state: one handle table per kind of object the named functions hand
// out. Used from the UI thread only.

#include "handles.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvo::model {
struct File;
}
namespace orvo::runtime {
class ArtboardInstance;
class StateMachineInstance;
class AnimationInstance;
} // namespace orvo::runtime
namespace orvo::render {
class RenderPath;
class RenderPaint;
class Renderer;
} // namespace orvo::render

namespace orvo::api {

struct ComponentRef;
struct InputRef;

struct EngineState {
    HandleTable<const model::File> files{HandleKind::file};
    HandleTable<runtime::ArtboardInstance> artboards{HandleKind::artboard};
    HandleTable<runtime::StateMachineInstance> machines{HandleKind::stateMachine};
    HandleTable<runtime::AnimationInstance> animations{HandleKind::animation};
    HandleTable<ComponentRef> components{HandleKind::component};
    HandleTable<InputRef> inputs{HandleKind::input};
    HandleTable<render::RenderPath> paths{HandleKind::path};
    HandleTable<render::RenderPaint> paints{HandleKind::paint};
    HandleTable<render::Renderer> renderers{HandleKind::renderer};

    // A looked-up animation, component or input of an owner: `index` is its place in the owner's
    // model (animation, node or input index), so one name on one owner always meets the same part.
    struct Part {
        Handle handle = 0;
        uint32_t index = 0;
    };
    // Parts by owner handle (artboard or state machine instance). A lookup that finds its part here
    // returns the same handle, so repeated lookups never add handles; parts are removed only with
    // their owner (releaseParts), so they turn stale with it.
    std::unordered_map<Handle, std::vector<Part>> parts;

    // The handle of the owner's part of that kind and index, or 0 when it was not looked up yet.
    Handle findPart(Handle owner, HandleKind kind, uint32_t index) const;
    void addPart(Handle owner, uint32_t index, Handle part);
    // Part `index` of `owner`: the handle given for it before, or a new one for `make()` (added to
    // `table`, whose handles are of `kind`), given again by every later lookup.
    template <typename Table, typename Make>
    Handle partOf(Handle owner, HandleKind kind, uint32_t index, Table& table, Make&& make) {
        if (const Handle existing = findPart(owner, kind, index)) {
            return existing;
        }
        const Handle handle = table.add(make());
        addPart(owner, index, handle);
        return handle;
    }
    // Removes the handles of all parts of a released owner.
    void releaseParts(Handle owner, const char* function);
};

EngineState& engineState();

// Live objects, for tests, leak checks and soak runs. Animations, components and inputs are parts of
// their owner: they count once per (owner, name) however often they are looked up, and drop with it.
struct LiveCounts {
    size_t files = 0;
    size_t artboards = 0;
    size_t machines = 0;
    size_t animations = 0;
    size_t components = 0;
    size_t inputs = 0;
    size_t paths = 0;
    size_t paints = 0;
};

LiveCounts liveCounts();

// The next frame the engine's renderer finishes ("flush"), written into `*out` in the frame capture
// format (engine/render/record/frame_capture.hpp); null cancels it. For tools that capture frames.
void captureNextFrame(std::vector<uint8_t>* out);

// Every refused file goes through here (break here to catch them). It prints nothing: the caller of
// "loadOrvoFile" gets 0 and alone knows which file the bytes came from, so it names the file and the
// reason on its own one line. `reason` is a static string; the latest one stays readable.
void reportRefusedFile(const char* reason);
const char* lastRefusedFileReason(); // nullptr until a file was refused

// Publishes a model under a new file handle, as "loadOrvoFile" does after reading: for tests and
// tools that build models in code.
Handle addFile(std::shared_ptr<const model::File> file);

// Builds a new instance's draw cache (its shapes' outlines and clip; text is laid out when first
// drawn), so that drawing an instance made ahead of play, such as a zombie of the level coming into
// view, allocates nothing.
void prepareDrawCache(runtime::ArtboardInstance& artboard);

} // namespace orvo::api
