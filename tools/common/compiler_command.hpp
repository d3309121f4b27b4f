#pragma once

// The command line both asset compilers take (orvo-pack, sound-pack): SOURCE -o OUTPUT, or --help,
// or --version, through the tools' option tables.

#include "wendo/options.hpp"
#include "wendo/result.hpp"

#include <string>
#include <string_view>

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

} // namespace wendo::tools
