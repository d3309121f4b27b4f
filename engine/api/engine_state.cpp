#include "engine_state.hpp"

#include "runtime/model.hpp"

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

LiveCounts liveCounts() {
    const EngineState& s = engineState();
    LiveCounts counts;
    counts.files = s.files.live();
    counts.artboards = s.artboards.live();
    counts.machines = s.machines.live();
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

void reportBadHandle(const char* function, Handle handle, const char* reason) {
    static std::set<std::pair<std::string, Handle>>* reported =
        new std::set<std::pair<std::string, Handle>>();
    if (!reported->emplace(function, handle).second) {
        return;
    }
    std::fprintf(stderr, "orvo: %s ignored handle 0x%016llx: %s\n", function,
                 static_cast<unsigned long long>(handle), reason);
}

} // namespace orvo::api
