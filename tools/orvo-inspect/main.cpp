// orvo-inspect: prints what an .orvo file holds, or validates it (--check).

#include "files/bounded_read.hpp"
#include "wendo_version.hpp"

#include "format/orvo_reader.hpp"
#include "inspect_print.hpp"
#include "render/artboard/preview.hpp"
#include "wendo/options.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Fills one Options from the command line through a table whose setters parse and check their own
// values, then reads the named file whole, decodes it and does one of three things: renders a
// picture, prints the listing, or stays silent for --check. The setters refuse a bad value with a
// reason, which ends the run with the usage line and status 2 before a file is opened. Failures
// after that point, in reading, decoding or rendering, give status 1.
struct Options {
    std::string file;
    bool check = false;
    bool help = false;
    bool version = false;
    // --render: a picture of one artboard instead of the listing.
    bool render = false;
    std::string out;
    orvo::render::PreviewOptions preview;
};

// A whole number in [1, max], or false.
bool parseCount(const std::string& text, int max, int* out) {
    // strtol stops at the first character it cannot use, so *end must be the terminator: "12px" is
    // refused. Empty text needs its own test, because there *end is the terminator too. A number
    // too large for long comes back as the type's limit and is caught by the range check. *out is
    // left alone on failure.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > max) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// Reads a finite number that takes up the whole text. "inf", "nan" and values too large for a
// float, such as "1e99", fail the isfinite test, and *out is then left as it was.
bool parseNumber(const std::string& text, float* out) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

// Usage text and parsing both come from this table.
const wendo::OptionTable<Options>& optionTable() {
    using wendo::fail;
    // Built on the first call and shared from then on by parsing and by --help.
    static const wendo::OptionTable<Options> table = {
        {"--check", nullptr, nullptr,
         "validate only: silent with status 0 when valid, else one line\n"
         "\"invalid .orvo file: <reason>\" on stderr and status 1",
         [](Options& o, std::string_view) -> wendo::Status {
             o.check = true;
             return {};
         }},
        {"--render", nullptr, "ARTBOARD",
         "write a PNG of ARTBOARD (\"\" for the default one) instead of the listing: its\n"
         "default state machine runs --time seconds after the inputs are set,\n"
         "and the artboard is fitted into the picture (contain, centred)",
         [](Options& o, std::string_view value) -> wendo::Status {
             // A flag of its own, since the artboard name may be empty and so cannot show that
             // --render was given.
             o.render = true;
             o.preview.artboard = value;
             return {};
         }},
        {"--out", nullptr, "FILE.png", "where --render writes its picture (required with --render)",
         [](Options& o, std::string_view value) -> wendo::Status {
             o.out = value;
             return {};
         }},
        {"--size", nullptr, "WxH", "picture size in pixels (default 512x512; per frame with --sheet)",
         [](Options& o, std::string_view text) -> wendo::Status {
             // Copied into a string because strtol and strtof need a terminated text, which a
             // string_view does not promise.
             const std::string value(text);
             const size_t x = value.find('x');
             const int max = orvo::render::maxPreviewSide;
             // "640x360" splits at the first x into 640 and 360; in "640x360x2" the second part is
             // "360x2", which parseCount refuses. The npos test comes first, so text without an x
             // is not split.
             if (x == std::string::npos || !parseCount(value.substr(0, x), max, &o.preview.width) ||
                 !parseCount(value.substr(x + 1), max, &o.preview.height)) {
                 return fail("--size takes WxH, each 1 to " + std::to_string(max) + ", not " + value);
             }
             return {};
         }},
        {"--time", nullptr, "SECONDS", "how long the state machine runs before the picture (default 0)",
         [](Options& o, std::string_view text) -> wendo::Status {
             const std::string value(text);
             // A negative time is already stored when it is refused, which does no harm as the
             // failure ends the run.
             if (!parseNumber(value, &o.preview.time) || o.preview.time < 0) {
                 return fail("--time takes seconds, 0 or more, not " + value);
             }
             return {};
         }},
        {"--input", nullptr, "NAME=VALUE",
         "set a number input, or a boolean input (true/false/1/0), before running;\n"
         "repeatable",
         [](Options& o, std::string_view text) -> wendo::Status {
             const std::string value(text);
             // Splits at the first '=': "speed=1.5" sets speed to 1.5. Without one, the value is
             // taken as empty and the text is refused below.
             const size_t eq = value.find('=');
             float number = 0;
             const std::string given = eq == std::string::npos ? "" : value.substr(eq + 1);
             if (given == "true" || given == "false") {
                 // Inputs are kept as floats, so true and false become 1 and 0, the same as when
                 // the digits are given.
                 number = given == "true" ? 1.0f : 0.0f;
             } else if (eq == 0 || eq == std::string::npos || !parseNumber(given, &number)) {
                 return fail("--input takes NAME=VALUE with a number, true or false, not " + value);
             }
             o.preview.inputs.emplace_back(value.substr(0, eq), number);
             return {};
         }},
        {"--fire", nullptr, "TRIGGER", "fire a trigger input before running; repeatable",
         [](Options& o, std::string_view value) -> wendo::Status {
             o.preview.fires.emplace_back(value);
             return {};
         }},
        {"--sheet", nullptr, "N", "N frames across one second, side by side (1 to 64)",
         [](Options& o, std::string_view text) -> wendo::Status {
             const std::string value(text);
             if (!parseCount(value, orvo::render::maxPreviewSheet, &o.preview.sheet)) {
                 return fail("--sheet takes a whole number from 1 to " +
                             std::to_string(orvo::render::maxPreviewSheet) + ", not " + value);
             }
             return {};
         }},
        {"--checker", nullptr, nullptr, "draw on a checkerboard instead of a transparent background",
         [](Options& o, std::string_view) -> wendo::Status {
             o.preview.checker = true;
             return {};
         }},
        {"--help", "-h", nullptr, "show this help",
         [](Options& o, std::string_view) -> wendo::Status {
             o.help = true;
             return {};
         }},
        {"--version", nullptr, nullptr, "print the version",
         [](Options& o, std::string_view) -> wendo::Status {
             o.version = true;
             return {};
         }},
    };
    return table;
}

// Takes the stream because help goes to stdout while argument errors go to stderr.
void printUsage(std::ostream& out) {
    out << "usage: orvo-inspect [OPTIONS] FILE.orvo\n";
}

void printHelp(std::ostream& out) {
    out << "orvo-inspect: list what an .orvo file holds: artboards (name, size, origin, bounds), the\n"
           "node tree, animations, state machines with inputs, layers and states, components (named\n"
           "nodes) and text runs.\n\n";
    printUsage(out);
    out << "\n";
    wendo::printOptions(out, optionTable());
    out << "\nExit status: 0 success, 1 the file cannot be read, is not a valid .orvo file or cannot be\n"
           "rendered as asked (the reason on stderr), 2 bad arguments.\n";
}

// Returns the status for bad arguments, so a caller can report and return in one statement.
int usageError(const std::string& message) {
    std::cerr << "orvo-inspect: " << message << "\n";
    printUsage(std::cerr);
    return 2;
}

// 0 on success, else the exit status.
int parseArguments(int argc, char** argv, Options* options) {
    const wendo::Status parsed = wendo::parseOptions<Options>(
        argc, argv, optionTable(), *options, [](Options& o, std::string_view file) -> wendo::Status {
            // Called for an argument that is not an option; a second file is refused rather than
            // replacing the first.
            if (!o.file.empty()) {
                return wendo::fail("only one file");
            }
            o.file = file;
            return {};
        });
    return parsed ? 0 : usageError(parsed.error());
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Argument errors are dealt with before --help or --version is looked at.
    if (int status = parseArguments(argc, argv, &options); status != 0) {
        return status;
    }
    // Help and version come before the checks on FILE and --out, so neither option needs them.
    if (options.help) {
        printHelp(std::cout);
        return 0;
    }
    if (options.version) {
        std::cout << "orvo-inspect " WENDO_VERSION "\n";
        return 0;
    }
    if (options.file.empty()) {
        return usageError("no file");
    }
    // Checked before the file is read, so a forgotten --out is reported at once as a bad argument.
    if (options.render && options.out.empty()) {
        return usageError("--render needs --out FILE.png");
    }
    // The game's own limit for one asset.
    constexpr uint64_t kMaxFileBytes = 256u << 20;
    const wendo::Result<std::vector<uint8_t>> read = wendo::files::readBounded(options.file, kMaxFileBytes);
    if (!read) {
        std::cerr << "orvo-inspect: cannot read " << options.file << ": " << read.error() << "\n";
        return 1;
    }
    // Refers into read, which lives until main returns, so the buffer is not copied and outlasts
    // its use below.
    const std::vector<uint8_t>& bytes = *read;
    orvo::format::LoadError error;
    auto file = orvo::format::readFile(bytes.data(), bytes.size(), &error);
    if (!file) {
        // Printed without the program's name in front, because the help for --check promises
        // exactly this line.
        std::cerr << "invalid .orvo file: " << orvo::format::describe(error) << "\n";
        return 1;
    }
    if (options.render) {
        if (const wendo::Status rendered = orvo::render::renderPreview(file, options.preview, options.out);
            !rendered) {
            std::cerr << "orvo-inspect: " << rendered.error() << "\n";
            return 1;
        }
        // Returns before the listing, so --render takes its place, and wins over --check when both
        // are given.
        return 0;
    }
    // With --check, getting this far means the file was read and decoded, so nothing is printed
    // and the status is 0.
    if (!options.check) {
        orvo::inspect::printFile(*file, std::cout);
    }
    return 0;
}
