#pragma once

#include "wendo/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wendo::files {

// Reads the whole file at `path`, refusing it once it holds more than `limit` bytes: a regular file by
// its size, before any read or allocation; pipes and devices after `limit` bytes, so that /dev/zero
// ends in an error rather than in an endless allocation. The failures read "no such file", "it is a
// folder", "it is larger than 16 MiB", or the system's reason ("Permission denied").
Result<std::vector<uint8_t>> readBounded(const std::filesystem::path& path, uint64_t limit);

// 16 MiB, 300 KiB or 12 bytes: a limit as the messages name it.
std::string byteSize(uint64_t bytes);

} // namespace wendo::files
