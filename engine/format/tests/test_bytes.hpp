/*
 * Loads a whole binary file into memory, finds a byte pattern in it and overwrites four bytes at
 * an offset, so a test can alter one field of a packed file. A file that cannot be opened and a
 * pattern that is absent both throw.
 */
#pragma once

// Helpers for tests that read packed fixtures and patch bytes.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo::testing {

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#ifdef WENDO_FIXTURE_DIR
inline std::vector<uint8_t> fixtureBytes(const std::string& name) {
    return readBytes(std::string(WENDO_FIXTURE_DIR) + "/" + name + ".orvo");
}
#endif

// Offset of the first occurrence of `pattern`, or throws.
inline size_t find(const std::vector<uint8_t>& bytes, const void* pattern, size_t size) {
    // Adding size to i, not subtracting it from bytes.size(), keeps a pattern longer than the
    // buffer from wrapping.
    for (size_t i = 0; i + size <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, pattern, size) == 0) {
            return i;
        }
    }
    throw std::runtime_error("marker not found");
}

// Little-endian: 0x01020304 is stored as 04 03 02 01. at() throws past the end.
inline void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + size_t(i)) = uint8_t(value >> (8 * i));
    }
}

} // namespace orvo::testing
