#pragma once

// The parts of the asset compiler (docs/assets.md). Templates are resolved on the JSON first: a
// derived artboard becomes its base's JSON with the overrides merged in, remembering where each
// overridden value was written so errors point at the override. The artboards are then compiled to
// the model one by one.

#include "runtime/model.hpp"
#include "source_error.hpp"
#include "source_values.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvo::source {

struct ArtboardSource {
    Json json;  // name, size, origin, clip, nodes, animations, stateMachines (merged)
    Where path; // the artboard's own entry in the file
    // Where each artboard key's value is written (a base's entry for inherited keys).
    std::map<std::string, Where> keyOrigin;
    // For overridden node keys: node name -> key -> where the override is written.
    std::map<std::string, std::map<std::string, Where>> nodeKeyOrigin;
    // Appended to errors of derived artboards, e.g. ` (in artboard "b", which extends "a")`.
    std::string context;
    bool isTemplate = false; // a base only; not written to the file

    Where keyPath(const std::string& key) const;
};

// The artboards to compile, in file order; templates are resolved but left out of the output.
std::vector<ArtboardSource> resolveTemplates(const Json& artboards, const Where& at);

using NameIndex = std::map<std::string, uint32_t>;

// Fills the artboard's nodes; `names` receives every named node's index.
void compileNodes(const ArtboardSource& source, model::Artboard* artboard, NameIndex* names);
void compileAnimations(const Json& list, const Where& at, const NameIndex& nodes, model::Artboard* artboard,
                       NameIndex* animations);
void compileStateMachines(const Json& list, const Where& at, const NameIndex& animations,
                          model::Artboard* artboard);

model::Artboard compileArtboard(const ArtboardSource& source);

} // namespace orvo::source
