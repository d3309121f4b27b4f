#pragma once

// The engine's process-wide state: one handle table per kind of object the named functions hand
// out. Used from the UI thread only.

#include "handles.hpp"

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
    // Handles of the animations and components of an artboard instance and of the inputs of a state
    // machine instance, by owner handle: removed with their owner, so they turn stale with it.
    std::unordered_map<Handle, std::vector<Handle>> parts;
};

EngineState& engineState();

// Live objects, for tests, leak checks and soak runs.
struct LiveCounts {
    size_t files = 0;
    size_t artboards = 0;
    size_t machines = 0;
    size_t paths = 0;
    size_t paints = 0;
};

LiveCounts liveCounts();

// Publishes a model under a new file handle, as "loadOrvoFile" does after reading: for tests and
// tools that build models in code.
Handle addFile(std::shared_ptr<const model::File> file);

} // namespace orvo::api
