/*
 * Expands artboards that extend others into self-contained JSON, while recording where each key
 * was written so that later errors can point there. Resolver first indexes all artboards by name,
 * then resolves them on demand: a derived artboard copies its resolved base, replaces whole
 * top-level keys and then patches single nodes through overrides. Finished results are cached, so
 * a shared base is expanded once. Templates are resolved like the rest but left out of the
 * returned list.
 */
#include "source_compiler.hpp"

#include <set>

namespace orvo::source {

namespace {

const std::initializer_list<std::string_view> kArtboardKeys = {
    "name", "width", "height", "size", "origin", "clip", "nodes", "animations", "stateMachines", "template"};
// "nodes" is missing on purpose from this list: a derived artboard changes inherited nodes through
// "overrides" and cannot supply its own tree.
const std::initializer_list<std::string_view> kDerivedKeys = {
    "name",   "extends", "overrides",  "width",         "height",  "size",
    "origin", "clip",    "animations", "stateMachines", "template"};

// Depth-first search of the node tree for a node by name; tolerant of malformed entries, which the
// node compiler reports later with their paths.
Json* findNode(Json& nodes, const std::string& name) {
    std::vector<Json*> stack{&nodes};
    while (!stack.empty()) {
        Json* list = stack.back();
        stack.pop_back();
        if (!list->is_array()) {
            continue;
        }
        // The nodes of one list are all tested before any of their children are queued. The
        // pointer returned leads into the tree, so the caller can edit the node in place.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (!it->is_object()) {
                continue;
            }
            auto n = it->find("name");
            if (n != it->end() && n->is_string() && n->get_ref<const std::string&>() == name) {
                return &*it;
            }
        }
        // Pushed back to front so that the first node's children are popped first.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->is_object() && it->contains("children")) {
                stack.push_back(&(*it)["children"]);
            }
        }
    }
    return nullptr;
}

// "fillColor" / "strokeColor": change only the colours of a node's solid fills or strokes.
void overrideColors(Json& node, const std::string& singular, const std::string& plural, const Json& value,
                    const Where& at) {
    // Colours are validated before any paint is touched, using the override's place, because
    // afterwards they look like part of the base node. Null entries are kept to hold their
    // position: ["#FF0000", null, "#0000FF"] recolours paints 0 and 2 and leaves 1 alone.
    std::vector<const Json*> colors;
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_null()) {
                color(value[i], at / i);
            }
            colors.push_back(&value[i]);
        }
    } else {
        color(value, at);
        colors.push_back(&value);
    }
    Json* paints = nullptr;
    bool single = false;
    if (node.contains(singular)) {
        paints = &node[singular];
        single = true;
    } else if (node.contains(plural) && node[plural].is_array()) {
        paints = &node[plural];
    }
    // A lone colour counts as a list of one, so on a node with several fills it recolours just the
    // first. A missing or malformed paint list counts as 0 available.
    size_t available = paints == nullptr ? 0 : single ? 1 : paints->size();
    for (size_t i = 0; i < colors.size(); ++i) {
        if (colors[i]->is_null()) {
            continue;
        }
        if (i >= available) {
            fail(at, "the node has " + std::to_string(available) + " " +
                         (available == 1 ? singular : plural) + ", so there is no " + singular + " " +
                         std::to_string(i) + " to recolour");
        }
        Json& paint = single ? *paints : (*paints)[i];
        // An object keeps its other members, such as blend or thickness; a paint written as a
        // plain colour string is replaced outright.
        if (paint.is_object()) {
            if (paint.contains("linear") || paint.contains("radial")) {
                fail(at, singular + " " + std::to_string(i) + " is a gradient; override its stops instead");
            }
            paint["color"] = *colors[i];
        } else {
            paint = *colors[i];
        }
    }
}

// Works through one list of artboards, identified by index. It keeps a reference to the JSON,
// which must outlive it.
class Resolver {
public:
    Resolver(const Json& artboards, const Where& at) : _artboards(artboards), _at(at) {}

    std::vector<ArtboardSource> run();

private:
    const ArtboardSource& resolve(size_t index);
    ArtboardSource plain(size_t index);
    ArtboardSource derived(size_t index);
    void applyOverrides(ArtboardSource& result, const Json& overrides, const Where& at);

    const Json& _artboards;
    Where _at;
    std::map<std::string, size_t> _byName;
    std::map<size_t, ArtboardSource> _done;
    // Artboards whose resolution has started but not finished; meeting one again means a cycle.
    std::set<size_t> _inProgress;
};

std::vector<ArtboardSource> Resolver::run() {
    expectArray(_artboards, _at, "a list of artboards");
    if (_artboards.empty()) {
        fail(_at, "a file needs at least one artboard");
    }
    // All names are collected before anything is resolved, so an artboard may extend one that
    // comes later in the list.
    for (size_t i = 0; i < _artboards.size(); ++i) {
        Where at = _at / i;
        expectObject(_artboards[i], at, "an artboard");
        const Json* n = member(_artboards[i], "name");
        if (n == nullptr) {
            fail(at, "an artboard needs a \"name\"");
        }
        std::string artboardName = name(*n, at / "name");
        if (!_byName.emplace(artboardName, i).second) {
            fail(at / "name", "duplicate artboard name \"" + artboardName + "\"");
        }
    }
    std::vector<ArtboardSource> result;
    for (size_t i = 0; i < _artboards.size(); ++i) {
        const ArtboardSource& source = resolve(i);
        if (!source.isTemplate) {
            result.push_back(source);
        }
    }
    if (result.empty()) {
        fail(_at, "every artboard is a template; at least one must not be");
    }
    return result;
}

const ArtboardSource& Resolver::resolve(size_t index) {
    if (auto it = _done.find(index); it != _done.end()) {
        return it->second;
    }
    // If A extends B and B extends A, resolving A reaches A again while it is still in this set.
    // The cache is checked first, so a finished base shared by several artboards is not mistaken
    // for a cycle.
    if (!_inProgress.insert(index).second) {
        fail(_at / index / "extends", "artboards extend each other in a cycle");
    }
    ArtboardSource source = _artboards[index].contains("extends") ? derived(index) : plain(index);
    const Json* isTemplate = member(_artboards[index], "template");
    // Set from the artboard's own JSON, overwriting the flag copied from its base; otherwise
    // everything extending a template would be a template too.
    source.isTemplate = isTemplate && boolean(*isTemplate, _at / index / "template");
    source.json.erase("template");
    _inProgress.erase(index);
    // References into a std::map survive later insertions, so the returned one stays valid while
    // further artboards are resolved.
    return _done.emplace(index, std::move(source)).first->second;
}

ArtboardSource Resolver::plain(size_t index) {
    const Json& json = _artboards[index];
    ArtboardSource source;
    source.path = _at / index;
    checkKeys(json, source.path, kArtboardKeys);
    source.json = json;
    for (auto it = json.begin(); it != json.end(); ++it) {
        source.keyOrigin[it.key()] = source.path / it.key();
    }
    return source;
}

ArtboardSource Resolver::derived(size_t index) {
    const Json& json = _artboards[index];
    Where at = _at / index;
    checkKeys(json, at, kDerivedKeys);
    std::string baseName = name(json["extends"], at / "extends");
    auto base = _byName.find(baseName);
    if (base == _byName.end()) {
        fail(at / "extends", "no artboard named \"" + baseName + "\" to extend");
    }
    // A copy, so changes here do not reach the base or its other descendants. Recorded key places
    // come along, which keeps them right through several levels of extending.
    ArtboardSource source = resolve(base->second);
    source.path = at;
    source.context =
        " (in artboard \"" + json["name"].get<std::string>() + "\", which extends \"" + baseName + "\")";
    // A new size in either spelling replaces the inherited one.
    if (json.contains("size")) {
        source.json.erase("width");
        source.json.erase("height");
    }
    // A new width or height keeps the other inherited dimension, whichever way the base gave it.
    if ((json.contains("width") || json.contains("height")) && source.json.contains("size")) {
        // Copied because the original is erased below. With an inherited size of [400, 300] and a
        // new width of 500, this yields width 400 and height 300; the loop further down then sets
        // the width to 500.
        const Json size = source.json["size"];
        Where sizeAt = source.keyPath("size");
        source.json.erase("size");
        if (size.is_array() && size.size() == 2) {
            source.json["width"] = size[0];
            source.json["height"] = size[1];
            source.keyOrigin["width"] = sizeAt / 0;
            source.keyOrigin["height"] = sizeAt / 1;
        }
    }
    // Keys are replaced whole: a new "animations" list takes the place of the inherited one
    // instead of adding to it.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "extends" || it.key() == "overrides" || it.key() == "template") {
            continue;
        }
        source.json[it.key()] = it.value();
        source.keyOrigin[it.key()] = at / it.key();
    }
    if (const Json* overrides = member(json, "overrides")) {
        applyOverrides(source, *overrides, at / "overrides");
    }
    return source;
}

void Resolver::applyOverrides(ArtboardSource& source, const Json& overrides, const Where& at) {
    expectObject(overrides, at, "overrides by node name");
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        Where nodeAt = at / it.key();
        Json* node = source.json.contains("nodes") ? findNode(source.json["nodes"], it.key()) : nullptr;
        if (node == nullptr) {
            fail(nodeAt, "no node named \"" + it.key() + "\" in the base artboard");
        }
        expectObject(it.value(), nodeAt, "node properties to override");
        for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
            Where keyAt = nodeAt / kv.key();
            // The name is how overrides and recorded places find a node, and children are nodes
            // with overrides of their own.
            if (kv.key() == "name" || kv.key() == "children") {
                fail(keyAt, "an override cannot change a node's \"" + kv.key() + "\"");
            }
            // Recolouring edits the existing paints and skips the merge, so "fillColor" does not
            // end up on the node, where the node compiler would reject it as unknown.
            if (kv.key() == "fillColor") {
                overrideColors(*node, "fill", "fills", kv.value(), keyAt);
                continue;
            }
            if (kv.key() == "strokeColor") {
                overrideColors(*node, "stroke", "strokes", kv.value(), keyAt);
                continue;
            }
            // JSON merge patch: objects merge key by key, null removes, anything else replaces.
            node->merge_patch(Json::object({{kv.key(), kv.value()}}));
            // The place is kept per top-level key. After a patch of just the width inside "rect",
            // errors anywhere in that "rect" point to the override.
            source.nodeKeyOrigin[it.key()][kv.key()] = keyAt;
        }
    }
}

} // namespace

Where ArtboardSource::keyPath(const std::string& key) const {
    auto it = keyOrigin.find(key);
    // A key with no recorded place is reported under the artboard's own path.
    return it != keyOrigin.end() ? it->second : path / key;
}

std::vector<ArtboardSource> resolveTemplates(const Json& artboards, const Where& at) {
    return Resolver(artboards, at).run();
}

} // namespace orvo::source
