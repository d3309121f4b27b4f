#include "symbol_table.hpp"

#include "orvo_api.hpp"

#include <cstring>

namespace orvo::api {

namespace {

// Function pointers travel as void*, as the symbol table of a process would give them.
template <typename F>
constexpr Symbol entry(const char* name, F* function) {
    return Symbol{name, reinterpret_cast<void*>(function)};
}

#define ORVO_SYMBOL_ENTRY(name, Result, parameters) entry(#name, &name),
const Symbol kSymbols[] = {ORVO_NAMED_FUNCTIONS(ORVO_SYMBOL_ENTRY)};
#undef ORVO_SYMBOL_ENTRY

} // namespace

const Symbol* symbolTable(size_t* count) {
    if (count != nullptr) {
        *count = sizeof(kSymbols) / sizeof(kSymbols[0]);
    }
    return kSymbols;
}

void* findSymbol(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Symbol& symbol : kSymbols) {
        if (std::strcmp(symbol.name, name) == 0) {
            return symbol.function;
        }
    }
    return nullptr;
}

} // namespace orvo::api
