// The reader's fuzz entry. Besides "never crash, never hang, never over-allocate" it checks that
// whatever the reader accepts, the writer writes and the reader accepts again, unchanged.

#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvo::format::LoadError error = orvo::format::LoadError::none;
    auto file = orvo::format::readFile(data, size, &error);
    if ((file == nullptr) != (error != orvo::format::LoadError::none)) {
        std::fprintf(stderr, "result and error disagree\n");
        std::abort();
    }
    if (file == nullptr) {
        return 0;
    }
    std::vector<uint8_t> written = orvo::format::writeFile(*file);
    auto again = orvo::format::readFile(written.data(), written.size(), &error);
    if (again == nullptr) {
        std::fprintf(stderr, "a written model does not read back: %s\n", orvo::format::describe(error));
        std::abort();
    }
    if (orvo::format::writeFile(*again) != written) {
        std::fprintf(stderr, "a written model reads back different\n");
        std::abort();
    }
    return 0;
}
