/*
 * Sends method calls from a channel through the binding's messenger to a handler and back. Nothing
 * happens inside the call itself: the handler and the reply both wait for tasks().runPending(), so
 * each test checks the state before and after pumping. Failures travel the same way as results, as
 * an error in the reply, whether they come from the handler, from a missing handler or from bytes
 * that don't decode.
 */
#include "toolkit/binding.hpp"
#include "toolkit/method_channel.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace toolkit {
namespace {

TEST(MethodChannel, RepliesArriveLaterThroughTheCodec) {
    Binding b;
    Value received;
    b.messenger().setMethodHandler("ch", "echo", [&](const Value& args) {
        received = args;
        return MethodResult::success(makeMap({{"got", args}}));
    });
    MethodChannel channel("ch");
    std::optional<MethodResult> reply;
    // Mixes an integer, a double, a string, a null and nesting, so a type lost on the way out or
    // back would break the equality checks.
    const Value args = makeMap({{"width", 3}, {"list", Value(Value::List{1.5, "x", nullptr})}});
    channel.invokeMethod("echo", args, [&](const MethodResult& r) { reply = r; });
    EXPECT_FALSE(reply.has_value()) << "never inside the call";
    EXPECT_TRUE(received.isNull()) << "the host runs later too";
    // One pump is enough for the whole round trip, the handler's run as well as the delivery of
    // its reply.
    b.tasks().runPending();
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->isSuccess());
    EXPECT_EQ(received, args);
    EXPECT_EQ(*reply->value().find("got"), args);
}

TEST(MethodChannel, UnknownMethodsAndChannelsComeBackAsErrorsOnTheUiThread) {
    Binding b;
    b.messenger().setMethodHandler("ch", "known", [](const Value&) { return MethodResult::success({}); });
    struct Case {
        const char* channel;
        const char* method;
        const char* message;
    };
    // The first case has a registered channel but an unknown method; the second uses a method name
    // known only on another channel, so lookup has to go by both.
    for (const Case& c : {Case{"ch", "unknown", "no handler for unknown on channel ch"},
                          Case{"other", "known", "no handler for known on channel other"}}) {
        SCOPED_TRACE(std::string(c.channel) + "/" + c.method);
        std::optional<MethodResult> reply;
        std::thread::id thread;
        // The channel is a temporary that is gone before the tasks run, so a pending reply must
        // not depend on the channel object staying alive.
        MethodChannel(c.channel).invokeMethod(c.method, Value(), [&](const MethodResult& r) {
            reply = r;
            // Recorded inside the callback and compared with the test's own thread, the one that
            // pumps the tasks.
            thread = std::this_thread::get_id();
        });
        EXPECT_FALSE(reply.has_value());
        b.tasks().runPending();
        ASSERT_TRUE(reply.has_value());
        ASSERT_FALSE(reply->isSuccess());
        EXPECT_EQ(reply->error().code, "notImplemented");
        EXPECT_EQ(reply->error().message, c.message);
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST(MethodChannel, HandlerErrorsAndUndecodableCallsReachTheCaller) {
    Binding b;
    b.messenger().setMethodHandler(
        "ch", "fail", [](const Value&) { return MethodResult::failure("boom", "it broke", Value(7)); });
    std::optional<MethodResult> reply;
    MethodChannel("ch").invokeMethod("fail", Value(), [&](const MethodResult& r) { reply = r; });
    b.tasks().runPending();
    ASSERT_TRUE(reply.has_value());
    // Code, message and details must all survive the codec, not only the fact that the call
    // failed.
    EXPECT_EQ(reply->error(), (MethodError{"boom", "it broke", Value(7)}));

    std::optional<MethodResult> bad;
    // Goes around MethodChannel to send a raw byte that can't be read as a method name. The sender
    // still gets an envelope holding an error, so a bad call doesn't leave its caller waiting.
    b.messenger().send("ch", {0xEE}, [&](std::vector<uint8_t> envelope) {
        bad = *StandardCodec::decodeEnvelope(envelope).value;
    });
    b.tasks().runPending();
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->error().code, "badCall");
    EXPECT_EQ(bad->error().message, "method name is not a string at byte 0");
}

TEST(MethodChannel, ACallWithoutReplyCallbackStillRunsTheHandler) {
    Binding b;
    int calls = 0;
    b.messenger().setMethodHandler("ch", "m", [&](const Value&) {
        ++calls;
        return MethodResult::success({});
    });
    // With no callback there is nowhere to deliver the result, but the handler's side effects must
    // still happen.
    MethodChannel("ch").invokeMethod("m", Value(), nullptr);
    b.tasks().runPending();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace toolkit
