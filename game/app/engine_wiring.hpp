#pragma once

#include "toolkit/binding.hpp"

namespace wendo {

// Wires the real engine's named functions into the bindings and the host's texture channel into
// `binding`: the one place where the engine, the toolkit backend and the game meet. Call once per
// binding, before the application is attached.
void wireEngine(toolkit::Binding& binding);

} // namespace wendo
