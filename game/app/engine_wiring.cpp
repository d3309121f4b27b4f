#include "engine_wiring.hpp"

#include "api/orvo_api.hpp"
#include "api/symbol_table.hpp"
#include "orvo_kestro.hpp"
#include "render/raster/cpu_budget.hpp"
#include "src/native_functions.hpp"
#include "toolkit/texture_channel.hpp"

#include <charconv>
#include <type_traits>

namespace wendo {

// The engine publishes its functions as untyped pointers and the bindings cast them back; this file
// sees both sides, so a signature that differs stops the build here instead of crashing at the call.
#define WENDO_CHECK_NAMED_FUNCTION(name, Result, parameters)                                                 \
    static_assert(std::is_same_v<decltype(orvo::api::name),                                                  \
                                 std::remove_cvref_t<decltype(kestro::native::name)>::Signature>,            \
                  "the engine and the bindings disagree on the signature of " #name);
ORVO_NAMED_FUNCTIONS(WENDO_CHECK_NAMED_FUNCTION)
#undef WENDO_CHECK_NAMED_FUNCTION

void wireEngine(toolkit::Binding& binding) {
    size_t count = 0;
    const orvo::api::Symbol* table = orvo::api::symbolTable(&count);
    kestro::native::installSymbolTableCopy(table, count);
    toolkit::registerTextureChannel(binding.messenger());
}

void setRasterThreads(unsigned threads) {
    orvo::render::setRasterThreads(threads);
}

std::optional<unsigned> parseRasterThreads(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > maxRasterThreads) {
        return std::nullopt;
    }
    return value;
}

} // namespace wendo
