/*
 * Resolves engine functions by name against one process-wide table and supplies the native memory
 * the bindings pass to them. Installing a table replaces the previous one and raises a generation
 * number, which the cached callers in native_library.hpp compare with their own to decide whether
 * to search again. A table must therefore be installed before the first engine call.
 */
#include "native_library.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace kestro::native {
namespace {

struct InstalledTable {
    const Symbol* symbols = nullptr;
    size_t count = 0;
    // Starts above the 0 of a new NativeFunction, so a caller that has not searched yet never
    // matches.
    uint64_t generation = 1;
    std::vector<Symbol> owned;
};

InstalledTable& installed() {
    static InstalledTable table;
    return table;
}

// A zero-filled block allocated at first use and freed at process exit, so leak checkers stay quiet.
class PersistentBlock {
public:
    explicit PersistentBlock(size_t byteCount) : _memory(static_cast<uint8_t*>(std::calloc(byteCount, 1))) {
        if (_memory == nullptr) {
            fatalError("orvo_kestro: out of native memory for a shared buffer");
        }
    }
    PersistentBlock(const PersistentBlock&) = delete;
    PersistentBlock& operator=(const PersistentBlock&) = delete;
    ~PersistentBlock() { std::free(_memory); }
    uint8_t* get() const { return _memory; }

private:
    uint8_t* _memory;
};

} // namespace

void installSymbolTable(const Symbol* symbols, size_t count) {
    InstalledTable& table = installed();
    table.symbols = symbols;
    table.count = symbols == nullptr ? 0 : count;
    ++table.generation;
}

void installOwnedSymbolTable(std::vector<Symbol> symbols) {
    InstalledTable& table = installed();
    // The move frees the entries of an earlier owned table, so no lookup may run until the next
    // line points at the new ones. Only the entries are kept: the name strings they point to must
    // outlive the table.
    table.owned = std::move(symbols);
    installSymbolTable(table.owned.data(), table.owned.size());
}

uint64_t symbolTableGeneration() {
    return installed().generation;
}

void fatalError(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

void* lookupSymbol(const char* name) {
    const InstalledTable& table = installed();
    if (table.symbols == nullptr) {
        fatalError(
            std::string("orvo_kestro: no engine symbol table installed (looking up native function \"") +
            name + "\")");
    }
    for (size_t i = 0; i < table.count; ++i) {
        const Symbol& symbol = table.symbols[i];
        // The first usable entry wins. One with a null function is passed over, so a later entry
        // of the same name can still match.
        if (symbol.name != nullptr && std::strcmp(symbol.name, name) == 0 && symbol.function != nullptr) {
            return symbol.function;
        }
    }
    fatalError(std::string("orvo_kestro: the engine has no native function \"") + name + "\"");
}

NativeMemory allocate(size_t byteCount) {
    // malloc(0) may legally return null; one byte keeps "null means failure" true.
    void* memory = std::malloc(byteCount == 0 ? 1 : byteCount);
    if (memory == nullptr) {
        fatalError("orvo_kestro: out of native memory (" + std::to_string(byteCount) + " bytes)");
    }
    return NativeMemory(static_cast<uint8_t*>(memory));
}

// "run" takes 4 bytes: three copied and a zero at index 3. Empty text skips the copy, since its
// data pointer may be null.
NativeString::NativeString(std::string_view text) : _memory(allocate(text.size() + 1)) {
    if (!text.empty()) {
        std::memcpy(_memory.get(), text.data(), text.size());
    }
    _memory.get()[text.size()] = 0;
}

float* floatQueryBuffer() {
    static PersistentBlock block(floatQueryBufferSize);
    return reinterpret_cast<float*>(block.get());
}

uint8_t* scratchBuffer() {
    static PersistentBlock block(scratchBufferSize);
    return block.get();
}

} // namespace kestro::native
