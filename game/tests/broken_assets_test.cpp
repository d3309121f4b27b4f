// End to end: every packed asset broken in every way a download, a disk or a modder can break it. The
// packed files are copied into a scratch folder per case, one file is broken, and wendo-headless runs
// the game from there with a press on the title screen. A broken level file gives one line on stderr
// naming it (and nothing else there), a load-failed event and the menu again; a broken menu file ends the run
// with status 1. Nothing stays alive in the engine either way. A level file that only lacks pieces the
// game does without loads and plays.

#include "param_name.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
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

// CTest's test names end in the parameter as GoogleTest prints it: without this, its bytes (with heap
// addresses in them), so the names would change from run to run.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.asset << ": " << c.breakage.name;
}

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
        {{"grown-to-40-GB", growFile, "40000000000"}, "it is larger than 256 MiB"},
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

// How a run plays: by default a press on the title screen, and the level's first seconds.
struct Play {
    std::string script = "1.5 down 80 45\n1.6 up\n";
    std::string size = "160x90";
    std::string seconds = "4.5";
    std::string seed = "3";
    std::string extra; // more options, each with a space before it
};

GameRun runGame(const fs::path& base, const Play& play = {}) {
    const fs::path script = base / "press.txt";
    std::ofstream(script) << play.script;
    // Under LeakSanitizer the known system-library suppressions would otherwise add their summary to
    // stderr, which must hold the game's one line only.
    const std::string command = "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" " +
                                std::string(WENDO_HEADLESS) + " --assets " + base.string() + " --size " +
                                play.size + " --seed " + play.seed + " --seconds " + play.seconds +
                                " --events --live --script " + script.string() + play.extra + " >" +
                                (base / "out.txt").string() + " 2>" + (base / "err.txt").string();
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

// A scratch folder of its own for a case, holding a copy of every packed asset.
fs::path copyOfTheAssets(const std::string& caseName) {
    const fs::path base =
        fs::temp_directory_path() / ("wendo-broken-" + std::to_string(::getpid()) + "-" + caseName);
    fs::remove_all(base);
    fs::create_directories(base / "assets");
    for (const auto& entry : fs::directory_iterator(WENDO_ASSET_DIR)) {
        if (entry.path().extension() == ".orvo") {
            fs::copy_file(entry.path(), base / "assets" / entry.path().filename());
        }
    }
    return base;
}

TEST_P(BrokenAsset, IsNamedOnOneLineAndLeavesNothingBehind) {
    const Case& c = GetParam();
    const fs::path base = copyOfTheAssets(c.asset + "-" + c.breakage.name);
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
            "menu", "press", "fade", "load", "load-failed asset=assets/" + c.asset + " reason=", "menu"};
        ASSERT_EQ(run.events.size(), expected.size()) << ::testing::PrintToString(run.events);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(run.events[i].rfind(expected[i], 0), 0u) << run.events[i];
        }
    }
    fs::remove_all(base);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const std::string& asset = info.param.asset;
    return wendo::testing::paramName(asset.substr(0, asset.find('.')) + "_" + info.param.breakage.name, 96);
}

INSTANTIATE_TEST_SUITE_P(EveryAsset, BrokenAsset, ::testing::ValuesIn(allCases()), caseName);

// Pieces the game does without: a level whose files lack them loads and plays, with nothing on stderr
// and nothing left in the engine. The hero walks down the road into the crowd, firing, and dies; with
// every piece present (the first case) the same run pops heads and knocks limbs off.
struct OptionalCase {
    std::string name;
    std::string asset;
    std::vector<std::string> artboards; // renamed away
    std::vector<std::string> events;    // kinds the run has
    std::vector<std::string> absent;    // kinds it has not
    std::string level;                  // part of the level event
};

void PrintTo(const OptionalCase& c, std::ostream* os) {
    *os << "without " << c.name;
}

std::vector<OptionalCase> optionalCases() {
    std::vector<std::string> zombies;
    for (const char* kind : {"Male Zombie ", "Female Zombie "}) {
        for (int n = 1; n <= 8; ++n) {
            zombies.push_back(kind + std::to_string(n));
        }
    }
    return {
        {"everything", "zombies_separate.orvo", {}, {"kill", "head", "piece", "death"}, {}, ""},
        {"Death", "wendo_v3.orvo", {"Death"}, {"kill", "death"}, {}, ""},
        {"Head", "zombies_separate.orvo", {"Head"}, {"kill", "piece", "death"}, {"head"}, ""},
        {"limbs",
         "zombies_separate.orvo",
         {"Arm", "Leg", "Leg bone"},
         {"kill", "head", "death"},
         {"piece"},
         ""},
        // The hero walks down an empty road, over the pickups.
        {"zombies",
         "zombies_separate.orvo",
         zombies,
         {"pickup"},
         {"kill", "contact", "death"},
         " zombies=0 "},
    };
}

class OptionalPiece : public ::testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalPiece, IsSkippedAndTheLevelPlays) {
    const OptionalCase& c = GetParam();
    const fs::path base = copyOfTheAssets("without-" + c.name);
    Bytes bytes = readBytes(base / "assets" / c.asset);
    for (const std::string& artboard : c.artboards) {
        bool renamed = false;
        while (renameFirst(bytes, artboard)) {
            renamed = true;
        }
        ASSERT_TRUE(renamed) << artboard << ": the table is out of date";
    }
    writeBytes(base / "assets" / c.asset, bytes);

    Play play;
    play.script = "1.5 down 160 90\n1.6 up\n5 down 160 10\n5.1 move 160 170\n";
    play.size = "320x180";
    play.seconds = "20";
    play.seed = "5";
    const GameRun played = runGame(base, play);
    EXPECT_EQ(played.status, 0);
    EXPECT_TRUE(played.errors.empty()) << ::testing::PrintToString(played.errors);
    EXPECT_EQ(played.live, nothingLive);
    const auto has = [&played](const std::string& kind) {
        return std::any_of(played.events.begin(), played.events.end(), [&kind](const std::string& event) {
            return event.rfind(kind + " ", 0) == 0 || event == kind;
        });
    };
    const auto level = std::find_if(played.events.begin(), played.events.end(),
                                    [](const std::string& event) { return event.rfind("level ", 0) == 0; });
    ASSERT_NE(level, played.events.end());
    EXPECT_NE(level->find(c.level), std::string::npos) << *level;
    for (const std::string& kind : c.events) {
        EXPECT_TRUE(has(kind)) << kind;
    }
    for (const std::string& kind : c.absent) {
        EXPECT_FALSE(has(kind)) << kind;
    }
    fs::remove_all(base);
}

std::string optionalCaseName(const ::testing::TestParamInfo<OptionalCase>& param) {
    return "without_" + (param.param.name == "everything" ? std::string("nothing") : param.param.name);
}

INSTANTIATE_TEST_SUITE_P(LevelFiles, OptionalPiece, ::testing::ValuesIn(optionalCases()), optionalCaseName);

} // namespace
