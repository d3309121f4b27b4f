// Files and the instances made from them: "loadOrvoFile", "deleteOrvoFile", "orvoFileArtboardNamed",
// "orvoFileArtboardDefault", "orvoArtboardStateMachineDefault", "deleteArtboardInstance",
// "deleteStateMachineInstance".

#include "api_refs.hpp"
#include "engine_state.hpp"
#include "format/orvo_reader.hpp"
#include "orvo_api.hpp"
#include "runtime/animation_instance.hpp"

#include <cstring>
#include <limits>

namespace orvo::api {

namespace {

// Shared by both artboard lookups. The range check also covers a file without artboards, where the
// default's index 0 is already out of range. The draw cache is built before the handle exists, so
// no caller gets an unprepared instance.
Handle makeArtboard(Handle file, uint32_t index, const char* function) {
    std::shared_ptr<const model::File> model = engineState().files.share(file, function);
    if (model == nullptr || index >= model->artboards.size()) {
        return 0;
    }
    auto instance = std::make_shared<runtime::ArtboardInstance>(std::move(model), index);
    prepareDrawCache(*instance);
    return engineState().artboards.add(std::move(instance));
}

} // namespace

Handle loadOrvoFile(const uint8_t* bytes, uint64_t length) {
    // The length is 64 bits wide, but size_t may be 32: a length of 2^32 would then be cut to 0 by
    // the cast below. All three cases are reported as "no bytes".
    if (bytes == nullptr || length == 0 || length > std::numeric_limits<size_t>::max()) {
        reportRefusedFile("no bytes");
        return 0;
    }
    format::LoadError error = format::LoadError::none;
    std::shared_ptr<const model::File> file = format::readFile(bytes, static_cast<size_t>(length), &error);
    if (file == nullptr) {
        reportRefusedFile(format::describe(error));
        return 0;
    }
    return addFile(std::move(file));
}

void deleteOrvoFile(Handle file) {
    engineState().files.remove(file, "deleteOrvoFile");
}

// Compares whole names exactly and takes the first match, so a later artboard of the same name
// cannot be reached. Each call makes a new instance.
Handle orvoFileArtboardNamed(Handle file, const char* name) {
    constexpr const char* kFunction = "orvoFileArtboardNamed";
    const model::File* model = engineState().files.get(file, kFunction);
    if (model == nullptr || name == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < model->artboards.size(); ++i) {
        if (model->artboards[i].name == name) {
            return makeArtboard(file, static_cast<uint32_t>(i), kFunction);
        }
    }
    return 0;
}

Handle orvoFileArtboardDefault(Handle file) {
    return makeArtboard(file, 0, "orvoFileArtboardDefault");
}

// Uses state machine 0 and gives 0 if the artboard has none. Unlike component lookups, a repeated
// call adds another machine with its own handle, and each must be deleted.
Handle orvoArtboardStateMachineDefault(Handle artboard) {
    std::shared_ptr<runtime::ArtboardInstance> instance =
        engineState().artboards.share(artboard, "orvoArtboardStateMachineDefault");
    if (instance == nullptr || instance->model().stateMachines.empty()) {
        return 0;
    }
    return engineState().machines.add(
        std::make_shared<runtime::StateMachineInstance>(std::move(instance), 0));
}

void deleteArtboardInstance(Handle artboard) {
    constexpr const char* kFunction = "deleteArtboardInstance";
    // The parts go only if the handle was live. A second delete is reported by remove and stops
    // there.
    if (engineState().artboards.remove(artboard, kFunction)) {
        engineState().releaseParts(artboard, kFunction);
    }
}

// Same order as for artboards; the parts released here are those registered under the machine's
// handle.
void deleteStateMachineInstance(Handle machine) {
    constexpr const char* kFunction = "deleteStateMachineInstance";
    if (engineState().machines.remove(machine, kFunction)) {
        engineState().releaseParts(machine, kFunction);
    }
}

} // namespace orvo::api
