// Replays files through the reader's fuzz entry without libFuzzer: every saved regression input
// and every packed fixture and asset. Arguments are files, folders (every file in them) or
// `--orvo FOLDER` (only its *.orvo files); folders that do not exist are skipped, so the test runs
// before any asset exists.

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
        std::fprintf(stderr, "usage: orvo_reader_replay FILE|FOLDER|--orvo FOLDER...\n");
        return 2;
    }
    int failures = 0;
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        bool orvoOnly = std::string(argv[i]) == "--orvo" && i + 1 < argc;
        std::filesystem::path path(argv[orvoOnly ? ++i : i]);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file() && (!orvoOnly || entry.path().extension() == ".orvo")) {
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
