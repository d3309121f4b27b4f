// The asset compiler's fuzz entry: any bytes as a source document. The compiler must answer with a
// model or with one line of error, never both, and a compiler fault ("internal error") counts as a
// finding. A model it produces must survive the trip through the writer and the reader unchanged.

#include "format/orvo_reader.hpp"
#include "format/orvo_writer.hpp"
#include "orvo_source.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvo::source::CompileResult result = orvo::source::compileSource(text);
    if (!result) {
        if (result.error().empty()) {
            finding("a refusal that says nothing", result.error());
        }
        if (result.error().find('\n') != std::string::npos) {
            finding("an error of more than one line", result.error());
        }
        if (result.error().starts_with("internal error")) {
            finding("the compiler failed itself", result.error());
        }
        return 0;
    }
    std::vector<uint8_t> written = orvo::format::writeFile(*result);
    orvo::format::LoadError error = orvo::format::LoadError::none;
    auto again = orvo::format::readFile(written.data(), written.size(), &error);
    if (again == nullptr) {
        finding("a compiled model does not read back", orvo::format::describe(error));
    }
    if (orvo::format::writeFile(*again) != written) {
        finding("a compiled model reads back different", "");
    }
    return 0;
}
