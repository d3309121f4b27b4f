/*
 * Tests the bytes from the front (emptiness, magic, header length, version) and returns the phrase
 * for the first test that fails, so each test can rely on the ones before it.
 */
#include "asset_diagnosis.hpp"

#include <algorithm>
#include <array>

namespace wendo {

namespace {

constexpr std::array<uint8_t, 4> magic = {'O', 'R', 'V', 'O'};
constexpr uint32_t formatVersion = 1;
constexpr size_t headerSize = 8;

} // namespace

std::string unloadableReason(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return "is empty";
    }
    if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin())) {
        return "is not an .orvo file (it does not begin with \"ORVO\")";
    }
    if (bytes.size() < headerSize) {
        return "is cut short inside its header";
    }
    // The version is little-endian whatever the host's byte order: bytes 07 00 00 00 give 7.
    const uint32_t version = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                             static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    if (version != formatVersion) {
        return "has format version " + std::to_string(version) + "; this game reads version " +
               std::to_string(formatVersion);
    }
    // The header passed every test, so the fault lies behind it.
    return "is damaged (cut short or corrupt): the engine cannot load it";
}

} // namespace wendo
