/*
 * Answers texture requests from the channel by checking the untyped arguments, then asking the
 * shared texture registry to create or remove. Bad arguments and refusals come back as successful
 * replies with an empty map or false, not as channel errors.
 */
#include "toolkit/texture_channel.hpp"

#include "texture_registry.hpp"
#include "toolkit/method_channel.hpp"

#include <optional>

namespace toolkit {

namespace {

// Gives nullopt for a missing key, a non-integer value such as 640.0, or arguments that are not a
// map, since find() returns null there.
std::optional<int64_t> intArgument(const Value& arguments, const char* key) {
    const Value* v = arguments.find(key);
    if (v == nullptr || !v->isInt()) {
        return std::nullopt;
    }
    return v->asInt();
}

MethodResult createTexture(const Value& arguments) {
    const std::optional<int64_t> width = intArgument(arguments, "width");
    const std::optional<int64_t> height = intArgument(arguments, "height");
    Value reply{Value::Map{}};
    // Refused sizes get a reply without "textureId": the caller then has no texture, which it handles.
    if (!width || !height || *width <= 0 || *height <= 0 ||
        *width > textures::TextureRegistry::maxDimension ||
        *height > textures::TextureRegistry::maxDimension || *width * *height > maxTexturePixels) {
        return MethodResult::success(std::move(reply));
    }
    const int64_t id = textures::registry().create(*width, *height);
    // Id 0 means the registry created nothing; the reply then stays empty, just as for a refused
    // size.
    if (id != 0) {
        reply.set("textureId", id);
    }
    return MethodResult::success(std::move(reply));
}

MethodResult removeTexture(const Value& arguments) {
    const std::optional<int64_t> id = intArgument(arguments, "id");
    // The id is dereferenced after has_value() has passed, so a missing id answers false without
    // touching the registry.
    return MethodResult::success(Value(id.has_value() && textures::registry().remove(*id)));
}

} // namespace

void registerTextureChannel(HostMessenger& messenger, const std::string& channel) {
    messenger.setMethodHandler(channel, "createTexture", createTexture);
    messenger.setMethodHandler(channel, "removeTexture", removeTexture);
}

} // namespace toolkit
