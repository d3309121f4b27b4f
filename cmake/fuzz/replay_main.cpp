// Replays files through a fuzz entry without libFuzzer: the committed findings and seed corpus of a
// target, plus any valid inputs the build or the source tree holds. Arguments are files, folders
// (every file in them) or `--only EXT FOLDER` (only the folder's files ending in EXT); folders that do
// not exist are skipped, so a test can name build outputs that are not there yet.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replay(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exact-size heap copy, so sanitizers catch a read one past the end.
    std::vector<uint8_t> copy(bytes);
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER|--only EXT FOLDER...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string only;
        if (std::string(argv[i]) == "--only" && i + 2 < argc) {
            only = argv[++i];
            ++i;
        }
        std::filesystem::path path(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file() && (only.empty() || entry.path().extension() == only)) {
                    failures += replay(entry.path());
                    ++count;
                }
            }
        } else if (std::filesystem::exists(path, ec)) {
            failures += replay(path);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return failures == 0 ? 0 : 1;
}
