#include "orvo_source.hpp"

#include "format/model_validation.hpp"
#include "source_compiler.hpp"

namespace orvo::source {

using namespace orvo::model;

model::Artboard compileArtboard(const ArtboardSource& source) {
    const Json& json = source.json;
    Artboard artboard;
    artboard.name = json["name"].get<std::string>();
    const Json* size = member(json, "size");
    if (size) {
        Point wh = point(*size, source.keyPath("size"));
        artboard.width = wh.x;
        artboard.height = wh.y;
        if (!(wh.x > 0 && wh.y > 0)) {
            fail(source.keyPath("size"), "an artboard's width and height must be > 0");
        }
        if (json.contains("width") || json.contains("height")) {
            fail(source.keyPath("size"), "give either \"size\" or \"width\" and \"height\"");
        }
    } else {
        if (!json.contains("width") || !json.contains("height")) {
            fail(source.path, "an artboard needs \"width\" and \"height\" (or \"size\": [w, h])");
        }
        artboard.width = positiveNumber(json["width"], source.keyPath("width"));
        artboard.height = positiveNumber(json["height"], source.keyPath("height"));
    }
    if (const Json* origin = member(json, "origin")) {
        Point o = point(*origin, source.keyPath("origin"));
        artboard.originX = o.x;
        artboard.originY = o.y;
    }
    if (const Json* clip = member(json, "clip")) {
        artboard.clip = boolean(*clip, source.keyPath("clip"));
    }
    NameIndex nodes;
    compileNodes(source, &artboard, &nodes);
    NameIndex animations;
    if (const Json* list = member(json, "animations")) {
        compileAnimations(*list, source.keyPath("animations"), nodes, &artboard, &animations);
    }
    if (const Json* list = member(json, "stateMachines")) {
        compileStateMachines(*list, source.keyPath("stateMachines"), animations, &artboard);
    }
    return artboard;
}

namespace {

model::File compileDocument(const Json& root) {
    Where at;
    expectObject(root, at, "a source document");
    checkKeys(root, at, {"artboards"});
    if (!root.contains("artboards")) {
        fail(at, "a source document needs \"artboards\"");
    }
    File file;
    for (const ArtboardSource& source : resolveTemplates(root["artboards"], at / "artboards")) {
        try {
            file.artboards.push_back(compileArtboard(source));
        } catch (const SourceError& e) {
            throw SourceError(e.what() + source.context);
        }
    }
    return file;
}

// nlohmann's messages read "[json.exception.parse_error.101] parse error at line 2, column 5: ..."
// or, for a number too large for a double, "[json.exception.out_of_range.406] number overflow
// parsing '1e999'" (which names no position).
std::string parseMessage(const std::string& what) {
    static const std::string kMarker = "parse error at ";
    size_t at = what.find(kMarker);
    if (at != std::string::npos) {
        return what.substr(at + kMarker.size());
    }
    at = what.find("] ");
    return what.starts_with("[json.exception.") && at != std::string::npos ? what.substr(at + 2) : what;
}

} // namespace

CompileResult compileSource(std::string_view text) {
    Json root;
    // Copying and merging JSON values recurses, so absurd nesting is refused while parsing, which
    // itself does not recurse.
    constexpr int kMaxJsonDepth = 1000;
    auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) {
            throw SourceError("the document is nested more than " + std::to_string(kMaxJsonDepth) +
                              " levels deep");
        }
        return true;
    };
    try {
        root = Json::parse(text.begin(), text.end(), limitDepth, true, /*ignore_comments=*/true);
    } catch (const Json::exception& e) {
        return wendo::fail(parseMessage(e.what()));
    } catch (const SourceError& e) {
        return wendo::fail(e.what());
    }
    try {
        File file = compileDocument(root);
        // Everything the reader would refuse is caught above with a path; this guards the compiler.
        if (format::LoadError e = format::validate(file); e != format::LoadError::none) {
            return wendo::fail(std::string("internal error: the compiled model breaks a format rule: ") +
                               format::describe(e));
        }
        return file;
    } catch (const SourceError& e) {
        return wendo::fail(e.what());
    } catch (const std::exception& e) {
        return wendo::fail(std::string("internal error: ") + e.what());
    }
}

} // namespace orvo::source
