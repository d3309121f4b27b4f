// orvo-pack and orvo-inspect as a user runs them: exit statuses, and the exact lines they print.

#include "format/orvo_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when a command did not exit by itself, for instance when a signal killed it,
// so it matches none of the statuses the tests expect.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps line ends as written, so outputs compare byte for byte. A file that cannot be
// opened reads as an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One folder per test and process: CTest runs the tests of this file in parallel.
fs::path scratch() {
    // There is a current test only while one runs, so this must not be called from a global
    // initialiser. The suite name is left out: both HelpAndBadArguments tests share a name, and in
    // parallel runs the process id keeps their folders apart.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::path dir =
        fs::path(::testing::TempDir()) / ("orvo_cli_test_" + test + "_" + std::to_string(::getpid()));
    // An existing folder is accepted, so repeated calls within one test give the same folder with
    // its earlier files still in it.
    fs::create_directories(dir);
    return dir;
}

// Takes the whole shell command line, program path included. The shell splits it, so the caller
// quotes a path with spaces. Each run overwrites the "out" and "err" files of the one before,
// which is why their text is copied into the result.
Outcome run(const std::string& arguments) {
    fs::path dir = scratch();
    std::string command = arguments + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    // std::system gives a wait status, not the exit status: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS turns it back into 2.
    int raw = std::system(command.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    return r;
}

fs::path writeText(const std::string& name, const std::string& text) {
    fs::path path = scratch() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a command can open the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const std::string kPack = ORVO_PACK;
const std::string kInspect = ORVO_INSPECT;
const std::string kFixtures = WENDO_FIXTURE_DIR;

TEST(OrvoPack, HelpAndBadArguments) {
    Outcome help = run(kPack + " --help");
    EXPECT_EQ(help.status, 0);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(help.out.rfind("orvo-pack: compile", 0), 0u) << help.out;
    // Each entry is glued straight onto the program path, hence the leading spaces; the empty one
    // runs the tool with no arguments.
    const std::pair<const char*, const char*> bad[] = {
        {"", "orvo-pack: no source file\n"},
        {" a.json", "orvo-pack: no output file (-o OUT.orvo)\n"},
        {" a.json -o", "orvo-pack: -o needs a file name\n"},
        {" --bogus", "orvo-pack: unknown option --bogus\n"},
        {" a.json b.json -o c.orvo", "orvo-pack: only one source file\n"},
    };
    for (const auto& [arguments, message] : bad) {
        Outcome r = run(kPack + arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err, std::string(message) + "usage: orvo-pack SOURCE.json -o OUT.orvo\n") << arguments;
    }
}

TEST(OrvoPack, ErrorsNameTheFileAndPathAndWriteNothing) {
    fs::path source = writeText("bad.json", R"({"artboards": [{"name": "a", "size": [1, 1],
        "nodes": [{"rect": [0, 0, 1, 1], "fill": "red"}]}]})");
    fs::path output = scratch() / "bad.orvo";
    // Cleared first, so that the last check speaks about this run and not about a leftover file.
    fs::remove(output);
    Outcome r = run(kPack + " " + source.string() + " -o " + output.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bad.json: /artboards/0/nodes/0/fill: expected \"#RRGGBB\" or \"#AARRGGBB\"\n");
    EXPECT_FALSE(fs::exists(output));
}

// What cannot be read at all: one line naming it and why, status 1, and nothing read without limit.
TEST(OrvoTools, InputsThatAreNoFileOrTooLargeGiveOneLine) {
    const std::string missing = (scratch() / "missing.json").string();
    const std::string folder = scratch().string();
    const fs::path output = scratch() / "out.orvo";
    // The orvo-pack messages start with the last component of the source path ("zero" for
    // /dev/zero), those of orvo-inspect with the tool's name. /dev/zero has no end, so a reader
    // without a limit would not return.
    const std::pair<std::string, std::string> cases[] = {
        {kPack + " " + missing + " -o " + output.string(),
         "missing.json: cannot read " + missing + ": no such file\n"},
        {kPack + " " + folder + " -o " + output.string(),
         scratch().filename().string() + ": cannot read " + folder + ": it is a folder\n"},
        {kPack + " /dev/zero -o " + output.string(),
         "zero: cannot read /dev/zero: it is larger than 64 MiB\n"},
        {kInspect + " /nonexistent/x.orvo", "orvo-inspect: cannot read /nonexistent/x.orvo: no such file\n"},
        {kInspect + " " + folder, "orvo-inspect: cannot read " + folder + ": it is a folder\n"},
        {kInspect + " /dev/zero", "orvo-inspect: cannot read /dev/zero: it is larger than 256 MiB\n"},
    };
    for (const auto& [command, message] : cases) {
        Outcome r = run(command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, message) << command;
    }
    EXPECT_FALSE(fs::exists(output));
}

// The output is written through a temporary of its own: a link planted where a fixed temporary name
// would be is not followed, and no temporary is left behind.
TEST(OrvoPack, FollowsNoLinkPlantedBesideTheOutput) {
    fs::path source = writeText("ok.json", R"({"artboards": [{"name": "a", "size": [1, 1]}]})");
    fs::path victim = writeText("victim.txt", "precious");
    fs::path output = scratch() / "ok.orvo";
    fs::remove(output);
    // create_symlink throws if the name is taken. Removing a link removes the link itself, not the
    // file it points to.
    fs::remove(scratch() / "ok.orvo.tmp");
    fs::create_symlink(victim, scratch() / "ok.orvo.tmp");
    Outcome r = run(kPack + " " + source.string() + " -o " + output.string());
    EXPECT_EQ(r.status, 0) << r.err;
    // Had the tool written through the planted link, this file would now hold the compiled bytes.
    EXPECT_EQ(slurp(victim), "precious");
    std::string bytes = slurp(output);
    EXPECT_NE(orvo::format::readFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
    // The search text starts with a dot, so the planted "ok.orvo.tmp" and the output "ok.orvo" do
    // not count as leftovers, while a name such as ".ok.orvo.123" would.
    for (const auto& entry : fs::directory_iterator(scratch())) {
        EXPECT_EQ(entry.path().filename().string().find(".ok.orvo."), std::string::npos) << entry.path();
    }
}

TEST(OrvoPack, WritesALoadableFileIntoANewFolder) {
    fs::path source = writeText("ok.json", R"({"artboards": [{"name": "a", "size": [1, 1]}]})");
    fs::path output = scratch() / "new folder" / "ok.orvo";
    // The folder has to be missing for the tool to be the one that creates it. Its name contains a
    // space, hence the quotes in the command below.
    fs::remove_all(output.parent_path());
    Outcome r = run(kPack + " " + source.string() + " -o '" + output.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string bytes = slurp(output);
    EXPECT_NE(orvo::format::readFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
}

TEST(OrvoInspect, CheckIsSilentForAValidFile) {
    Outcome r = run(kInspect + " --check " + kFixtures + "/machine.orvo");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(OrvoInspect, CheckPrintsOneLineForAnInvalidFile) {
    std::string bytes = slurp(kFixtures + "/shapes.orvo");
    // Half of a real file still begins with the right magic, so the reader gets past that check
    // and fails on the length. The junk file fails on the magic itself.
    fs::path cut = writeText("cut.orvo", bytes.substr(0, bytes.size() / 2));
    fs::path junk = writeText("junk.orvo", "not an animation");
    Outcome r = run(kInspect + " --check " + cut.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "invalid .orvo file: the file ends early\n");
    // Run without --check: an invalid file gives the same kind of single line on stderr and
    // nothing on stdout.
    Outcome j = run(kInspect + " " + junk.string());
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(j.out, "");
    EXPECT_EQ(j.err, "invalid .orvo file: not an .orvo file (bad magic)\n");
}

TEST(OrvoInspect, ListsArtboardsMachinesComponentsAndTextRuns) {
    Outcome r = run(kInspect + " " + kFixtures + "/shapes.orvo");
    EXPECT_EQ(r.status, 0) << r.err;
    // These are fragments that may stand anywhere in the output, with their indentation and line
    // ends as part of the match. The bounds follow from the origin: 0.5 of 400 x 300 is (200,
    // 150), and subtracting it from (0, 0, 400, 300) gives (-200, -150, 200, 150). The line end
    // after "origin (0, 1)" also proves that ", clipped" is absent there.
    for (const char* expected :
         {"artboard 0 \"shapes\" (default)\n  size 400 x 300, origin (0.5, 0.5), clipped\n"
          "  bounds (0, 0, 400, 300); with frameOrigin false (-200, -150, 200, 150)\n",
          "      1 rect \"box\" (-40, -20) 80 x 40 radius 8; fill #FF8800; stroke #80000000 4\n",
          "  components: \"group\" \"box\" \"plainBox\"",
          "\"title\" = \"WENDO\\nthe game\" (Comic Neue 700, 32, #FFEE00)",
          "artboard 1 \"unclipped\"\n  size 50 x 80, origin (0, 1)\n"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n--- in ---\n" << r.out;
    }
    Outcome m = run(kInspect + " " + kFixtures + "/machine.orvo");
    for (const char* expected :
         {"    \"idle\" 1s loop, 1 keyed properties\n", "      input \"level\" number default 2.5\n",
          "      input \"hit\" trigger\n", "        3 blend \"move\" by \"speed\"",
          "          -> \"idle\" when !walking mix 0.1s exit time 0.5\n"}) {
        EXPECT_NE(m.out.find(expected), std::string::npos) << expected << "\n--- in ---\n" << m.out;
    }
}

TEST(OrvoInspect, HelpAndBadArguments) {
    Outcome help = run(kInspect + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--check"), std::string::npos);
    const std::pair<const char*, const char*> bad[] = {
        {"", "orvo-inspect: no file\n"},
        {" --nope x.orvo", "orvo-inspect: unknown option --nope\n"},
        {" a.orvo b.orvo", "orvo-inspect: only one file\n"},
    };
    for (const auto& [arguments, message] : bad) {
        Outcome r = run(kInspect + arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err, std::string(message) + "usage: orvo-inspect [OPTIONS] FILE.orvo\n") << arguments;
    }
}

} // namespace
