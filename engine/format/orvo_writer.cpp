#include "format/orvo_writer.hpp"

namespace orvo::format {

std::vector<uint8_t> writeFile(const model::File&) {
    return {};
}

} // namespace orvo::format
