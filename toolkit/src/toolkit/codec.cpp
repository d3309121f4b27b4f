/*
 * Converts values, method calls and reply envelopes to and from a compact byte format. Each value
 * is a tag byte followed by its content, and lists and maps hold further values written the same
 * way. Writer appends to one growing buffer; Reader walks the input once, keeps the first fault
 * and lets the rest of the decode run on zeros. The StandardCodec functions come in pairs that
 * must write and read the same fields in the same order, and each decoder ends by checking that
 * nothing is left over.
 */
#include "toolkit/codec.hpp"

#include "wendo/byte_reader.hpp"

#include <cassert>
#include <cstring>
#include <unordered_set>

namespace toolkit {

namespace {

// These numbers are the format itself, shared by Writer and Reader: changing one makes bytes
// encoded earlier unreadable. Null is 0, which is also what a failed read gives, so a decoder that
// has run out of data sees nulls.
enum Tag : uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt = 3,
    tagDouble = 4,
    tagString = 5,
    tagBytes = 6,
    tagList = 7,
    tagMap = 8,
};

// ---------------------------------------------------------------- encoding

class Writer {
public:
    std::vector<uint8_t> out;

    void byte(uint8_t b) { out.push_back(b); }
    // Always eight bytes, lowest first, so small integers are not shortened.
    void fixed64(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // Seven bits per byte, lowest group first, with the high bit set on every byte but the last.
    // 300 is written as AC 02: the low seven bits are 2C, plus 80 because more follows, then 2.
    // The loop tests at the end so that 0 still writes one byte.
    void size(size_t n) {
        // Sizes come from containers in memory; anything past the format's 32-bit limit is a caller bug.
        assert(n <= 0xFFFFFFFFu && "value too large for the channel codec");
        uint32_t v = static_cast<uint32_t>(n);
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            out.push_back(v != 0 ? static_cast<uint8_t>(b | 0x80) : b);
        } while (v != 0);
    }
    void string(const std::string& s) {
        byte(tagString);
        size(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
    // Recurses into lists and maps in their stored order. No depth limit applies here; maxDepth is
    // enforced when decoding.
    void value(const Value& v) {
        switch (v.type()) {
        case Value::Type::null:
            byte(tagNull);
            break;
        case Value::Type::boolean:
            byte(v.asBool() ? tagTrue : tagFalse);
            break;
        case Value::Type::integer:
            byte(tagInt);
            fixed64(static_cast<uint64_t>(v.asInt()));
            break;
        case Value::Type::real: {
            uint64_t bits;
            const double d = v.asDouble();
            // Copies the bit pattern, so negative zero, infinities and NaN are carried over
            // without conversion.
            std::memcpy(&bits, &d, sizeof bits);
            byte(tagDouble);
            fixed64(bits);
            break;
        }
        case Value::Type::string:
            string(v.asString());
            break;
        case Value::Type::bytes:
            byte(tagBytes);
            size(v.asBytes().size());
            out.insert(out.end(), v.asBytes().begin(), v.asBytes().end());
            break;
        case Value::Type::list:
            byte(tagList);
            size(v.asList().size());
            for (const Value& item : v.asList()) {
                value(item);
            }
            break;
        case Value::Type::map:
            byte(tagMap);
            size(v.asMap().size());
            for (const MapEntry& e : v.asMap()) {
                // Keys carry a string tag like any other string, and Reader insists on it.
                string(e.key);
                value(e.value);
            }
            break;
        }
    }
};

// ---------------------------------------------------------------- decoding

bool validUtf8(const uint8_t* p, size_t n) {
    // Goes through the bytes one code point at a time, rebuilding each to check its value. E2 82
    // AC starts with 2, then takes in 02 and 2C, six bits each, to give 20AC.
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The leading one bits of the first byte give the sequence length. A stray continuation
        // byte, or a first byte of F8 or above, matches none of these and is refused.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i is below n here, so the subtraction cannot wrap, and the check keeps the loop below
        // inside the buffer.
        if (n - i < len) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. It refuses overlong
        // forms: C0 80 decodes to 0, which is below 0x80. The range D800 to DFFF is refused
        // because surrogates are not characters in UTF-8.
        static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// The decoder's cursor. The first fault is recorded with where it was found and fails the byte reader
// under it, so that every later read gives zero (a null, an empty string, a zero length): a decoder
// runs to its end without branching on each read, and the caller asks once.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : _in(bytes) {}

    size_t offset() const { return _in.offset(); }
    bool atEnd() const { return _in.atEnd(); }
    const std::optional<CodecError>& error() const { return _error; }

    void fail(CodecFault fault, size_t offset) {
        // Later faults are mostly consequences of the first, so they do not replace it.
        if (!_error) {
            _error = CodecError{fault, offset};
        }
        _in.fail();
    }

    uint8_t byte() { return truncatedUnless(_in.has(1)) ? _in.u8() : 0; }
    uint8_t peek() { return truncatedUnless(_in.has(1)) ? _in.peek() : 0; }
    uint64_t fixed64() { return truncatedUnless(_in.has(8)) ? _in.u64() : 0; }
    // A length or count; each counted element needs at least `unit` bytes of what remains.
    size_t size(size_t unit) {
        // Reads what Writer::size wrote. Five groups of seven bits cover 35 bits, enough for any
        // 32-bit length; a sixth byte is refused. v is 64 bits wide so that excess bits in the
        // fifth group are still there for the check after the loop.
        const size_t start = offset();
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            if (shift == 35) {
                fail(CodecFault::lengthOverflow, start);
                return 0;
            }
            const uint8_t b = byte();
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                break;
            }
        }
        if (v > 0xFFFFFFFFu) {
            fail(CodecFault::lengthOverflow, start);
            return 0;
        }
        // Dividing the remainder avoids the overflow that multiplying v could cause. With 10 bytes
        // left and a unit of 2, a count above 5 is refused before any element is read, so a false
        // count cannot drive a huge loop or allocation.
        if (v > _in.remaining() / unit) {
            fail(CodecFault::lengthTooLarge, start);
            return 0;
        }
        return static_cast<size_t>(v);
    }
    std::string stringBody() {
        const size_t n = size(1);
        // Taken after the length, so a UTF-8 fault points at the first byte of the text. If the
        // body could not be taken, the result is an empty string and no new fault is recorded.
        const size_t at = offset();
        const uint8_t* body = _in.take(n);
        if (body == nullptr || !validUtf8(body, n)) {
            if (body != nullptr) {
                fail(CodecFault::invalidUtf8, at);
            }
            return {};
        }
        return std::string(reinterpret_cast<const char*>(body), n);
    }
    Value::Bytes bytesBody() {
        const size_t n = size(1);
        const uint8_t* body = _in.take(n);
        return body != nullptr ? Value::Bytes(body, body + n) : Value::Bytes();
    }

    // `depth` is how many lists and maps enclose this value. At maxDepth plain values are still
    // read but another list or map is refused, which bounds the recursion and so the stack.
    Value value(int depth) {
        const size_t at = offset();
        switch (byte()) {
        case tagNull:
            return Value();
        case tagTrue:
            return Value(true);
        case tagFalse:
            return Value(false);
        case tagInt:
            return Value(static_cast<int64_t>(fixed64()));
        case tagDouble: {
            const uint64_t bits = fixed64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value(d);
        }
        case tagString:
            return Value(stringBody());
        case tagBytes:
            return Value(bytesBody());
        case tagList: {
            if (depth >= StandardCodec::maxDepth) {
                fail(CodecFault::tooDeep, at);
                return Value();
            }
            // An element takes at least its tag byte, hence the unit of 1. After a fault the loop
            // still runs to n and adds nulls, but n was already limited by the bytes that
            // remained.
            const size_t n = size(1);
            Value::List list;
            for (size_t i = 0; i < n; ++i) {
                list.push_back(value(depth + 1));
            }
            return Value(std::move(list));
        }
        case tagMap: {
            if (depth >= StandardCodec::maxDepth) {
                fail(CodecFault::tooDeep, at);
                return Value();
            }
            // The unit is 2 because even an empty key needs a tag and a length byte.
            const size_t n = size(2);
            Value::Map map;
            std::unordered_set<std::string> seen;
            for (size_t i = 0; i < n; ++i) {
                const size_t keyAt = offset();
                if (byte() != tagString) {
                    fail(CodecFault::nonStringKey, keyAt);
                }
                std::string key = stringBody();
                // A repeated key fails the whole decode instead of one entry silently winning. The
                // set keeps its own copy, since the key is moved into the map below.
                if (!seen.insert(key).second) {
                    fail(CodecFault::duplicateKey, keyAt);
                }
                // Braces evaluate from left to right, so the key is moved before the value's bytes
                // are read.
                map.push_back(MapEntry{std::move(key), value(depth + 1)});
            }
            return Value(std::move(map));
        }
        default:
            fail(CodecFault::unknownTag, at);
            return Value();
        }
    }

    void expectEnd() {
        if (!atEnd()) {
            fail(CodecFault::trailingBytes, offset());
        }
    }

    // What was decoded, or the first fault.
    template <typename T>
    Decoded<T> result(T value) const {
        // The one place where a fault reaches the caller; a partly decoded value is dropped.
        if (_error) {
            return Decoded<T>{std::nullopt, _error};
        }
        return Decoded<T>{std::move(value), std::nullopt};
    }

private:
    // False (recording a truncation) when the data ends before what is about to be read.
    bool truncatedUnless(bool enough) {
        // Once the reader has failed, short reads add nothing.
        if (!enough && _in.ok()) {
            fail(CodecFault::truncated, offset());
        }
        return enough;
    }

    wendo::ByteReader _in;
    std::optional<CodecError> _error;
};

} // namespace

std::string CodecError::message() const {
    const char* what = "";
    switch (fault) {
    case CodecFault::truncated:
        what = "data ends inside a value";
        break;
    case CodecFault::unknownTag:
        what = "unknown type tag";
        break;
    case CodecFault::lengthOverflow:
        what = "length does not fit in 32 bits";
        break;
    case CodecFault::lengthTooLarge:
        what = "length exceeds the remaining data";
        break;
    case CodecFault::invalidUtf8:
        what = "string is not valid UTF-8";
        break;
    case CodecFault::nonStringKey:
        what = "map key is not a string";
        break;
    case CodecFault::duplicateKey:
        what = "duplicate map key";
        break;
    case CodecFault::tooDeep:
        what = "values nested too deeply";
        break;
    case CodecFault::trailingBytes:
        what = "trailing bytes after the value";
        break;
    case CodecFault::nonStringMethod:
        what = "method name is not a string";
        break;
    case CodecFault::badEnvelope:
        what = "malformed reply envelope";
        break;
    }
    return std::string(what) + " at byte " + std::to_string(offset);
}

std::vector<uint8_t> StandardCodec::encode(const Value& v) {
    Writer w;
    w.value(v);
    // The move is needed: a member of a local object is not moved implicitly on return, so without
    // it the buffer would be copied.
    return std::move(w.out);
}

Decoded<Value> StandardCodec::decode(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    Value v = r.value(0);
    r.expectEnd();
    return r.result(std::move(v));
}

std::vector<uint8_t> StandardCodec::encodeMethodCall(const MethodCall& call) {
    Writer w;
    // The name and the arguments follow each other with no count or wrapper. A call to "ab" with
    // null arguments is 05 02 61 62 00.
    w.string(call.method);
    w.value(call.arguments);
    return std::move(w.out);
}

Decoded<MethodCall> StandardCodec::decodeMethodCall(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    // Checked ahead of decoding so that a wrong type is reported as a bad method name. Empty input
    // stays a truncation, because peek() has already recorded that fault.
    if (r.peek() != tagString) {
        r.fail(CodecFault::nonStringMethod, 0);
    }
    Value method = r.value(0);
    Value arguments = r.value(0);
    r.expectEnd();
    // After a fault the method may be null, so its type is tested before asString().
    return r.result(MethodCall{method.isString() ? method.asString() : std::string(), std::move(arguments)});
}

std::vector<uint8_t> StandardCodec::encodeEnvelope(const MethodResult& result) {
    Writer w;
    if (result.isSuccess()) {
        // The first byte is the kind of reply, 0 for success and 1 for an error, and is not a
        // value tag. decodeEnvelope reads the same layout.
        w.byte(0);
        w.value(result.value());
    } else {
        const MethodError& e = result.error();
        w.byte(1);
        w.string(e.code);
        w.string(e.message);
        w.value(e.details);
    }
    return std::move(w.out);
}

Decoded<MethodResult> StandardCodec::decodeEnvelope(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    // Empty input gives 0 here and takes the success branch, but the recorded truncation makes
    // result() return the fault.
    const uint8_t kind = r.byte();
    if (kind == 0) {
        Value v = r.value(0);
        r.expectEnd();
        return r.result(MethodResult::success(std::move(v)));
    }
    if (kind != 1) {
        r.fail(CodecFault::badEnvelope, 0);
    }
    // The position is taken before the read, so a fault points at the tag of the wrong value. The
    // same is done for the message.
    const size_t codeAt = r.offset();
    Value code = r.value(0);
    if (!code.isString()) {
        r.fail(CodecFault::badEnvelope, codeAt);
    }
    const size_t messageAt = r.offset();
    Value message = r.value(0);
    // A null message is accepted and becomes an empty string, though encodeEnvelope writes a
    // string in this place.
    if (!message.isString() && !message.isNull()) {
        r.fail(CodecFault::badEnvelope, messageAt);
    }
    Value details = r.value(0);
    r.expectEnd();
    return r.result(MethodResult::failure(code.isString() ? code.asString() : std::string(),
                                          message.isString() ? message.asString() : std::string(),
                                          std::move(details)));
}

} // namespace toolkit
