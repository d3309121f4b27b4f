#pragma once

// The engine's named functions as the bindings call them, one typed caller per entry of the shared
// list (orvo_named_functions.hpp): handles are 64-bit, matrices six floats (xx, xy, yx, yy, tx, ty),
// colours 0xAARRGGBB, texts zero-terminated UTF-8 owned by the caller. The executable's engine wiring
// checks at compile time that every caller's signature is the engine function's.

#include "native_library.hpp"
#include "orvo_named_functions.hpp"

#include <cstdint>

namespace kestro::native {

using Handle = uint64_t; // 0 means none

#define KESTRO_NATIVE_FUNCTION(name, Result, parameters) inline NativeFunction<Result parameters> name{#name};
ORVO_NAMED_FUNCTIONS(KESTRO_NATIVE_FUNCTION)
#undef KESTRO_NATIVE_FUNCTION

} // namespace kestro::native
