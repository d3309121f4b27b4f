// sound-pack: compiles a sound recipe (docs/sounds.md) into the WAV file the game plays.

#include "compiler_command.hpp"
#include "files/bounded_read.hpp"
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

// Far above any real recipe (the largest is a few kilobytes).
constexpr uint64_t kMaxSourceBytes = 16u << 20;

} // namespace

int main(int argc, char** argv) {
    const wendo::Result<wendo::tools::CompilerCommand> command =
        wendo::tools::parseCompilerCommand(argc, argv, "OUT.wav");
    if (!command) {
        return usageError(command.error());
    }
    if (command->help) {
        std::cout << kHelp;
        return 0;
    }
    if (command->version) {
        std::cout << "sound-pack " WENDO_VERSION "\n";
        return 0;
    }
    const std::string& source = command->source;
    const std::string& output = command->output;
    const std::string display = std::filesystem::path(source).filename().string();
    const wendo::Result<std::vector<uint8_t>> read = wendo::files::readBounded(source, kMaxSourceBytes);
    if (!read) {
        std::cerr << display << ": cannot read " << source << ": " << read.error() << "\n";
        return 1;
    }
    const wendo::Result<std::vector<float>> samples = sound::compileSoundSource(
        std::string_view(reinterpret_cast<const char*>(read->data()), read->size()));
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
