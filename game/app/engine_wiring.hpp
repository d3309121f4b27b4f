#pragma once

#include "toolkit/binding.hpp"

#include <optional>
#include <string_view>

namespace wendo {

// Wires the real engine's named functions into the bindings and the host's texture channel into
// `binding`: the one place where the engine, the toolkit backend and the game meet. Call once per
// binding, before the application is attached.
void wireEngine(toolkit::Binding& binding);

// The raster threads the engine draws with (the executables' --threads): `threads` from 1, or 0 for
// one per core the process may use (its affinity mask and CPU quota). Call before the first frame.
void setRasterThreads(unsigned threads);
constexpr unsigned maxRasterThreads = 256;
// A --threads value: a whole number from 1 to maxRasterThreads; nullopt for anything else.
std::optional<unsigned> parseRasterThreads(std::string_view text);

} // namespace wendo
