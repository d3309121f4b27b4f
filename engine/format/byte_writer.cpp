/*
 * Appends little-endian values to one growing buffer. A chunk's length is unknown when it begins,
 * so beginChunk writes a zero and remembers its offset, and endChunk fills it in. The offsets form
 * a stack, which lets chunks nest.
 */
#include "format/byte_writer.hpp"

#include <cassert>
#include <cstring>
#include <limits>
#include <utility>

namespace orvo::format {

void ByteWriter::u16(uint16_t value) {
    u8(uint8_t(value));
    u8(uint8_t(value >> 8));
}

void ByteWriter::u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        u8(uint8_t(value >> shift));
    }
}

void ByteWriter::f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void ByteWriter::string(std::string_view text) {
    assert(text.size() <= std::numeric_limits<uint32_t>::max());
    u32(uint32_t(text.size()));
    raw(text.data(), text.size());
}

void ByteWriter::raw(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    _bytes.insert(_bytes.end(), p, p + size);
}

void ByteWriter::beginChunk(uint32_t tag) {
    u32(tag);
    _open.push_back(_bytes.size());
    u32(0);
}

void ByteWriter::endChunk() {
    assert(!_open.empty());
    size_t at = _open.back();
    _open.pop_back();
    // Leaves out the length field itself: with the field at offset 4 and 18 bytes in total, the
    // payload is 18 - 4 - 4 = 10.
    size_t length = _bytes.size() - at - 4;
    assert(length <= std::numeric_limits<uint32_t>::max());
    for (int i = 0; i < 4; ++i) {
        _bytes[at + i] = uint8_t(length >> (8 * i));
    }
}

std::vector<uint8_t> ByteWriter::take() {
    assert(_open.empty());
    // Moves the buffer out, so take is the last call on a writer.
    return std::move(_bytes);
}

} // namespace orvo::format
