// orvo-pack: compiles a JSON asset source (docs/assets.md) into an .orvo file.

#include "compiler_command.hpp"
#include "files/bounded_read.hpp"
#include "files/file_replace.hpp"
#include "wendo_version.hpp"

#include "format/orvo_writer.hpp"
#include "orvo_source.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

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

int usageError(const std::string& message) {
    std::cerr << "orvo-pack: " << message << "\n" << kUsage;
    return 2;
}

// Far above any real source (the largest is a few hundred kilobytes).
constexpr uint64_t kMaxSourceBytes = 64u << 20;

// Written in full or not at all: a failed run never leaves half a file.
wendo::Status writeAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    return wendo::files::replaceFile(path, [&bytes](std::FILE* out) -> wendo::Status {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            return wendo::fail(std::strerror(errno));
        }
        return {};
    });
}

} // namespace

int main(int argc, char** argv) {
    const wendo::Result<wendo::tools::CompilerCommand> command =
        wendo::tools::parseCompilerCommand(argc, argv, "OUT.orvo");
    if (!command) {
        return usageError(command.error());
    }
    if (command->help) {
        std::cout << kHelp;
        return 0;
    }
    if (command->version) {
        std::cout << "orvo-pack " WENDO_VERSION "\n";
        return 0;
    }
    const std::string& source = command->source;
    const std::string& output = command->output;
    std::string display = std::filesystem::path(source).filename().string();
    const wendo::Result<std::vector<uint8_t>> read = wendo::files::readBounded(source, kMaxSourceBytes);
    if (!read) {
        std::cerr << display << ": cannot read " << source << ": " << read.error() << "\n";
        return 1;
    }
    const orvo::source::CompileResult result = orvo::source::compileSource(
        std::string_view(reinterpret_cast<const char*>(read->data()), read->size()));
    if (!result) {
        std::cerr << display << ": " << result.error() << "\n";
        return 1;
    }
    if (const wendo::Status written = writeAll(output, orvo::format::writeFile(*result)); !written) {
        std::cerr << "orvo-pack: " << written.error() << "\n";
        return 1;
    }
    return 0;
}
