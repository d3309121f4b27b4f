#include "api/engine_state.hpp"
#include "api/orvo_api.hpp"
#include "artboard_models.hpp"
#include "render/record/render_path.hpp"

#include "texture_registry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orvo::api {
namespace {

using render::testing::rectNode;

// A host texture for one test, removed afterwards.
class HostTexture {
public:
    HostTexture(int32_t width, int32_t height) : _id(textures::registry().create(width, height)) {}
    ~HostTexture() { textures::registry().remove(_id); }
    int64_t id() const { return _id; }
    uint32_t pixel(int32_t x, int32_t y) const { return textures::registry().find(_id)->pixel(x, y); }

private:
    int64_t _id;
};

// The game's scratch-buffer encodings.
struct Scratch {
    uint8_t bytes[1024] = {};
    size_t size = 0;
    void u8(uint8_t v) { bytes[size++] = v; }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            u8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void command(uint8_t code, float x, float y) {
        u8(code);
        f32(x);
        f32(y);
    }
};

Handle rectanglePath(float x, float y, float w, float h) {
    Scratch s;
    s.command(0, x, y);
    s.command(1, x + w, y);
    s.command(1, x + w, y + h);
    s.command(1, x, y + h);
    s.u8(5);
    appendCommands(s.bytes, 5);
    return makeRenderPath();
}

Handle solidPaint(uint32_t color, uint32_t blend = 3) {
    const Handle paint = makeRenderPaint();
    Scratch s;
    s.u32(color);
    s.u32(blend);
    updatePaint(paint, 0x02 | 0x20, s.bytes, 0);
    return paint;
}

TEST(RenderFunctions, CommandsInTwoBatchesMakeOnePath) {
    Scratch first, second;
    for (int i = 0; i < 113; ++i) {
        first.command(1, static_cast<float>(i), 0);
    }
    for (int i = 113; i < 200; ++i) {
        second.command(1, static_cast<float>(i), 1);
    }
    appendCommands(first.bytes, 113);
    appendCommands(second.bytes, 87);
    const Handle path = makeRenderPath();
    const Handle next = makeRenderPath();
    EXPECT_EQ(engineState().paths.get(path, "test")->geometry().commandCount(), 200u);
    EXPECT_EQ(engineState().paths.get(next, "test")->geometry().commandCount(), 0u); // nothing queued since
    deleteRenderPath(path);
    deleteRenderPath(next);
}

TEST(RenderFunctions, ClearDrawFlushFillsTheTextureAndSignalsIt) {
    HostTexture texture(32, 32);
    int64_t ready = 0;
    textures::registry().setFrameReadyListener([&](const textures::Texture& t) { ready = t.id; });
    const Handle path = rectanglePath(8, 8, 16, 16);
    const Handle paint = solidPaint(0xFF00FF00);
    clear(static_cast<uint64_t>(texture.id()), 0xFF808080);
    const Handle renderer = boundRenderer();
    EXPECT_NE(renderer, 0u);
    drawPath(path, paint);
    drawPath(0, paint); // a null path or paint draws nothing
    drawPath(path, 0);
    // Released during the frame: the frame still draws what it recorded, the counts drop at once.
    const LiveCounts before = liveCounts();
    deleteRenderPath(path);
    deleteRenderPaint(paint);
    EXPECT_EQ(liveCounts().paths, before.paths - 1);
    EXPECT_EQ(liveCounts().paints, before.paints - 1);
    EXPECT_EQ(ready, 0);
    flush();
    textures::registry().setFrameReadyListener(nullptr);
    EXPECT_EQ(ready, texture.id());
    EXPECT_EQ(texture.pixel(16, 16), 0xFF00FF00u);
    EXPECT_EQ(texture.pixel(2, 2), 0xFF808080u);
}

TEST(RenderFunctions, ARemadePathReusesAReleasedOneThatNoFrameHolds) {
    // Released outside a frame: the next path made is the same object, holding only its own shape.
    const Handle first = rectanglePath(0, 0, 10, 10);
    const render::RenderPath* object = engineState().paths.get(first, "test");
    deleteRenderPath(first);
    const Handle second = rectanglePath(20, 20, 5, 5);
    const render::RenderPath* reused = engineState().paths.get(second, "test");
    EXPECT_EQ(reused, object);
    EXPECT_EQ(reused->geometry().commandCount(), 5u);
    EXPECT_EQ(reused->geometry().bounds().minX, 20);
    EXPECT_EQ(reused->geometry().bounds().maxY, 25);
    deleteRenderPath(second);

    // Released while a frame holds it: the frame still draws the shape it recorded, not the one
    // made after the release.
    HostTexture texture(32, 32);
    const Handle paint = solidPaint(0xFF00FF00);
    clear(static_cast<uint64_t>(texture.id()), 0xFF808080);
    const Handle drawn = rectanglePath(8, 8, 16, 16);
    drawPath(drawn, paint);
    deleteRenderPath(drawn);
    const Handle later = rectanglePath(0, 0, 4, 4);
    flush();
    EXPECT_EQ(texture.pixel(16, 16), 0xFF00FF00u);
    EXPECT_EQ(texture.pixel(2, 2), 0xFF808080u);
    deleteRenderPath(later);
    deleteRenderPaint(paint);
}

TEST(RenderFunctions, SparePathsGoWhenTheRendererGivesBackItsIdleStorage) {
    HostTexture texture(64, 64);
    const Handle paint = solidPaint(0xFF000000);
    const Handle square = rectanglePath(0, 0, 3, 3);
    const auto frame = [&](int draws) {
        clear(static_cast<uint64_t>(texture.id()), 0xFFFFFFFF);
        for (int i = 0; i < draws; ++i) {
            drawPath(square, paint);
        }
        flush();
    };
    frame(3000); // heavy: the renderer's storage grows past what it keeps anyway

    // An empty path made from a spare keeps the spare's storage (a long line's); one made anew has
    // only the little room of a new path.
    Scratch s;
    s.command(0, 0, 0);
    for (int i = 1; i < 100; ++i) {
        s.command(1, static_cast<float>(i), static_cast<float>(i % 7));
    }
    appendCommands(s.bytes, 100);
    const Handle line = makeRenderPath();
    deleteRenderPath(line);
    const Handle reused = makeEmptyRenderPath();
    const size_t spareBytes = engineState().paths.get(reused, "test")->geometry().capacityBytes();
    EXPECT_GT(spareBytes, size_t{2048});
    deleteRenderPath(reused); // a spare again

    // A second of light frames: the renderer gives its storage back, and the spares go with it.
    for (int i = 0; i < 62; ++i) {
        frame(1);
    }
    const Handle fresh = makeEmptyRenderPath();
    EXPECT_LT(engineState().paths.get(fresh, "test")->geometry().capacityBytes(), spareBytes);
    deleteRenderPath(fresh);
    deleteRenderPath(square);
    deleteRenderPaint(paint);
}

TEST(RenderFunctions, UnknownTextureLeavesNoTarget) {
    HostTexture texture(16, 16);
    const Handle path = rectanglePath(0, 0, 16, 16);
    const Handle paint = solidPaint(0xFFFF0000);
    for (const uint64_t id : {~uint64_t{0}, uint64_t{0}, uint64_t{987654}}) {
        SCOPED_TRACE(::testing::Message() << "texture id " << id);
        clear(id, 0xFFFFFFFF);
        save();
        transform(2, 0, 0, 2, 1, 1);
        drawPath(path, paint);
        artboardDraw(0, boundRenderer());
        restore();
        flush();
        EXPECT_EQ(texture.pixel(8, 8), 0u);
    }
    // A texture removed while its frame is open: the frame is dropped, nothing is touched.
    const int64_t doomed = textures::registry().create(16, 16);
    int64_t ready = 0;
    textures::registry().setFrameReadyListener([&](const textures::Texture& t) { ready = t.id; });
    clear(static_cast<uint64_t>(doomed), 0xFFFFFFFF);
    drawPath(path, paint);
    textures::registry().remove(doomed);
    flush();
    textures::registry().setFrameReadyListener(nullptr);
    EXPECT_EQ(ready, 0);
    deleteRenderPath(path);
    deleteRenderPaint(paint);
}

TEST(RenderFunctions, ArtboardsDrawAndGatherIntoPaths) {
    HostTexture texture(100, 100);
    auto artboard = render::testing::instance(20, 20, {rectNode(0, 0, 20, 20, 0xFF0000FF)});
    const Handle file = addFile(artboard->file());
    const Handle instance = orvoFileArtboardDefault(file);
    ASSERT_NE(instance, 0u);
    // Shadows: the artboard's shapes gathered twice into one path and drawn once with multiply.
    const Handle shadow = makeEmptyRenderPath();
    artboardAddToRenderPath(instance, shadow, 1, 0, 0, 1, 50, 50);
    artboardAddToRenderPath(instance, shadow, 1, 0, 0, 1, 60, 60); // overlaps: non-zero fill, no double dark
    const Handle multiply = solidPaint(0xFF808080, 24);

    clear(static_cast<uint64_t>(texture.id()), 0xFFFFFFFF);
    const Handle renderer = boundRenderer();
    save();
    transform(1, 0, 0, 1, 10, 10);
    artboardDraw(instance, renderer);
    restore();
    drawPath(shadow, multiply);
    flush();
    EXPECT_EQ(texture.pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(texture.pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(texture.pixel(55, 55), 0xFF808080u);
    EXPECT_EQ(texture.pixel(65, 65), 0xFF808080u);
    EXPECT_EQ(texture.pixel(75, 75), 0xFF808080u);
    EXPECT_EQ(texture.pixel(85, 85), 0xFFFFFFFFu);

    // The outlines drawn for the instance go with it: a level's released instances keep nothing.
    const std::weak_ptr<void> drawCache = engineState().artboards.share(instance, "test")->rendererData();
    EXPECT_FALSE(drawCache.expired());
    deleteRenderPath(shadow);
    deleteRenderPaint(multiply);
    deleteArtboardInstance(instance);
    EXPECT_TRUE(drawCache.expired());
    deleteOrvoFile(file);
}

TEST(RenderFunctions, BatchAdvancesThenDrawsEachUnderItsRenderTransform) {
    HostTexture texture(100, 40);
    model::File model;
    model.artboards.push_back(
        render::testing::instance(20, 20, {rectNode(0, 0, 20, 20, 0xFFFF0000)})->model());
    // One state whose animation moves the square 10 units right at 1 s.
    const model::Animation slide = render::testing::slideX(0, 10, "slide");
    model::State entry, play;
    entry.kind = model::StateKind::entry;
    model::Transition go;
    go.to = 1;
    entry.transitions = {go};
    play.kind = model::StateKind::animation;
    model::Layer layer;
    layer.states = {entry, play};
    model::StateMachine machine;
    machine.layers = {layer};
    model.artboards[0].animations = {slide};
    model.artboards[0].stateMachines = {machine};
    model.artboards[0].clip = false;
    const Handle file = addFile(std::make_shared<const model::File>(model));
    const Handle artboards[2] = {orvoFileArtboardDefault(file), orvoFileArtboardDefault(file)};
    const Handle machines[3] = {orvoArtboardStateMachineDefault(artboards[0]), 0,
                                orvoArtboardStateMachineDefault(artboards[1])};
    stateMachineInstanceAdvance(machines[0], 0); // into the animation state, at time 0
    stateMachineInstanceAdvance(machines[2], 0);
    artboardSetRenderTransform(artboards[0], 1, 0, 0, 1, 0, 10);
    artboardSetRenderTransform(artboards[1], 1, 0, 0, 1, 50, 10);

    clear(static_cast<uint64_t>(texture.id()), 0);
    const Handle renderer = boundRenderer();
    transform(1, 0, 0, 1, 5, 0); // the batch draws on top of the current transform
    stateMachineInstanceBatchAdvanceAndRender(machines, 3, 1.0f, renderer);
    flush();
    // Each square advanced to x = 10 before it was drawn: 15..35 and 65..85.
    EXPECT_EQ(texture.pixel(14, 20), 0u);
    EXPECT_EQ(texture.pixel(16, 20), 0xFFFF0000u);
    EXPECT_EQ(texture.pixel(34, 20), 0xFFFF0000u);
    EXPECT_EQ(texture.pixel(64, 20), 0u);
    EXPECT_EQ(texture.pixel(66, 20), 0xFFFF0000u);

    for (const Handle m : machines) {
        deleteStateMachineInstance(m);
    }
    for (const Handle a : artboards) {
        deleteArtboardInstance(a);
    }
    deleteOrvoFile(file);
}

} // namespace
} // namespace orvo::api
