/*
 * Exercises the texture channel from the caller's end: a method call goes through the binding's
 * messenger to the handler that registerTextureChannel installed, which creates or removes entries
 * in the texture registry. Replies come back through the binding's task queue, so the helper runs
 * the queue after each call. The registry is shared by the whole process, so the tests look up
 * single ids or compare sizes instead of expecting it to be empty.
 */
#include "texture_registry.hpp"
#include "toolkit/binding.hpp"
#include "toolkit/method_channel.hpp"
#include "toolkit/texture_channel.hpp"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

// Makes the asynchronous call look synchronous by running the queued tasks before it reads the
// reply. If no reply came, the expectation fails and a failure result is returned, so the caller's
// own checks fail too instead of reading an empty optional.
MethodResult call(Binding& b, const std::string& method, const Value& args) {
    std::optional<MethodResult> reply;
    MethodChannel("orvo_kestro").invokeMethod(method, args, [&](const MethodResult& r) { reply = r; });
    b.tasks().runPending();
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(MethodResult::failure("none"));
}

TEST(TextureChannel, CreatesAndRemovesRegistryTextures) {
    Binding b;
    registerTextureChannel(b.messenger());
    const MethodResult created = call(b, "createTexture", makeMap({{"width", 640}, {"height", 480}}));
    ASSERT_TRUE(created.isSuccess());
    // Points into the reply's value, so `created` is kept as a named local while the id is in use.
    const Value* id = created.value().find("textureId");
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->isInt());
    const textures::Texture* t = textures::registry().find(id->asInt());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 640);
    EXPECT_EQ(t->height, 480);

    // The reply tells whether something was removed: true the first time, false for an id that is
    // gone, for missing arguments and for an id of the wrong type.
    EXPECT_EQ(call(b, "removeTexture", makeMap({{"id", id->asInt()}})).value(), Value(true));
    EXPECT_EQ(textures::registry().find(id->asInt()), nullptr);
    EXPECT_EQ(call(b, "removeTexture", makeMap({{"id", id->asInt()}})).value(), Value(false))
        << "already gone";
    EXPECT_EQ(call(b, "removeTexture", Value()).value(), Value(false));
    EXPECT_EQ(call(b, "removeTexture", makeMap({{"id", "1"}})).value(), Value(false));
}

TEST(TextureChannel, RefusesInvalidSizesWithAReplyWithoutTextureId) {
    Binding b;
    registerTextureChannel(b.messenger());
    // Other tests may have left textures behind, so the comparison at the end is with this count.
    const size_t before = textures::registry().size();
    struct Case {
        const char* name;
        Value args;
    };
    // The sides of the 16384 x 16384 case are each below the too-wide one, yet they make 268435456
    // pixels. The sides of 2^62 would overflow int64 if multiplied unchecked. 10.0 is refused
    // although it is a whole number, as the type must be an integer.
    const std::vector<Case> cases = {
        {"zero width", makeMap({{"width", 0}, {"height", 10}})},
        {"zero height", makeMap({{"width", 10}, {"height", 0}})},
        {"negative", makeMap({{"width", -5}, {"height", 10}})},
        {"wider than the registry allows", makeMap({{"width", 16385}, {"height", 1}})},
        {"too many pixels", makeMap({{"width", 16384}, {"height", 16384}})},
        {"int64 overflow bait", makeMap({{"width", int64_t{1} << 62}, {"height", int64_t{1} << 62}})},
        {"missing height", makeMap({{"width", 10}})},
        {"double width", makeMap({{"width", 10.0}, {"height", 10}})},
        {"string height", makeMap({{"width", 10}, {"height", "10"}})},
        {"null arguments", Value()},
        {"list arguments", Value(Value::List{10, 10})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + toDebugString(c.args));
        const MethodResult r = call(b, "createTexture", c.args);
        // A refusal is still a successful call: the caller learns of it from the missing
        // textureId, not from an error.
        ASSERT_TRUE(r.isSuccess());
        EXPECT_TRUE(r.value().isMap());
        EXPECT_EQ(r.value().find("textureId"), nullptr);
    }
    EXPECT_EQ(textures::registry().size(), before);
}

} // namespace
} // namespace toolkit
