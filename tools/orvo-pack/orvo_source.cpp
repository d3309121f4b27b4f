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
        // Negating the combined test also refuses NaN, for which both comparisons are false.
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
    // Each index links two stages: nodes is filled here and read by the animations, animations is
    // filled there and read by the state machines. Without an "animations" list the second stays
    // empty, so a state that names an animation is refused.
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
            // The caught text already starts with its pointer, so the context goes on the end and
            // the one-argument constructor is used, which adds no second pointer.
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
    // The second example above comes out as "number overflow parsing '1e999'"; the 2 skips the
    // bracket and the space.
    at = what.find("] ");
    return what.starts_with("[json.exception.") && at != std::string::npos ? what.substr(at + 2) : what;
}

// Builds the document like Json::parse, refusing absurd nesting as it goes: copying and merging JSON
// values recurses, parsing does not. (The parser's per-value callback could count the depth too, but
// at the end of every object it scans the whole parent container, which makes a long array
// quadratic.)
class DepthLimitedParser : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    static constexpr size_t kMaxDepth = 1000;
    explicit DepthLimitedParser(Json& document) : json_sax_dom_parser(document) {}

    bool start_object(size_t elements) {
        enter();
        return json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --_depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(size_t elements) {
        enter();
        return json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --_depth;
        return json_sax_dom_parser::end_array();
    }

private:
    void enter() {
        if (++_depth > kMaxDepth) {
            throw SourceError("the document is nested more than " + std::to_string(kMaxDepth) +
                              " levels deep");
        }
    }
    size_t _depth = 0;
};

Json parseJson(std::string_view text) {
    Json root;
    DepthLimitedParser parser(root);
    Json::sax_parse(text.begin(), text.end(), &parser, nlohmann::detail::input_format_t::json,
                    /*strict=*/true,
                    /*ignore_comments=*/true);
    return root;
}

CompileResult compileText(std::string_view text) {
    Json root;
    try {
        root = parseJson(text);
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

} // namespace

CompileResult compileSource(std::string_view text) {
    // Messages quote keys and values of the input, which may hold anything.
    CompileResult result = compileText(text);
    if (!result) {
        return wendo::fail(printable(result.error()));
    }
    return result;
}

} // namespace orvo::source
