#include "files/bounded_read.hpp"
#include "files/file_replace.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace wendo::files {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("wendo_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return root / name;
    }
    std::string text(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What the folder holds besides the files named, so that a leftover temporary shows.
    std::vector<std::string> others(std::initializer_list<std::string> expected) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                found.push_back(name);
            }
        }
        return found;
    }
    fs::path root;
};

TEST_F(FilesTest, ReadsWithinTheLimitAndRefusesWhatIsNoFileOrTooLarge) {
    write("four", "abcd");
    write("empty", "");
    fs::create_directories(root / "folder");
    // Sparse: forty gigabytes on paper, no blocks on disk; refused by its size before any read.
    { std::ofstream(root / "huge") << ""; }
    fs::resize_file(root / "huge", 40'000'000'000ull);
    struct Case {
        fs::path path;
        uint64_t limit;
        ReadFailure failure;
        std::string described; // for failures
        std::string bytes;     // for reads
    };
    const Case cases[] = {
        {root / "four", 4, ReadFailure::none, "read", "abcd"},
        {root / "four", 3, ReadFailure::tooLarge, "it is larger than 3 bytes", ""},
        {root / "empty", 0, ReadFailure::none, "read", ""},
        {root / "folder", 100, ReadFailure::folder, "it is a folder", ""},
        {root / "missing", 100, ReadFailure::missing, "no such file", ""},
        {root / "huge", 256u << 20, ReadFailure::tooLarge, "it is larger than 256 MiB", ""},
        {"/dev/zero", 1u << 20, ReadFailure::tooLarge, "it is larger than 1 MiB", ""},
        {"/dev/null", 10, ReadFailure::none, "read", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " limit " + std::to_string(c.limit));
        const BoundedRead read = readBounded(c.path, c.limit);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(describe(read, c.limit), c.described);
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), c.bytes);
    }
}

TEST_F(FilesTest, ReplacesAFileWholeAndFollowsNothingPlanted) {
    write("out.bin", "old");
    // Where a fixed temporary name would be, a link to a file that must stay as it is.
    const fs::path victim = write("victim", "precious");
    fs::create_symlink(victim, root / "out.bin.tmp");
    EXPECT_EQ(replaceFile(root / "out.bin",
                          [](std::FILE* f) {
                              std::fputs("new", f);
                              return std::string();
                          }),
              "");
    EXPECT_EQ(text(root / "out.bin"), "new");
    EXPECT_EQ(text(victim), "precious");
    EXPECT_EQ(others({"out.bin", "victim", "out.bin.tmp"}), std::vector<std::string>{});
    const fs::perms mode = fs::status(root / "out.bin").permissions();
    EXPECT_NE(mode & fs::perms::owner_read, fs::perms::none);
    EXPECT_NE(mode & fs::perms::others_read, fs::perms::none) << "not left at mkstemp's 0600";
}

TEST_F(FilesTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    write("out.bin", "old");
    EXPECT_EQ(replaceFile(root / "out.bin",
                          [](std::FILE* f) {
                              std::fputs("half", f);
                              return std::string("the encoder gave up");
                          }),
              "cannot write " + (root / "out.bin").string() + ": the encoder gave up");
    EXPECT_EQ(text(root / "out.bin"), "old");
    // A folder in the way: the rename fails, the folder stays.
    fs::create_directories(root / "dir");
    EXPECT_EQ(replaceFile(root / "dir", [](std::FILE*) { return std::string(); }),
              "cannot write " + (root / "dir").string() + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(root / "dir"));
    EXPECT_EQ(replaceFile(root / "nowhere" / "out.bin", [](std::FILE*) { return std::string(); }),
              "cannot write " + (root / "nowhere" / "out.bin").string() + ": No such file or directory");
    EXPECT_EQ(others({"out.bin", "dir"}), std::vector<std::string>{});
}

} // namespace
} // namespace wendo::files
