/*
 * Pins down what callers can rely on from the registry: refused sizes, fresh ids, removal and
 * frame notification. Each test builds its own local registry, so ids and listeners cannot carry
 * over between tests or touch the process-wide one.
 */
#include "texture_registry.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TextureRegistry, RefusesInvalidSizes) {
    struct Case {
        int64_t width, height;
    };
    // Each case breaks one dimension; the last is one past the limit, 16385 x 1.
    const Case cases[] = {
        {0, 10}, {10, 0}, {-1, 10}, {10, -5}, {textures::TextureRegistry::maxDimension + 1, 1}};
    textures::TextureRegistry registry;
    for (const Case& c : cases) {
        EXPECT_EQ(registry.create(c.width, c.height), 0) << c.width << " x " << c.height;
    }
    EXPECT_EQ(registry.size(), 0u);
}

TEST(TextureRegistry, CreatesClearedTexturesWithFreshIds) {
    textures::TextureRegistry registry;
    const int64_t a = registry.create(3, 2);
    const int64_t b = registry.create(5, 4);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    const textures::Texture* texture = registry.find(a);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    // Stride is in bytes: 3 pixels of 4 bytes, with no row padding.
    EXPECT_EQ(texture->stride, 12);
    // The last pixel of the 3 x 2 texture.
    EXPECT_EQ(texture->pixel(2, 1), 0u);

    EXPECT_TRUE(registry.remove(a));
    EXPECT_FALSE(registry.remove(a));
    EXPECT_EQ(registry.find(a), nullptr);
    // A removed id is never handed out again.
    EXPECT_NE(registry.create(3, 2), a);
}

TEST(TextureRegistry, FrameReadyReachesTheListenerForKnownIdsOnly) {
    textures::TextureRegistry registry;
    const int64_t id = registry.create(2, 2);
    int64_t seen = 0;
    int calls = 0;
    registry.setFrameReadyListener([&](const textures::Texture& t) {
        seen = t.id;
        ++calls;
    });
    registry.notifyFrameReady(id);
    registry.notifyFrameReady(-1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, id);
}

} // namespace
