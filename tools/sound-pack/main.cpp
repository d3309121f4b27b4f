// sound-pack: compiles a sound recipe (docs/sounds.md) into the WAV file the game plays.

#include "wendo_version.hpp"

#include "sound_source.hpp"
#include "toolkit/audio/wav.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* kUsage = "usage: sound-pack SOURCE.json -o OUT.wav\n";

const char* kHelp =
    "sound-pack: compile a sound recipe into a 48 kHz 16-bit mono WAV file.\n"
    "\n"
    "usage: sound-pack SOURCE.json -o OUT.wav\n"
    "\n"
    "  -o, --output FILE   the .wav file to write (its folder is created if needed)\n"
    "  -h, --help          show this help\n"
    "      --version       print the version\n"
    "\n"
    "A recipe is layers of synthesis (oscillators, noise, envelopes, sweeps, filters) or a music\n"
    "pattern; the language is described in docs/sounds.md. Errors name the file and the JSON path\n"
    "of the offending value, e.g.\n"
    "  shot.json: /layers/1/envelope/decay: expected a number from 0.001 to 60\n"
    "\n"
    "Exit status: 0 written, 1 the recipe has an error or a file cannot be read or written,\n"
    "2 bad arguments.\n";

int usageError(const std::string& message) {
    std::cerr << "sound-pack: " << message << "\n" << kUsage;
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

} // namespace

int main(int argc, char** argv) {
    std::string source;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "sound-pack " WENDO_VERSION "\n";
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
        return usageError("no output file (-o OUT.wav)");
    }
    const std::string display = std::filesystem::path(source).filename().string();
    std::string text;
    if (!readAll(source, &text)) {
        std::cerr << display << ": cannot read " << source << "\n";
        return 1;
    }
    const wendo::Result<std::vector<float>> samples = sound::compileSoundSource(text);
    if (!samples) {
        std::cerr << display << ": " << samples.error() << "\n";
        return 1;
    }
    std::error_code ec;
    if (const std::filesystem::path out(output); out.has_parent_path()) {
        std::filesystem::create_directories(out.parent_path(), ec);
    }
    if (const wendo::Status written = toolkit::audio::writeWav(output, *samples, 1); !written) {
        std::cerr << "sound-pack: " << written.error() << "\n";
        return 1;
    }
    return 0;
}
