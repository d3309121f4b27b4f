#pragma once

// Little-endian output with nested length-prefixed chunks, the counterpart of ByteReader.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvo::format {

class ByteWriter {
public:
    void u8(uint8_t value) { _bytes.push_back(value); }
    void u16(uint16_t value);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(uint32_t(value)); }
    void f32(float value);
    void string(std::string_view text);
    void raw(const void* data, size_t size);

    // Chunks nest; every beginChunk needs its endChunk, which fills in the payload length.
    void beginChunk(uint32_t tag);
    void endChunk();

    const std::vector<uint8_t>& bytes() const { return _bytes; }
    std::vector<uint8_t> take();

private:
    std::vector<uint8_t> _bytes;
    std::vector<size_t> _open; // offsets of the length fields of open chunks
};

} // namespace orvo::format
