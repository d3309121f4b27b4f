#include "engine_wiring.hpp"

#include "api/orvo_api.hpp"
#include "api/symbol_table.hpp"
#include "orvo_kestro.hpp"
#include "src/native_functions.hpp"
#include "toolkit/texture_channel.hpp"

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

} // namespace wendo
