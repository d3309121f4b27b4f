/*
 * Builds JSON pointers one step at a time, each step giving a new Where and leaving the old one
 * usable for sibling paths, and makes text from the input fit for a one-line message.
 */
#include "source_error.hpp"

namespace orvo::source {

// A key "a/b~c" becomes "a~1b~0c"; unescaped, its slash would read as another level.
Where Where::operator/(std::string_view key) const {
    std::string pointer = _pointer + "/";
    for (char c : key) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
    return Where(std::move(pointer));
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    constexpr char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // U+0080..U+009F, the C1 controls, which some terminals obey as well (0xC2 0x80..0x9F).
        if (byte == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) {
            const auto low = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[low >> 4];
            out += hex[low & 0xf];
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte != 0x7f) {
            // Bytes from 0x80 up pass through, which keeps other UTF-8 text intact.
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

Where Where::operator/(size_t index) const {
    return Where(_pointer + "/" + std::to_string(index));
}

} // namespace orvo::source
