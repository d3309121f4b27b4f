#pragma once

// The engine publishes its named functions as a table of (name, function pointer) pairs. The game's
// bindings search it by name; they include no engine header, so the layout of this struct (two
// pointers) is the whole contract.

#include <cstddef>

namespace orvo::api {

struct Symbol {
    const char* name;
    void* function;
};

// The table, valid for the whole run; `count` receives its length.
const Symbol* symbolTable(size_t* count);

// The function published under `name`, or null.
void* findSymbol(const char* name);

} // namespace orvo::api
