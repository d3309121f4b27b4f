// sound-pack: compiles a sound recipe (docs/sounds.md) into the WAV file the game plays.

#include "compiler_command.hpp"

#include "sound_source.hpp"
#include "toolkit/audio/wav.hpp"

#include <filesystem>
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

// Far above any real recipe (the largest is a few kilobytes).
constexpr uint64_t kMaxSourceBytes = 16u << 20;

} // namespace

// The command line work is left to runCompiler, whose return value becomes the exit status. What
// is particular to sounds is passed in as two callbacks, one turning recipe text into samples and
// one writing them out.
int main(int argc, char** argv) {
    // The two callbacks share this buffer: the first fills it and the second reads it, so a
    // compile has to succeed before the write means anything. Both capture it by reference, so it
    // must outlive `compiler`, which declaring it first ensures.
    std::vector<float> samples;
    const wendo::tools::Compiler compiler{"sound-pack",
                                          kUsage,
                                          kHelp,
                                          "OUT.wav",
                                          kMaxSourceBytes,
                                          [&samples](std::string_view text) -> wendo::Status {
                                              wendo::Result<std::vector<float>> result =
                                                  sound::compileSoundSource(text);
                                              // A failed compile hands its message on and leaves
                                              // `samples` untouched.
                                              if (!result) {
                                                  return result.failure();
                                              }
                                              // Moving takes over the vector's storage, so a long
                                              // sound is not copied.
                                              samples = std::move(result).value();
                                              return {};
                                          },
                                          [&samples](const std::filesystem::path& output) {
                                              // The writer gets only the output path as an
                                              // argument; the audio comes through the captured
                                              // buffer.
                                              return toolkit::audio::writeWav(output, samples, 1);
                                          }};
    return wendo::tools::runCompiler(argc, argv, compiler);
}
