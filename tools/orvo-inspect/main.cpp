// orvo-inspect: prints what an .orvo file holds, or validates it (--check).

#include "files/bounded_read.hpp"
#include "format/orvo_reader.hpp"
#include "inspect_print.hpp"
#include "render/artboard/preview.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string file;
    bool check = false;
    bool help = false;
    // --render: a picture of one artboard instead of the listing.
    bool render = false;
    std::string out;
    orvo::render::PreviewOptions preview;
};

// A whole number in [1, max], or false.
bool parseCount(const std::string& text, int max, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > max) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool parseNumber(const std::string& text, float* out) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

// One row per option; usage text and parsing both come from this table. An option with a value
// names it in `value` and receives it in `apply`.
struct OptionRow {
    const char* name;
    const char* shortName; // or nullptr
    const char* value;     // nullptr: a flag
    const char* help;
    std::function<bool(Options&, const std::string& value, std::string* error)> apply;
};

const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> table = {
        {"--check", nullptr, nullptr,
         "validate only: silent with status 0 when valid, else one line\n"
         "                        \"invalid .orvo file: <reason>\" on stderr and status 1",
         [](Options& o, const std::string&, std::string*) { return o.check = true; }},
        {"--render", nullptr, "ARTBOARD",
         "write a PNG of ARTBOARD (\"\" for the default one) instead of the listing: its\n"
         "                        default state machine runs --time seconds after the inputs are set,\n"
         "                        and the artboard is fitted into the picture (contain, centred)",
         [](Options& o, const std::string& value, std::string*) {
             o.render = true;
             o.preview.artboard = value;
             return true;
         }},
        {"--out", nullptr, "FILE.png", "where --render writes its picture (required with --render)",
         [](Options& o, const std::string& value, std::string*) {
             o.out = value;
             return true;
         }},
        {"--size", nullptr, "WxH", "picture size in pixels (default 512x512; per frame with --sheet)",
         [](Options& o, const std::string& value, std::string* error) {
             const size_t x = value.find('x');
             const int max = orvo::render::maxPreviewSide;
             if (x == std::string::npos || !parseCount(value.substr(0, x), max, &o.preview.width) ||
                 !parseCount(value.substr(x + 1), max, &o.preview.height)) {
                 *error = "--size takes WxH, each 1 to " + std::to_string(max) + ", not " + value;
                 return false;
             }
             return true;
         }},
        {"--time", nullptr, "SECONDS", "how long the state machine runs before the picture (default 0)",
         [](Options& o, const std::string& value, std::string* error) {
             if (!parseNumber(value, &o.preview.time) || o.preview.time < 0) {
                 *error = "--time takes seconds, 0 or more, not " + value;
                 return false;
             }
             return true;
         }},
        {"--input", nullptr, "NAME=VALUE",
         "set a number input, or a boolean input (true/false/1/0), before running;\n"
         "                        repeatable",
         [](Options& o, const std::string& value, std::string* error) {
             const size_t eq = value.find('=');
             float number = 0;
             const std::string text = eq == std::string::npos ? "" : value.substr(eq + 1);
             if (text == "true" || text == "false") {
                 number = text == "true" ? 1.0f : 0.0f;
             } else if (eq == 0 || eq == std::string::npos || !parseNumber(text, &number)) {
                 *error = "--input takes NAME=VALUE with a number, true or false, not " + value;
                 return false;
             }
             o.preview.inputs.emplace_back(value.substr(0, eq), number);
             return true;
         }},
        {"--fire", nullptr, "TRIGGER", "fire a trigger input before running; repeatable",
         [](Options& o, const std::string& value, std::string*) {
             o.preview.fires.push_back(value);
             return true;
         }},
        {"--sheet", nullptr, "N", "N frames across one second, side by side (1 to 64)",
         [](Options& o, const std::string& value, std::string* error) {
             if (!parseCount(value, orvo::render::maxPreviewSheet, &o.preview.sheet)) {
                 *error = "--sheet takes a whole number from 1 to " +
                          std::to_string(orvo::render::maxPreviewSheet) + ", not " + value;
                 return false;
             }
             return true;
         }},
        {"--checker", nullptr, nullptr, "draw on a checkerboard instead of a transparent background",
         [](Options& o, const std::string&, std::string*) { return o.preview.checker = true; }},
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
    for (const OptionRow& row : optionTable()) {
        std::string left = std::string("  ") + (row.shortName ? std::string(row.shortName) + ", " : "") +
                           row.name + (row.value ? std::string(" ") + row.value : "");
        out << left
            << (left.size() < 24 ? std::string(24 - left.size(), ' ')
                                 : std::string("\n") + std::string(24, ' '))
            << row.help << "\n";
    }
    out << "\nExit status: 0 success, 1 the file cannot be read, is not a valid .orvo file or cannot be\n"
           "rendered as asked (the reason on stderr), 2 bad arguments.\n";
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
            const OptionRow* row = nullptr;
            for (const OptionRow& s : optionTable()) {
                if (arg == s.name || (s.shortName && arg == s.shortName)) {
                    row = &s;
                }
            }
            if (row == nullptr) {
                return usageError("unknown option " + arg);
            }
            std::string value;
            if (row->value) {
                if (i + 1 >= argc) {
                    return usageError(arg + " needs " + row->value);
                }
                value = argv[++i];
            }
            std::string error;
            if (!row->apply(*options, value, &error) && !error.empty()) {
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
    if (options.render && options.out.empty()) {
        return usageError("--render needs --out FILE.png");
    }
    // The game's own limit for one asset.
    constexpr uint64_t kMaxFileBytes = 256u << 20;
    const wendo::files::BoundedRead read = wendo::files::readBounded(options.file, kMaxFileBytes);
    if (!read.ok()) {
        std::cerr << "orvo-inspect: cannot read " << options.file << ": "
                  << wendo::files::describe(read, kMaxFileBytes) << "\n";
        return 1;
    }
    const std::vector<uint8_t>& bytes = read.bytes;
    orvo::format::LoadError error;
    auto file = orvo::format::readFile(bytes.data(), bytes.size(), &error);
    if (!file) {
        std::cerr << "invalid .orvo file: " << orvo::format::describe(error) << "\n";
        return 1;
    }
    if (options.render) {
        const std::string problem = orvo::render::renderPreview(file, options.preview, options.out);
        if (!problem.empty()) {
            std::cerr << "orvo-inspect: " << problem << "\n";
            return 1;
        }
        return 0;
    }
    if (!options.check) {
        orvo::inspect::printFile(*file, std::cout);
    }
    return 0;
}
