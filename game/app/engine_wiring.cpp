#include "engine_wiring.hpp"

#include "api/symbol_table.hpp"
#include "orvo_kestro.hpp"
#include "toolkit/texture_channel.hpp"

#include <span>
#include <vector>

namespace wendo {

void wireEngine(toolkit::Binding& binding) {
    // The bindings keep their own copy of the (name, address) layout, so they need no engine header.
    static const std::vector<kestro::native::Symbol> symbols = [] {
        size_t count = 0;
        const orvo::api::Symbol* table = orvo::api::symbolTable(&count);
        std::vector<kestro::native::Symbol> copy;
        for (const orvo::api::Symbol& symbol : std::span(table, count)) {
            copy.push_back(kestro::native::Symbol{symbol.name, symbol.function});
        }
        return copy;
    }();
    kestro::native::installSymbolTable(symbols.data(), symbols.size());
    toolkit::registerTextureChannel(binding.messenger());
}

} // namespace wendo
