// orvo-inspect: prints what an .orvo file holds, or validates it (--check).

#include "format/orvo_reader.hpp"
#include "inspect_print.hpp"

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string file;
    bool check = false;
    bool help = false;
};

// One row per option; usage text and parsing both come from this table. An option with a value
// names it in `value` and receives it in `apply`.
struct OptionSpec {
    const char* name;
    const char* shortName; // or nullptr
    const char* value;     // nullptr: a flag
    const char* help;
    std::function<bool(Options&, const std::string& value, std::string* error)> apply;
};

const std::vector<OptionSpec>& optionTable() {
    static const std::vector<OptionSpec> table = {
        {"--check", nullptr, nullptr,
         "validate only: silent with status 0 when valid, else one line\n"
         "                        \"invalid .orvo file: <reason>\" on stderr and status 1",
         [](Options& o, const std::string&, std::string*) { return o.check = true; }},
        {"--help", "-h", nullptr, "show this help",
         [](Options& o, const std::string&, std::string*) { return o.help = true; }},
    };
    return table;
}

void printUsage(std::ostream& out) {
    out << "usage: orvo-inspect [OPTIONS] FILE.orvo\n";
}

void printHelp(std::ostream& out) {
    out << "orvo-inspect: list what an .orvo file holds: artboards (name, size, origin, bounds), the\n"
           "node tree, animations, state machines with inputs, layers and states, components (named\n"
           "nodes) and text runs.\n\n";
    printUsage(out);
    out << "\n";
    for (const OptionSpec& spec : optionTable()) {
        std::string left = std::string("  ") + (spec.shortName ? std::string(spec.shortName) + ", " : "") +
                           spec.name + (spec.value ? std::string(" ") + spec.value : "");
        out << left
            << (left.size() < 24 ? std::string(24 - left.size(), ' ')
                                 : std::string("\n") + std::string(24, ' '))
            << spec.help << "\n";
    }
    out << "\nExit status: 0 success, 1 the file cannot be read or is not a valid .orvo file, 2 bad\n"
           "arguments.\n";
}

int usageError(const std::string& message) {
    std::cerr << "orvo-inspect: " << message << "\n";
    printUsage(std::cerr);
    return 2;
}

// 0 on success, else the exit status.
int parseArguments(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionSpec* spec = nullptr;
            for (const OptionSpec& s : optionTable()) {
                if (arg == s.name || (s.shortName && arg == s.shortName)) {
                    spec = &s;
                }
            }
            if (spec == nullptr) {
                return usageError("unknown option " + arg);
            }
            std::string value;
            if (spec->value) {
                if (i + 1 >= argc) {
                    return usageError(arg + " needs " + spec->value);
                }
                value = argv[++i];
            }
            std::string error;
            if (!spec->apply(*options, value, &error) && !error.empty()) {
                return usageError(error);
            }
        } else if (options->file.empty()) {
            options->file = arg;
        } else {
            return usageError("only one file");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = parseArguments(argc, argv, &options); status != 0) {
        return status;
    }
    if (options.help) {
        printHelp(std::cout);
        return 0;
    }
    if (options.file.empty()) {
        return usageError("no file");
    }
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::cerr << "orvo-inspect: cannot read " << options.file << "\n";
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    orvo::format::LoadError error;
    auto file = orvo::format::readFile(bytes.data(), bytes.size(), &error);
    if (!file) {
        std::cerr << "invalid .orvo file: " << orvo::format::describe(error) << "\n";
        return 1;
    }
    if (!options.check) {
        orvo::inspect::printFile(*file, std::cout);
    }
    return 0;
}
