#pragma once

// A bounds-checked little-endian cursor over bytes from outside. A read that would run past the end
// fails the reader: it returns zero, the reader stays failed (every later read returns zero too)
// and remembers where it failed, so that a decoder reads straight through and checks once. Nothing
// is ever read outside [data, data + size).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace wendo {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : _data(data), _size(data == nullptr ? 0 : size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return !_failed; }
    size_t offset() const { return _pos; }
    size_t remaining() const { return _failed ? 0 : _size - _pos; }
    bool atEnd() const { return remaining() == 0; }
    // Whether `count` more bytes can be read.
    bool has(size_t count) const { return count <= remaining(); }
    // Where the first failure happened (the offset of the read that failed).
    size_t failedAt() const { return _failedAt; }

    // Fails the reader here: for a decoder that finds the bytes wrong in a way only it can tell.
    void fail() {
        if (!_failed) {
            _failed = true;
            _failedAt = _pos;
        }
    }

    // `count` bytes, or null (and failed) when fewer remain.
    const uint8_t* take(size_t count) {
        if (!has(count)) {
            fail();
            return nullptr;
        }
        const uint8_t* at = _data + _pos;
        _pos += count;
        return at;
    }
    void skip(size_t count) { (void)take(count); }

    // The next byte without moving on; zero (and failed) at the end.
    uint8_t peek() {
        if (!has(1)) {
            fail();
            return 0;
        }
        return _data[_pos];
    }

    uint8_t u8() { return static_cast<uint8_t>(little(1)); }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    uint64_t u64() { return little(8); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // Any bit pattern: whether the number is finite is the decoder's question.
    float f32() {
        const uint32_t bits = u32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    uint64_t little(size_t bytes) {
        const uint8_t* at = take(bytes);
        uint64_t value = 0;
        for (size_t i = 0; at != nullptr && i < bytes; ++i) {
            value |= static_cast<uint64_t>(at[i]) << (8 * i);
        }
        return value;
    }

    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
    bool _failed = false;
    size_t _failedAt = 0;
};

} // namespace wendo
