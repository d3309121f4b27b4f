// The method channel codec's fuzz entry: any bytes as a value, a method call and an envelope. Each
// decode gives a value or an error inside the input, never both. What decodes must encode to no more
// bytes than it came from (the encoder writes the shortest form; an envelope's null message comes
// back as an empty string, one byte longer), and that encoding must decode and
// encode again to the same bytes (compared as bytes, so NaN payloads count too).

#include "toolkit/codec.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using toolkit::Decoded;
using toolkit::StandardCodec;
using Bytes = std::vector<uint8_t>;

[[noreturn]] void finding(const char* kind, const char* what) {
    std::fprintf(stderr, "%s: %s\n", kind, what);
    std::abort();
}

template <typename T>
bool checkDecoded(const char* kind, const Decoded<T>& decoded, size_t size) {
    if (decoded.value.has_value() == decoded.error.has_value()) {
        finding(kind, "a value and an error disagree");
    }
    if (decoded.error) {
        if (decoded.error->offset > size) {
            finding(kind, "an error offset outside the input");
        }
        if (decoded.error->message().empty()) {
            finding(kind, "an error without a message");
        }
    }
    return decoded.ok();
}

template <typename T, typename Decode, typename Encode>
void roundTrip(const char* kind, std::span<const uint8_t> input, size_t slack, Decode decode, Encode encode) {
    const Decoded<T> first = decode(input);
    if (!checkDecoded(kind, first, input.size())) {
        return;
    }
    const Bytes encoded = encode(*first.value);
    if (encoded.size() > input.size() + slack) {
        finding(kind, "a value encodes longer than it decoded from");
    }
    const Decoded<T> second = decode(encoded);
    if (!checkDecoded(kind, second, encoded.size())) {
        finding(kind, "an encoded value does not decode");
    }
    if (encode(*second.value) != encoded) {
        finding(kind, "an encoded value decodes different");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    roundTrip<toolkit::Value>("value", input, 0, StandardCodec::decode, StandardCodec::encode);
    roundTrip<toolkit::MethodCall>("method call", input, 0, StandardCodec::decodeMethodCall,
                                   StandardCodec::encodeMethodCall);
    roundTrip<toolkit::MethodResult>("envelope", input, 1, StandardCodec::decodeEnvelope,
                                     StandardCodec::encodeEnvelope);
    return 0;
}
