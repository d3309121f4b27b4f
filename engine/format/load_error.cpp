#include "format/load_error.hpp"

namespace orvo::format {

const char* describe(LoadError) {
    return "invalid file";
}
const char* name(LoadError) {
    return "?";
}

} // namespace orvo::format
