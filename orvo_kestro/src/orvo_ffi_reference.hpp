#pragma once

#include <cstdint>

namespace kestro {

// Holds the engine handle of a native-backed object (0 while it has none). A handle has one owner,
// so objects carrying one are neither copied nor moved.
class OrvoFFIReference {
public:
    OrvoFFIReference(const OrvoFFIReference&) = delete;
    OrvoFFIReference& operator=(const OrvoFFIReference&) = delete;

    uint64_t pointer() const { return _pointer; }

protected:
    explicit OrvoFFIReference(uint64_t pointer = 0) : _pointer(pointer) {}
    ~OrvoFFIReference() = default;

    uint64_t _pointer;
};

} // namespace kestro
