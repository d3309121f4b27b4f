/*
 * Keeps the level's objects and loaded assets, each with one owner. An added object gets a leaf in
 * the static or dynamic tree and an entry in the owning map; remove() undoes both, then either
 * disposes the object or parks its map node as a spare. takeSpare() hands such a node back for
 * add(), which gives it a new leaf.
 */
#include "scene.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace wendo {

namespace {

template <typename T>
std::unique_ptr<T> takeFrom(std::vector<std::unique_ptr<T>>& list, T& item) {
    auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& held) { return held.get() == &item; });
    assert(found != list.end() && "take: not in the release list");
    std::unique_ptr<T> taken = std::move(*found);
    // The emptied slot has to go, because disposeAll() calls dispose() through every pointer left
    // in the list.
    list.erase(found);
    return taken;
}

template <typename T>
void disposeAll(std::vector<std::unique_ptr<T>>& list) {
    for (auto& item : list) {
        item->dispose();
    }
    list.clear();
}

} // namespace

kestro::File& LoadedAssets::add(std::unique_ptr<kestro::File> file) {
    return *_files.emplace_back(std::move(file));
}

kestro::Artboard& LoadedAssets::add(std::unique_ptr<kestro::Artboard> artboard) {
    return *_artboards.emplace_back(std::move(artboard));
}

kestro::StateMachine& LoadedAssets::add(std::unique_ptr<kestro::StateMachine> machine) {
    return *_machines.emplace_back(std::move(machine));
}

std::unique_ptr<kestro::Artboard> LoadedAssets::take(kestro::Artboard& artboard) {
    return takeFrom(_artboards, artboard);
}

std::unique_ptr<kestro::StateMachine> LoadedAssets::take(kestro::StateMachine& machine) {
    return takeFrom(_machines, machine);
}

void LoadedAssets::release() {
    disposeAll(_machines);
    disposeAll(_artboards);
    disposeAll(_files);
}

GameRandom& Scene::random() {
    static GameRandom generator("scene");
    return generator;
}

Scene::Scene() : shadowPaint(kestro::Renderer::makePaint()) {
    shadowPaint->setBlendMode(kestro::BlendMode::multiply);
    shadowPaint->setStyle(kestro::PaintStyle::fill);
    shadowPaint->setColor(shadowColor);
}

Scene::~Scene() {
    if (!_disposed) {
        dispose();
    }
}

AABBTree<SceneObject>& Scene::_treeFor(SceneClassification classification) {
    return isDynamicClassification(classification) ? dynamicTree : staticTree;
}

void Scene::_createProxy(SceneObject& object) {
    const SceneClassification classification = object.classification();
    const double margin = classification == SceneClassification::character ? 10.0 : 0.0;
    // The box is taken from the bounds at this moment, so place an object before adding it.
    // remove() needs the stored id to unlink the leaf.
    object.proxyId = _treeFor(classification).createProxy(object.bounds(), &object, margin);
}

void Scene::_register(std::unique_ptr<SceneObject> object) {
    assert(object != nullptr && "add: no object");
    _createProxy(*object);
    SceneObject* raw = object.get();
    objects.emplace(raw, std::move(object));
}

SceneObject* Scene::add(ObjectNode node) {
    assert(!node.empty() && "add: no spare");
    // Read now, since the insert below empties the node.
    SceneObject* raw = node.key();
    _createProxy(*raw);
    const auto inserted = objects.insert(std::move(node));
    assert(inserted.inserted && "add: the spare is registered already");
    static_cast<void>(inserted);
    return raw;
}

void Scene::remove(SceneObject& object) {
    auto found = objects.find(&object);
    assert(found != objects.end() && "remove: the object was not added to this scene");
    // The classification must still select the tree used when adding, or the id would be applied
    // to the wrong one.
    _treeFor(object.classification()).removeLeaf(object.proxyId);
    // With 64 spares held, a further one is disposed like any other object.
    if (!object.spareKind().empty() && _spares.size() < maxSpares) {
        _spares.push_back(objects.extract(found));
        return;
    }
    object.dispose();
    objects.erase(found);
}

void Scene::addSpare(std::unique_ptr<SceneObject> object) {
    assert(object != nullptr && !object->spareKind().empty() && "addSpare: not an object kept for reuse");
    SceneObject* raw = object.get();
    // Passing through the map is how the object gets its node; it receives no tree leaf.
    const auto placed = objects.emplace(raw, std::move(object));
    _spares.push_back(objects.extract(placed.first));
}

Scene::ObjectNode Scene::takeSpare(std::string_view kind) {
    assert(!kind.empty() && "takeSpare: no kind");
    // The latest of the kind: its instances were touched last.
    for (auto spare = _spares.rbegin(); spare != _spares.rend(); ++spare) {
        if (spare->key()->spareKind() == kind) {
            ObjectNode node = std::move(*spare);
            // A reverse iterator's base() lies one past its element, so it is stepped on first: a
            // match at index 1 erases index 1. The node is moved out beforehand because erasing
            // destroys the slot.
            _spares.erase(std::next(spare).base());
            return node;
        }
    }
    return {};
}

void Scene::setCamera(const Vec2D& position, double zoom) {
    cameraPosition.x = position.x;
    cameraPosition.y = position.y;
    cameraZoom = zoom;
}

} // namespace wendo
