#pragma once

#include "toolkit/codec.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace toolkit {

class TaskQueue;

// The host end of every named method channel: handlers registered by channel and method name. A call
// travels as encoded bytes both ways, so the codec is exercised on every call. UI thread only.
class HostMessenger {
public:
    using MethodHandler = std::function<MethodResult(const Value& arguments)>;
    using ReplyCallback = std::function<void(std::vector<uint8_t> envelope)>;

    explicit HostMessenger(TaskQueue& tasks) : _tasks(tasks) {}

    // Replaces any handler already registered for the same channel and method.
    void setMethodHandler(const std::string& channel, const std::string& method, MethodHandler handler);
    void removeChannel(const std::string& channel);
    bool hasHandler(const std::string& channel, const std::string& method) const;

    // Queues the encoded call; the host decodes it, runs the handler and `reply` receives the encoded
    // envelope in a later task, never inside this call. An unknown channel or method replies with the
    // error "notImplemented"; a call that does not decode replies with "badCall".
    void send(const std::string& channel, std::vector<uint8_t> encodedCall, ReplyCallback reply);

private:
    std::vector<uint8_t> handle(const std::string& channel, const std::vector<uint8_t>& encodedCall);

    TaskQueue& _tasks;
    std::map<std::pair<std::string, std::string>, MethodHandler> _handlers;
};

// The application end of a named channel. Replies (or errors) arrive later on the UI thread.
class MethodChannel {
public:
    using ResultCallback = std::function<void(const MethodResult& result)>;

    // Uses the current binding's messenger at each call.
    explicit MethodChannel(std::string name) : _name(std::move(name)) {}
    MethodChannel(std::string name, HostMessenger& messenger)
        : _name(std::move(name)), _messenger(&messenger) {}

    const std::string& name() const { return _name; }
    // `done` may be empty when the reply is not wanted. A reply that fails to decode arrives as the
    // error "badReply".
    void invokeMethod(const std::string& method, const Value& arguments, ResultCallback done);

private:
    std::string _name;
    HostMessenger* _messenger = nullptr;
};

} // namespace toolkit
