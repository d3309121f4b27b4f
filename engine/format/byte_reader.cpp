/*
 * Turns bounds-checked reads of numbers, strings, counts and chunks into values or one recorded
 * error. Numbers go through read() and byte spans through take(), and both refuse to start once
 * the shared error is set. nextChunk() moves past a whole payload, which open() then gives to a
 * second reader using the same error slot.
 */
#include "format/byte_reader.hpp"

#include "format/format_tags.hpp"

#include <cassert>

namespace orvo::format {

ByteReader::ByteReader(const uint8_t* data, size_t size, LoadError* error, LoadError overrun)
    : _bytes(data, size), _error(error), _overrun(overrun) {
    assert(error != nullptr);
    assert(data != nullptr || size == 0);
}

// The one place a reader error is recorded; the first one wins.
void ByteReader::fail(LoadError error) {
    if (*_error == LoadError::none) {
        *_error = error;
    }
}

bool ByteReader::take(size_t bytes, const uint8_t** at) {
    if (!ok()) {
        return false;
    }
    *at = _bytes.take(bytes);
    if (*at == nullptr) {
        fail(_overrun);
        return false;
    }
    return true;
}

template <typename Read>
auto ByteReader::read(Read read) -> decltype(read()) {
    if (!ok()) {
        return 0;
    }
    const auto value = read();
    if (!_bytes.ok()) {
        fail(_overrun);
        return 0;
    }
    return value;
}

uint8_t ByteReader::u8() {
    return read([&] { return _bytes.u8(); });
}

uint16_t ByteReader::u16() {
    return read([&] { return _bytes.u16(); });
}

uint32_t ByteReader::u32() {
    return read([&] { return _bytes.u32(); });
}

int32_t ByteReader::i32() {
    return int32_t(u32());
}

float ByteReader::f32() {
    return read([&] { return _bytes.f32(); });
}

std::string ByteReader::string() {
    uint32_t length = u32();
    if (!ok()) {
        return {};
    }
    // Tested before take(), which would otherwise record the general overrun reason instead of
    // stringTooLong.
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
    // Dividing avoids the overflow that n * minElementSize could cause. With 10 bytes left and
    // 4-byte elements, 10 / 4 gives 2, so a count of 3 is refused.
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
    if (!ok() || _bytes.atEnd()) {
        return false;
    }
    chunk->tag = u32();
    uint32_t length = u32();
    // The size is set only once the payload is known to fit; a header cut short has already set
    // the error, so take() returns false.
    return take(length, &chunk->data) && (chunk->size = length, true);
}

// This reader's cursor is already past the payload, so bytes left unread in the chunk don't shift
// the next one.
ByteReader ByteReader::open(const Chunk& chunk) const {
    return ByteReader(chunk.data, chunk.size, _error, LoadError::chunkTooShort);
}

void ByteReader::expectEnd() {
    if (ok() && !_bytes.atEnd()) {
        fail(LoadError::chunkTooLong);
    }
}

} // namespace orvo::format
