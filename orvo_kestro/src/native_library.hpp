#pragma once

// The one door to the engine: named native functions found in a symbol table that the executable
// installs at start-up. Nothing here knows the engine's headers; the contract is the table layout
// (two pointers per entry) and the function signatures declared in native_functions.hpp.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace kestro::native {

// Same layout as the engine's table entry: a name and the function's address.
struct Symbol {
    const char* name;
    void* function;
};

// Makes `symbols` (valid for as long as it stays installed) the table every later lookup searches.
// Installing again drops every cached lookup, so the next call of each function searches anew.
void installSymbolTable(const Symbol* symbols, size_t count);

// Installs a copy of `symbols`, kept for the run.
void installOwnedSymbolTable(std::vector<Symbol> symbols);

// Copies any table of {name, function} entries (such as the engine's) and installs the copy:
//   size_t count = 0;
//   const auto* table = orvo::api::symbolTable(&count);
//   kestro::native::installSymbolTableCopy(table, count);
template <typename Entry>
void installSymbolTableCopy(const Entry* entries, size_t count) {
    std::vector<Symbol> copy;
    copy.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        copy.push_back(Symbol{entries[i].name, entries[i].function});
    }
    installOwnedSymbolTable(std::move(copy));
}

// Every unrecoverable binding error ends here: one line on stderr, then abort.
[[noreturn]] void fatalError(std::string_view message);

// The function published as `name`. A missing table or name is fatal, with a message naming it.
void* lookupSymbol(const char* name);

// Counts installs, so that cached lookups can tell they are stale.
uint64_t symbolTableGeneration();

// A function of signature R(Args...) looked up by name once, at its first call, and cached.
template <typename Signature>
class NativeFunction;

template <typename R, typename... Args>
class NativeFunction<R(Args...)> {
public:
    using Signature = R(Args...);
    using Pointer = R (*)(Args...);

    explicit constexpr NativeFunction(const char* name) : _name(name) {}

    R operator()(Args... args) const { return resolve()(args...); }
    const char* name() const { return _name; }

private:
    Pointer resolve() const {
        const uint64_t generation = symbolTableGeneration();
        if (_function == nullptr || _generation != generation) {
            _function = reinterpret_cast<Pointer>(lookupSymbol(_name));
            _generation = generation;
        }
        return _function;
    }

    const char* _name;
    mutable Pointer _function = nullptr;
    mutable uint64_t _generation = 0;
};

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// Native memory from malloc, released with free. Allocation failure is fatal.
using NativeMemory = std::unique_ptr<uint8_t, FreeDeleter>;
NativeMemory allocate(size_t byteCount);

// `text` as zero-terminated UTF-8 in freshly allocated native memory, for the length of one call.
class NativeString {
public:
    explicit NativeString(std::string_view text);
    const char* get() const { return reinterpret_cast<const char*>(_memory.get()); }

private:
    NativeMemory _memory;
};

// 24 zero-filled bytes (six floats) the engine writes query results into. Allocated at first use,
// kept for the run; results are valid until the next query.
float* floatQueryBuffer();

// 1024 zero-filled bytes that paths and paints pack their changes into right before the native call
// that reads them. Allocated at first use, kept for the run.
uint8_t* scratchBuffer();

inline constexpr size_t floatQueryBufferSize = 24;
inline constexpr size_t scratchBufferSize = 1024;

} // namespace kestro::native
