#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wendo::files {

enum class ReadFailure {
    none,
    missing,    // nothing at the path
    folder,     // a folder
    cannotOpen, // errorNumber says why
    tooLarge,   // more than the limit (a regular file is refused by its size, before any read)
    cannotRead, // errorNumber says why
};

struct BoundedRead {
    std::vector<uint8_t> bytes; // empty unless failure is none
    ReadFailure failure = ReadFailure::none;
    int errorNumber = 0;
    bool ok() const { return failure == ReadFailure::none; }
};

// Reads the whole file at `path`, refusing it once it holds more than `limit` bytes. Pipes and devices
// are read up to the limit too, so /dev/zero ends in tooLarge rather than in an endless allocation.
[[nodiscard]] BoundedRead readBounded(const std::filesystem::path& path, uint64_t limit);

// "no such file", "it is a folder", "it is larger than 16 MiB", "Permission denied", ...
std::string describe(const BoundedRead& read, uint64_t limit);

// 16 MiB, 300 KiB or 12 bytes: a limit as the messages name it.
std::string byteSize(uint64_t bytes);

} // namespace wendo::files
