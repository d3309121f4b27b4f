#pragma once

// The command line both asset compilers take (orvo-pack, sound-pack): SOURCE -o OUTPUT, or --help,
// or --version, through the tools' option tables.

#include "files/bounded_read.hpp"
#include "wendo/options.hpp"
#include "wendo/result.hpp"
#include "wendo_version.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

namespace wendo::tools {

struct CompilerCommand {
    std::string source;
    std::string output;
    bool help = false;
    bool version = false;
};

// Fails with the first bad argument's reason; `outputExample` ("OUT.orvo") is named when the output
// is missing. With --help or --version the rest need not be given.
inline Result<CompilerCommand> parseCompilerCommand(int argc, const char* const* argv,
                                                    std::string_view outputExample) {
    static const OptionTable<CompilerCommand> table = {
        {"--output", "-o", "a file name", "the file to write",
         [](CompilerCommand& c, std::string_view file) -> Status {
             if (!c.output.empty()) {
                 return fail("only one output file");
             }
             c.output = file;
             return {};
         }},
        {"--help", "-h", nullptr, "show this help",
         [](CompilerCommand& c, std::string_view) -> Status {
             c.help = true;
             return {};
         }},
        {"--version", nullptr, nullptr, "print the version",
         [](CompilerCommand& c, std::string_view) -> Status {
             c.version = true;
             return {};
         }},
    };
    CompilerCommand command;
    const Status parsed = parseOptions<CompilerCommand>(
        argc, argv, table, command, [](CompilerCommand& c, std::string_view file) -> Status {
            if (!c.source.empty()) {
                return fail("only one source file");
            }
            c.source = file;
            return {};
        });
    if (!parsed) {
        return parsed.failure();
    }
    if (command.help || command.version) {
        return command;
    }
    if (command.source.empty()) {
        return fail("no source file");
    }
    if (command.output.empty()) {
        return fail("no output file (-o " + std::string(outputExample) + ")");
    }
    return command;
}

// What tells one asset compiler from the other.
struct Compiler {
    const char* name;          // "orvo-pack": prefixes its own errors and --version
    const char* usage;         // the usage line, printed after a bad argument
    const char* help;          // --help
    const char* outputExample; // "OUT.orvo"
    uint64_t maxSourceBytes;   // far above any real source: a larger one is refused unread
    // Compiles the source's text; a failure is printed after the source's file name.
    std::function<Status(std::string_view text)> compile;
    // Writes what was compiled to `output` (whose folder exists); a failure is printed after `name`.
    std::function<Status(const std::filesystem::path& output)> write;
};

// A compiler's whole run: 0 written, 1 the source has an error or a file cannot be read or written, 2
// bad arguments; every error on one line of stderr.
inline int runCompiler(int argc, const char* const* argv, const Compiler& compiler) {
    const Result<CompilerCommand> command = parseCompilerCommand(argc, argv, compiler.outputExample);
    if (!command) {
        std::cerr << compiler.name << ": " << command.error() << "\n" << compiler.usage;
        return 2;
    }
    if (command->help || command->version) {
        std::cout << (command->help ? std::string(compiler.help)
                                    : std::string(compiler.name) + " " + WENDO_VERSION + "\n");
        return 0;
    }
    const std::string display = std::filesystem::path(command->source).filename().string();
    const Result<std::vector<uint8_t>> read = files::readBounded(command->source, compiler.maxSourceBytes);
    if (!read) {
        std::cerr << display << ": cannot read " << command->source << ": " << read.error() << "\n";
        return 1;
    }
    if (const Status compiled =
            compiler.compile(std::string_view(reinterpret_cast<const char*>(read->data()), read->size()));
        !compiled) {
        std::cerr << display << ": " << compiled.error() << "\n";
        return 1;
    }
    const std::filesystem::path output(command->output);
    if (output.has_parent_path()) {
        std::error_code ignored; // a folder that cannot be made shows as the write's failure
        std::filesystem::create_directories(output.parent_path(), ignored);
    }
    if (const Status written = compiler.write(output); !written) {
        std::cerr << compiler.name << ": " << written.error() << "\n";
        return 1;
    }
    return 0;
}

} // namespace wendo::tools
