/*
 * Runs its checks from the outside in, emptiness, opening bytes, header length, then version, and
 * returns the first that fails; bytes that pass them all are called damaged, since the caller
 * already knows they did not load.
 */
#include "asset_diagnosis.hpp"

#include "orvo_file_header.hpp"

#include <algorithm>
#include <iterator>

namespace wendo {

namespace {

constexpr auto& magic = orvo::file_header::magic;
constexpr uint32_t formatVersion = orvo::file_header::version;
constexpr size_t headerSize = orvo::file_header::size;

} // namespace

std::string unloadableReason(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return "is empty";
    }
    if (bytes.size() < std::size(magic) || !std::equal(std::begin(magic), std::end(magic), bytes.begin())) {
        return "is not an .orvo file (it does not begin with \"ORVO\")";
    }
    if (bytes.size() < headerSize) {
        return "is cut short inside its header";
    }
    // Least significant byte first, whatever the host's order: 07 00 00 00 gives 7. The header
    // length test above must stay ahead of these reads.
    const uint32_t version = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                             static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    if (version != formatVersion) {
        return "has format version " + std::to_string(version) + "; this game reads version " +
               std::to_string(formatVersion);
    }
    return "is damaged (cut short or corrupt): the engine cannot load it";
}

} // namespace wendo
