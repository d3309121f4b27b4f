/*
 * Decodes values from a byte range that the caller keeps alive. Reads move the position through
 * take, which checks the shared error and the bounds before it gives out a pointer. Strings and
 * counts check their length prefix first, so a bad length gets its own error. Chunks are walked
 * with nextChunk and read through open.
 */
#include "format/byte_reader.hpp"

#include "format/format_tags.hpp"

#include <cassert>
#include <cstring>

namespace orvo::format {

ByteReader::ByteReader(const uint8_t* data, size_t size, LoadError* error, LoadError overrun)
    : _data(data), _size(size), _error(error), _overrun(overrun) {
    assert(error != nullptr);
    assert(data != nullptr || size == 0);
}

// The one place a reader error is recorded; the first one wins.
void ByteReader::fail(LoadError error) {
    if (*_error == LoadError::none) {
        *_error = error;
    }
}

// On false, *at is left unset, so callers must not read through it.
bool ByteReader::take(size_t bytes, const uint8_t** at) {
    if (!ok()) {
        return false;
    }
    // _pos never exceeds _size, so the subtraction cannot wrap, whereas _pos + bytes could for a
    // huge request.
    if (bytes > _size - _pos) {
        fail(_overrun);
        return false;
    }
    *at = _data + _pos;
    _pos += bytes;
    return true;
}

uint8_t ByteReader::u8() {
    const uint8_t* p;
    return take(1, &p) ? p[0] : 0;
}

uint16_t ByteReader::u16() {
    const uint8_t* p;
    return take(2, &p) ? uint16_t(p[0] | p[1] << 8) : 0;
}

uint32_t ByteReader::u32() {
    const uint8_t* p;
    if (!take(4, &p)) {
        return 0;
    }
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 does not fit in an
    // int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t ByteReader::i32() {
    return int32_t(u32());
}

float ByteReader::f32() {
    uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string ByteReader::string() {
    uint32_t length = u32();
    if (!ok()) {
        return {};
    }
    // Checked before the string is built, so a false length cannot cause a huge allocation.
    if (length > remaining()) {
        fail(LoadError::stringTooLong);
        return {};
    }
    const uint8_t* p;
    take(length, &p);
    return std::string(reinterpret_cast<const char*>(p), length);
}

uint32_t ByteReader::count(size_t minElementSize) {
    assert(minElementSize > 0);
    uint32_t n = u32();
    if (!ok()) {
        return 0;
    }
    // Dividing avoids an overflow in n * minElementSize. With 100 bytes left and 8 per element, 12
    // passes and 13 fails.
    if (n > remaining() / minElementSize) {
        fail(LoadError::countTooLarge);
        return 0;
    }
    return n;
}

void ByteReader::skip(size_t bytes) {
    const uint8_t* p;
    take(bytes, &p);
}

bool ByteReader::nextChunk(Chunk* chunk) {
    // The end also gives false, but leaves ok() true; callers tell it from an error that way.
    if (!ok() || _pos == _size) {
        return false;
    }
    chunk->tag = u32();
    uint32_t length = u32();
    return take(length, &chunk->data) && (chunk->size = length, true);
}

ByteReader ByteReader::open(const Chunk& chunk) const {
    return ByteReader(chunk.data, chunk.size, _error, LoadError::chunkTooShort);
}

void ByteReader::expectEnd() {
    if (ok() && _pos != _size) {
        fail(LoadError::chunkTooLong);
    }
}

} // namespace orvo::format
