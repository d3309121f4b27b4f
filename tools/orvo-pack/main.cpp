// orvo-pack: compiles a JSON asset source (docs/assets.md) into an .orvo file.

#include "compiler_command.hpp"
#include "files/file_replace.hpp"

#include "format/orvo_writer.hpp"
#include "orvo_source.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Tests compare this line exactly, and the help text below repeats it, so a change belongs in all
// of these places.
const char* kUsage = "usage: orvo-pack SOURCE.json -o OUT.orvo\n";

const char* kHelp =
    "orvo-pack: compile a JSON animation source into an .orvo file.\n"
    "\n"
    "usage: orvo-pack SOURCE.json -o OUT.orvo\n"
    "\n"
    "  -o, --output FILE   the .orvo file to write (its folder is created if needed)\n"
    "  -h, --help          show this help\n"
    "      --version       print the version\n"
    "\n"
    "The source language is described in docs/assets.md. Errors name the file and the JSON path\n"
    "of the offending value, e.g.\n"
    "  hero.json: /artboards/0/nodes/2/fill: expected \"#RRGGBB\" or \"#AARRGGBB\"\n"
    "\n"
    "Exit status: 0 written, 1 the source has an error or a file cannot be read or written,\n"
    "2 bad arguments.\n";

// Far above any real source (the largest is a few hundred kilobytes).
constexpr uint64_t kMaxSourceBytes = 64u << 20;

// Written in full or not at all: a failed run never leaves half a file.
wendo::Status writeAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return wendo::files::replaceFile(path, [&bytes](std::FILE* out) -> wendo::Status {
        // A short count means the write failed, and errno is read before another call can change
        // it. An empty vector writes 0 of 0 bytes and counts as success.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            return wendo::fail(std::strerror(errno));
        }
        return {};
    });
}

} // namespace

int main(int argc, char** argv) {
    // Shared by the two lambdas below: the first fills it, the second writes it out. Both hold it
    // by reference, so it must outlive runCompiler, and compiling has to come before writing.
    orvo::model::File compiled;
    // The members are set by position, so the order here must follow the order of the struct's
    // fields.
    const wendo::tools::Compiler compiler{"orvo-pack",
                                          kUsage,
                                          kHelp,
                                          "OUT.orvo",
                                          kMaxSourceBytes,
                                          [&compiled](std::string_view text) -> wendo::Status {
                                              orvo::source::CompileResult result =
                                                  orvo::source::compileSource(text);
                                              // On a refusal the model is left as it was and the
                                              // compiler's one-line message is passed on.
                                              if (!result) {
                                                  return result.failure();
                                              }
                                              compiled = std::move(result).value();
                                              return {};
                                          },
                                          [&compiled](const std::filesystem::path& output) {
                                              // The model becomes bytes in memory first, so the
                                              // replacement of the output starts with the complete
                                              // content at hand.
                                              return writeAll(output, orvo::format::writeFile(compiled));
                                          }};
    return wendo::tools::runCompiler(argc, argv, compiler);
}
