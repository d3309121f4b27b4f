#include "engine_wiring.hpp"

#include "api/symbol_table.hpp"
#include "orvo_kestro.hpp"
#include "toolkit/texture_channel.hpp"

namespace wendo {

void wireEngine(toolkit::Binding& binding) {
    size_t count = 0;
    const orvo::api::Symbol* table = orvo::api::symbolTable(&count);
    kestro::native::installSymbolTableCopy(table, count);
    toolkit::registerTextureChannel(binding.messenger());
}

} // namespace wendo
