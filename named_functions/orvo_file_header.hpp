#pragma once

// The first bytes of every .orvo file: the magic "ORVO" and the format version, little-endian. The
// engine's reader and writer are built on these, and the game names what is wrong with a file that
// the engine refused by them, without reaching into the engine.

#include <cstddef>
#include <cstdint>

namespace orvo::file_header {

constexpr uint8_t magic[4] = {'O', 'R', 'V', 'O'};
constexpr uint32_t version = 1;
constexpr size_t size = 8; // magic + version

} // namespace orvo::file_header
