#pragma once

// Why the engine refused an asset's bytes, in words for the one stderr line that names the file. The
// engine only says yes or no; this looks at the bytes again to tell a player or packager whether the
// file is empty, not an .orvo file at all, of another format version, or damaged inside.

#include <cstdint>
#include <span>
#include <string>

namespace wendo {

// The reason for bytes that the engine did not load, e.g. "is empty" or "has format version 7; this
// game reads version 1". Always a phrase that follows the asset's name.
std::string unloadableReason(std::span<const uint8_t> bytes);

} // namespace wendo
