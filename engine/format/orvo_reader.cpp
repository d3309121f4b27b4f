#include "format/orvo_reader.hpp"

namespace orvo::format {

std::shared_ptr<const model::File> readFile(const uint8_t*, size_t, LoadError* error) {
    if (error) {
        *error = LoadError::truncated;
    }
    return nullptr;
}

} // namespace orvo::format
