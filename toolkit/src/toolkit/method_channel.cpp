/*
 * Carries method calls between application and host as encoded bytes. invokeMethod encodes the
 * call and hands it to send, which posts a task; that task decodes the call, runs the matching
 * handler and passes the encoded result to the reply, where the channel decodes it for the caller.
 * Failures on the way become MethodResult errors, so the caller has one path for both outcomes.
 */
#include "toolkit/method_channel.hpp"

#include "toolkit/binding.hpp"
#include "toolkit/task_queue.hpp"

#include <cassert>

namespace toolkit {

void HostMessenger::setMethodHandler(const std::string& channel, const std::string& method,
                                     MethodHandler handler) {
    assert(handler && "registered an empty method handler");
    _handlers[{channel, method}] = std::move(handler);
}

// erase returns the following iterator, so the loop can remove entries while walking the map.
void HostMessenger::removeChannel(const std::string& channel) {
    for (auto it = _handlers.begin(); it != _handlers.end();) {
        it = it->first.first == channel ? _handlers.erase(it) : std::next(it);
    }
}

bool HostMessenger::hasHandler(const std::string& channel, const std::string& method) const {
    return _handlers.count({channel, method}) != 0;
}

// The task captures this, so the messenger must outlive the tasks it has queued. Handlers are
// looked up when the task runs: one registered after send but before that still answers, and one
// removed by then does not.
void HostMessenger::send(const std::string& channel, std::vector<uint8_t> encodedCall, ReplyCallback reply) {
    // The host answers in a later task, as a platform thread would; the reply is then already encoded.
    _tasks.post([this, channel, call = std::move(encodedCall), reply = std::move(reply)]() mutable {
        std::vector<uint8_t> envelope = handle(channel, call);
        if (reply) {
            reply(std::move(envelope));
        }
    });
}

// Every outcome is returned as an encoded envelope, including calls that cannot be decoded or have
// no handler.
std::vector<uint8_t> HostMessenger::handle(const std::string& channel,
                                           const std::vector<uint8_t>& encodedCall) {
    Decoded<MethodCall> call = StandardCodec::decodeMethodCall(encodedCall);
    if (!call.ok()) {
        return StandardCodec::encodeEnvelope(MethodResult::failure("badCall", call.error->message()));
    }
    auto it = _handlers.find({channel, call.value->method});
    if (it == _handlers.end()) {
        return StandardCodec::encodeEnvelope(MethodResult::failure(
            "notImplemented", "no handler for " + call.value->method + " on channel " + channel));
    }
    // Copied: a handler may replace itself.
    MethodHandler handler = it->second;
    return StandardCodec::encodeEnvelope(handler(call.value->arguments));
}

// The reply closure holds only done, not the channel, so the MethodChannel may be destroyed before
// the answer arrives.
void MethodChannel::invokeMethod(const std::string& method, const Value& arguments, ResultCallback done) {
    HostMessenger& messenger = _messenger != nullptr ? *_messenger : binding().messenger();
    messenger.send(_name, StandardCodec::encodeMethodCall(MethodCall{method, arguments}),
                   [done = std::move(done)](std::vector<uint8_t> envelope) {
                       // Without a callback the envelope is dropped undecoded, so a bad reply then
                       // goes unnoticed.
                       if (!done) {
                           return;
                       }
                       Decoded<MethodResult> result = StandardCodec::decodeEnvelope(envelope);
                       if (result.ok()) {
                           done(*result.value);
                       } else {
                           done(MethodResult::failure("badReply", result.error->message()));
                       }
                   });
}

} // namespace toolkit
