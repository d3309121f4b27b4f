// End to end: every packed asset broken in every way a download, a disk or a modder can break it. The
// packed files are copied into a scratch folder per case, one file is broken, and wendo-headless runs
// the game from there with a press on the title screen. A broken level file gives one line on stderr
// naming it (and nothing else there), a load-failed event and the menu again; a broken menu file ends the run
// with status 1. Nothing stays alive in the engine either way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<char>;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names are stored as a u32 length and their bytes: the first such record of `name` gets its first
// letter replaced, which keeps every length and offset of the file intact.
bool renameFirst(Bytes& bytes, const std::string& name) {
    std::string record(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        record[i] = static_cast<char>((name.size() >> (8 * i)) & 0xFF);
    }
    record += name;
    const auto found = std::search(bytes.begin(), bytes.end(), record.begin(), record.end());
    if (found == bytes.end()) {
        return false;
    }
    *(found + 4) = name.front() == 'X' ? 'Y' : 'X';
    return true;
}

struct Break {
    std::string name;
    // Returns false when the break cannot be applied (the test then fails: the table is stale).
    bool (*apply)(const fs::path& file, const std::string& detail);
    std::string detail;
};

bool removeFile(const fs::path& file, const std::string&) {
    return fs::remove(file);
}

bool emptyFile(const fs::path& file, const std::string&) {
    writeBytes(file, {});
    return true;
}

// detail: the length kept, or "half", or "all-but-one".
bool truncateFile(const fs::path& file, const std::string& detail) {
    Bytes bytes = readBytes(file);
    size_t keep = 0;
    if (detail == "half") {
        keep = bytes.size() / 2;
    } else if (detail == "all-but-one") {
        keep = bytes.size() - 1;
    } else {
        keep = std::stoul(detail);
    }
    if (keep >= bytes.size()) {
        return false;
    }
    bytes.resize(keep);
    writeBytes(file, bytes);
    return true;
}

// A sparse file of `detail` bytes: huge on paper, nothing on disk.
bool growFile(const fs::path& file, const std::string& detail) {
    std::error_code ec;
    fs::resize_file(file, std::stoull(detail), ec);
    return !ec;
}

bool flipByte(const fs::path& file, const std::string& detail) {
    Bytes bytes = readBytes(file);
    const size_t at = std::stoul(detail);
    if (at >= bytes.size()) {
        return false;
    }
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    writeBytes(file, bytes);
    return true;
}

bool renameName(const fs::path& file, const std::string& detail) {
    Bytes bytes = readBytes(file);
    if (!renameFirst(bytes, detail)) {
        return false;
    }
    writeBytes(file, bytes);
    return true;
}

struct Case {
    std::string asset; // "intro.orvo", ...
    Break breakage;
    std::string expected; // what the stderr line says after "assets/<asset>: "
};

// The name each asset cannot do without (an artboard, or an input the load checks). The bullets file
// has none: its pickups come from its first artboard whatever its name.
struct Required {
    const char* asset;
    const char* name;
    const char* expected;
};
constexpr Required requiredNames[] = {
    {"intro.orvo", "Screen", "no artboard \"Screen\""},
    {"intro.orvo", "Pressed", "no trigger input \"Pressed\" in \"button\""},
    {"wendo_v3.orvo", "Character", "no artboard \"Character\""},
    {"hp_bar.orvo", "health_bar", "no artboard \"health_bar\""},
    {"wendo_joystick.orvo", "joystick", "no artboard \"joystick\""},
    {"end.orvo", "Fence", "no artboard \"Fence\""},
    {"zombies_separate.orvo", "Pose", "no number input \"Pose\" in \"Male Zombie 1\""},
    {"wendo_background.orvo", "Road_1", "no artboard \"Road_1\""},
};

std::vector<Case> allCases() {
    const char* assets[] = {"intro.orvo", "wendo_v3.orvo",         "hp_bar.orvo",  "wendo_joystick.orvo",
                            "end.orvo",   "zombies_separate.orvo", "bullets.orvo", "wendo_background.orvo"};
    const std::vector<std::pair<Break, std::string>> breaks = {
        {{"missing", removeFile, ""}, "cannot be read ("},
        {{"empty", emptyFile, ""}, "is empty"},
        {{"cut-in-header", truncateFile, "6"}, "is cut short inside its header"},
        {{"cut-in-first-chunk", truncateFile, "20"}, "is damaged (cut short or corrupt)"},
        {{"cut-in-half", truncateFile, "half"}, "is damaged (cut short or corrupt)"},
        {{"cut-before-end", truncateFile, "all-but-one"}, "is damaged (cut short or corrupt)"},
        {{"magic-flipped", flipByte, "1"}, "is not an .orvo file"},
        {{"version-flipped", flipByte, "4"}, "has format version 33; this game reads version 1"},
        {{"grown-to-40-GB", growFile, "40000000000"}, "cannot be read (asset is larger than 256 MiB"},
    };
    std::vector<Case> cases;
    for (const char* asset : assets) {
        for (const auto& [breakage, expected] : breaks) {
            cases.push_back(Case{asset, breakage, expected});
        }
    }
    for (const Required& required : requiredNames) {
        cases.push_back(Case{required.asset,
                             Break{std::string("renamed-") + required.name, renameName, required.name},
                             required.expected});
    }
    return cases;
}

struct GameRun {
    int status = -1;
    std::vector<std::string> events; // the kinds and values, without the time
    std::string live;
    std::vector<std::string> errors;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

GameRun runGame(const fs::path& base) {
    const fs::path script = base / "press.txt";
    std::ofstream(script) << "1.5 down 80 45\n1.6 up\n";
    // Under LeakSanitizer the known system-library suppressions would otherwise add their summary to
    // stderr, which must hold the game's one line only.
    const std::string command = "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" " +
                                std::string(WENDO_HEADLESS) + " --assets " + base.string() +
                                " --size 160x90 --seed 3 --seconds 4.5 --events --live --script " +
                                script.string() + " >" + (base / "out.txt").string() + " 2>" +
                                (base / "err.txt").string();
    GameRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : lines(readText(base / "out.txt"))) {
        if (line.rfind("live ", 0) == 0) {
            run.live = line;
        } else if (const size_t space = line.find(' '); space != std::string::npos) {
            run.events.push_back(line.substr(space + 1));
        }
    }
    run.errors = lines(readText(base / "err.txt"));
    return run;
}

constexpr const char* nothingLive =
    "live files=0 artboards=0 machines=0 animations=0 components=0 inputs=0 paths=0 paints=0";

class BrokenAsset : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenAsset, IsNamedOnOneLineAndLeavesNothingBehind) {
    const Case& c = GetParam();
    const fs::path base = fs::temp_directory_path() / ("wendo-broken-" + std::to_string(::getpid()) + "-" +
                                                       c.asset + "-" + c.breakage.name);
    fs::remove_all(base);
    fs::create_directories(base / "assets");
    for (const auto& entry : fs::directory_iterator(WENDO_ASSET_DIR)) {
        if (entry.path().extension() == ".orvo") {
            fs::copy_file(entry.path(), base / "assets" / entry.path().filename());
        }
    }
    ASSERT_TRUE(c.breakage.apply(base / "assets" / c.asset, c.breakage.detail)) << "the table is out of date";

    const GameRun run = runGame(base);
    const std::string prefix = "assets/" + c.asset + ": ";
    ASSERT_EQ(run.errors.size(), 1u) << ::testing::PrintToString(run.errors);
    EXPECT_EQ(run.errors.front().rfind(prefix, 0), 0u) << run.errors.front();
    EXPECT_NE(run.errors.front().find(c.expected), std::string::npos) << run.errors.front();
    EXPECT_EQ(run.live, nothingLive);

    if (c.asset == "intro.orvo") {
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(std::find(run.events.begin(), run.events.end(), "menu") == run.events.end());
    } else {
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> expected = {
            "menu", "load", "load-failed asset=assets/" + c.asset + " reason=", "menu"};
        ASSERT_EQ(run.events.size(), expected.size()) << ::testing::PrintToString(run.events);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(run.events[i].rfind(expected[i], 0), 0u) << run.events[i];
        }
    }
    fs::remove_all(base);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name =
        info.param.asset.substr(0, info.param.asset.find('.')) + "_" + info.param.breakage.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryAsset, BrokenAsset, ::testing::ValuesIn(allCases()), caseName);

} // namespace
