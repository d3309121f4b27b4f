#pragma once

// The .orvo reader's cursor: the bytes are read by the shared wendo::ByteReader, and its failures
// become LoadErrors, which are sticky and shared by a reader and the readers of its chunks: after the
// first failure every read returns zero and nextChunk returns false, so parsing code reads straight
// through and checks once.

#include "format/load_error.hpp"
#include "wendo/byte_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::format {

class ByteReader {
public:
    // `overrun` is the reason given when a fixed-size read runs past the end: truncated for the
    // whole file, chunkTooShort inside a chunk.
    ByteReader(const uint8_t* data, size_t size, LoadError* error, LoadError overrun);

    bool ok() const { return *_error == LoadError::none; }
    size_t remaining() const { return ok() ? _bytes.remaining() : 0; }
    void fail(LoadError error);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32();
    float f32(); // any bit pattern; finiteness is a semantic check
    std::string string();
    // A count of elements that each take at least `minElementSize` bytes; countTooLarge (and 0)
    // when the remaining bytes cannot hold them, so callers may reserve the result.
    uint32_t count(size_t minElementSize);
    void skip(size_t bytes);

    struct Chunk {
        uint32_t tag = 0;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    // The next chunk of a sequence that runs to the end of this reader: false at the end or on an
    // error.
    bool nextChunk(Chunk* chunk);
    // A reader of the chunk's payload; it shares this reader's error and reports chunkTooShort.
    ByteReader open(const Chunk& chunk) const;

    // A chunk whose fields are all read must have no bytes left: chunkTooLong otherwise.
    void expectEnd();

private:
    bool take(size_t bytes, const uint8_t** at);
    // `read()` of _bytes unless failed already; an overrun is recorded as _overrun.
    template <typename Read>
    auto read(Read read) -> decltype(read());

    wendo::ByteReader _bytes;
    LoadError* _error;
    LoadError _overrun;
};

} // namespace orvo::format
