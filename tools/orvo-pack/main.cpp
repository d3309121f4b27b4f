// orvo-pack: compiles a JSON asset source (docs/assets.md) into an .orvo file.

#include "wendo_version.hpp"

#include "format/orvo_writer.hpp"
#include "orvo_source.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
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

bool readAll(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *out = buffer.str();
    return !in.bad();
}

// Written beside the target and renamed over it, so a failed run never leaves half a file. Returns
// why the file could not be written, or an empty string.
[[nodiscard]] std::string writeAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            return "cannot write " + temporary.string();
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return "cannot write " + path.string();
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string source;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "orvo-pack " WENDO_VERSION "\n";
            return 0;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) {
                return usageError(arg + " needs a file name");
            }
            if (!output.empty()) {
                return usageError("only one output file");
            }
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (source.empty()) {
            source = arg;
        } else {
            return usageError("only one source file");
        }
    }
    if (source.empty()) {
        return usageError("no source file");
    }
    if (output.empty()) {
        return usageError("no output file (-o OUT.orvo)");
    }
    std::string display = std::filesystem::path(source).filename().string();
    std::string text;
    if (!readAll(source, &text)) {
        std::cerr << display << ": cannot read " << source << "\n";
        return 1;
    }
    const orvo::source::CompileResult result = orvo::source::compileSource(text);
    if (!result) {
        std::cerr << display << ": " << result.error() << "\n";
        return 1;
    }
    if (std::string error = writeAll(output, orvo::format::writeFile(*result)); !error.empty()) {
        std::cerr << "orvo-pack: " << error << "\n";
        return 1;
    }
    return 0;
}
