/*
 * Walks a borrowed buffer with one offset, which moves past each value read and never beyond the
 * size. The wider reads build on the narrower ones: `u64` joins two `u32` reads, and `i32` and the
 * floats reinterpret the bits of an integer read. The caller must keep the buffer alive, as the
 * reader and the views from `bytes` point into it without copying.
 */
#pragma once

// Little-endian reads from a bounded buffer. Every read checks the bytes that remain and fails
// (leaving the output untouched) rather than reading past the end.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvo::render {

class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : _bytes(bytes), _size(bytes == nullptr ? 0 : size) {}

    // Subtracting keeps the test from wrapping for a huge `count`, as `_offset + count` could; it
    // relies on `_offset` never passing `_size`.
    bool has(size_t count) const { return count <= _size - _offset; }
    size_t offset() const { return _offset; }

    bool u8(uint8_t* out) {
        if (!has(1)) {
            return false;
        }
        *out = _bytes[_offset++];
        return true;
    }

    bool u32(uint32_t* out) {
        if (!has(4)) {
            return false;
        }
        *out = static_cast<uint32_t>(_bytes[_offset]) | static_cast<uint32_t>(_bytes[_offset + 1]) << 8 |
               static_cast<uint32_t>(_bytes[_offset + 2]) << 16 |
               static_cast<uint32_t>(_bytes[_offset + 3]) << 24;
        _offset += 4;
        return true;
    }

    bool u64(uint64_t* out) {
        uint32_t low = 0, high = 0;
        // All 8 bytes are tested for first, so that a failing read does not use up the low half.
        if (!has(8) || !u32(&low) || !u32(&high)) {
            return false;
        }
        *out = static_cast<uint64_t>(high) << 32 | low;
        return true;
    }

    bool i32(int32_t* out) {
        uint32_t bits = 0;
        if (!u32(&bits)) {
            return false;
        }
        *out = static_cast<int32_t>(bits);
        return true;
    }

    bool f64(double* out) {
        uint64_t bits = 0;
        if (!u64(&bits)) {
            return false;
        }
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }

    // Views the next `count` bytes and moves past them.
    bool bytes(size_t count, const uint8_t** out) {
        if (!has(count)) {
            return false;
        }
        *out = _bytes + _offset;
        _offset += count;
        return true;
    }

    bool f32(float* out) {
        uint32_t bits = 0;
        if (!u32(&bits)) {
            return false;
        }
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }

private:
    const uint8_t* _bytes;
    size_t _size;
    size_t _offset = 0;
};

} // namespace orvo::render
