/*
 * Exercises bounded reading and whole-file replacement against the real file system. Each test
 * gets a folder of its own under the temporary directory, created before it and removed after it,
 * and uses the fixture's helpers to write files, read them back and list what is left over.
 * Failures are compared by their exact text, so rewording a message means changing the expected
 * strings here too.
 */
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
        // The process id and the test name keep folders apart when several test processes run at
        // once.
        root = fs::temp_directory_path() / ("wendo_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed skips TearDown, and its process id can come round again, so old
        // content is cleared first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path write(const std::string& name, const std::string& bytes) {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the path is returned.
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
        std::string error; // empty: read
        std::string bytes;
    };
    // The same four bytes are read at limit 4 and refused at 3, which pins the boundary, and an
    // empty file passes even at limit 0. /dev/zero is not a regular file and never ends, so only
    // the count inside the read loop can stop it, while /dev/null ends at its first read.
    const Case cases[] = {
        {root / "four", 4, "", "abcd"},
        {root / "four", 3, "it is larger than 3 bytes", ""},
        {root / "empty", 0, "", ""},
        {root / "folder", 100, "it is a folder", ""},
        {root / "missing", 100, "no such file", ""},
        {root / "huge", 256u << 20, "it is larger than 256 MiB", ""},
        {"/dev/zero", 1u << 20, "it is larger than 1 MiB", ""},
        {"/dev/null", 10, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " limit " + std::to_string(c.limit));
        const Result<std::vector<uint8_t>> read = readBounded(c.path, c.limit);
        // Fatal on a mismatch, because the branches below take either the bytes or the error and
        // rely on this outcome.
        ASSERT_EQ(read.ok(), c.error.empty()) << (read.ok() ? "read" : read.error());
        if (read.ok()) {
            EXPECT_EQ(std::string(read->begin(), read->end()), c.bytes);
        } else {
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

TEST_F(FilesTest, ReplacesAFileWholeAndFollowsNothingPlanted) {
    write("out.bin", "old");
    // Where a fixed temporary name would be, a link to a file that must stay as it is.
    const fs::path victim = write("victim", "precious");
    fs::create_symlink(victim, root / "out.bin.tmp");
    const Status replaced = replaceFile(root / "out.bin", [](std::FILE* f) -> Status {
        std::fputs("new", f);
        return {};
    });
    EXPECT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(text(root / "out.bin"), "new");
    EXPECT_EQ(text(victim), "precious");
    // The planted link is among the expected names, so it must not be reported; anything else
    // found would be a leftover.
    EXPECT_EQ(others({"out.bin", "victim", "out.bin.tmp"}), std::vector<std::string>{});
    const fs::perms mode = fs::status(root / "out.bin").permissions();
    EXPECT_NE(mode & fs::perms::owner_read, fs::perms::none);
    // A umask of 022 gives 0644, which has this bit; 0600 does not.
    EXPECT_NE(mode & fs::perms::others_read, fs::perms::none) << "not left at mkstemp's 0600";
}

TEST_F(FilesTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    write("out.bin", "old");
    fs::create_directories(root / "dir");
    struct Case {
        fs::path path;
        // A plain function pointer is enough, as the writers below capture nothing.
        Status (*writer)(std::FILE*);
        std::string error;
    };
    const Case cases[] = {
        {root / "out.bin",
         [](std::FILE* f) -> Status {
             // These bytes reach at most the temporary file, so "old" must still be in place
             // afterwards.
             std::fputs("half", f);
             return fail("the encoder gave up");
         },
         "the encoder gave up"},
        // A folder in the way: the rename fails, the folder stays.
        {root / "dir", [](std::FILE*) -> Status { return {}; }, "Is a directory"},
        {root / "nowhere" / "out.bin", [](std::FILE*) -> Status { return {}; }, "No such file or directory"},
    };
    // The three cases fail at different steps: in the writer, at the rename, and at creating the
    // temporary in a folder that does not exist, where the writer is never called.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const Status replaced = replaceFile(c.path, c.writer);
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.error(), "cannot write " + c.path.string() + ": " + c.error);
    }
    EXPECT_EQ(text(root / "out.bin"), "old");
    EXPECT_TRUE(fs::is_directory(root / "dir"));
    // Checked once after all cases, so a temporary left by any of them in this folder would show
    // up here.
    EXPECT_EQ(others({"out.bin", "dir"}), std::vector<std::string>{});
}

} // namespace
} // namespace wendo::files
