// End to end: the real game on the headless backend through the wendo-headless executable. At the
// first frame the picture is black, after the fade-in the title screen shows, a scripted press starts the
// fade-out and 1.25 s later the frame is black again.

#include <elf.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB

    uint32_t at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::optional<Image> readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(static_cast<size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return out;
}

// Share of sampled pixels that are opaque and (nearly) black, and how many distinct colours the samples
// hold. The first frame is drawn 1/60 s in, when the fade-in has just begun, so "black" allows a
// little light.
struct Summary {
    double black = 0;
    size_t colours = 0;
    double brightness = 0; // mean of r + g + b over the samples
};

bool isBlack(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (pixel >> 24) == 0xFF && r <= 8 && g <= 8 && b <= 8;
}

Summary summarise(const Image& image) {
    size_t black = 0;
    size_t samples = 0;
    double brightness = 0;
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += 8) {
        for (uint32_t x = 0; x < image.width; x += 8) {
            const uint32_t pixel = image.at(x, y);
            black += isBlack(pixel) ? 1 : 0;
            colours.insert(pixel);
            brightness += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            ++samples;
        }
    }
    return Summary{static_cast<double>(black) / static_cast<double>(samples), colours.size(),
                   brightness / static_cast<double>(samples)};
}

TEST(HeadlessRun, TheMenuFadesInAndAPressFadesItOut) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendo-headless-run-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "press.txt") << "# press the start button, then let go\n"
                                        "2.0 down 320 315\n"
                                        "2.1 up\n";
    const std::string command =
        std::string(WENDO_HEADLESS) + " --size 640x360 --seconds 3.5" + " --script " +
        (dir / "press.txt").string() + " --shot 0.0167:" + (dir / "start.png").string() +
        " --shot 1.8:" + (dir / "menu.png").string() + " --shot 2.6:" + (dir / "fading.png").string() +
        " --shot 3.25:" + (dir / "end.png").string() + " --shot 0:" + (dir / "first.png").string() +
        " --live";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto start = readPng(dir / "start.png");
    const auto menu = readPng(dir / "menu.png");
    const auto fading = readPng(dir / "fading.png");
    const auto end = readPng(dir / "end.png");
    const auto first = readPng(dir / "first.png"); // a shot before the first drawn frame writes that frame
    ASSERT_TRUE(start && menu && fading && end && first);
    EXPECT_EQ(first->pixels, start->pixels);
    EXPECT_EQ(menu->width, 640u);
    EXPECT_EQ(menu->height, 360u);

    EXPECT_GT(summarise(*start).black, 0.99);
    const Summary shown = summarise(*menu);
    EXPECT_LT(shown.black, 0.2);
    EXPECT_GT(shown.colours, 30u) << "the title screen should show artwork, not a flat colour";
    const Summary half = summarise(*fading);
    EXPECT_LT(half.black, 0.5) << "mid-fade the picture is darkened, not black";
    EXPECT_LT(half.brightness, 0.8 * shown.brightness) << "the press should have started the fade-out";
    EXPECT_GT(summarise(*end).black, 0.99);
    std::filesystem::remove_all(dir);
}

struct Event {
    double seconds = 0;
    std::string kind;
    std::string rest;
};

struct EventRun {
    std::vector<Event> events;
    std::string live;
};

// Runs wendo-headless with --events and --live and splits what it printed.
EventRun runEvents(const std::string& arguments) {
    const std::string command = std::string(WENDO_HEADLESS) + " --events --live " + arguments;
    EventRun run;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        return run;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (text.rfind("live ", 0) == 0) {
            run.live = text;
            continue;
        }
        Event event;
        const size_t space = text.find(' ');
        event.seconds = std::stod(text.substr(0, space));
        const size_t kindEnd = text.find(' ', space + 1);
        event.kind =
            text.substr(space + 1, kindEnd == std::string::npos ? std::string::npos : kindEnd - space - 1);
        event.rest = kindEnd == std::string::npos ? "" : text.substr(kindEnd + 1);
        run.events.push_back(event);
    }
    EXPECT_EQ(pclose(out), 0) << command;
    return run;
}

const Event* firstOf(const EventRun& run, const std::string& kind) {
    for (const Event& event : run.events) {
        if (event.kind == kind) {
            return &event;
        }
    }
    return nullptr;
}

constexpr const char* noLive =
    "live files=0 artboards=0 machines=0 animations=0 components=0 inputs=0 paths=0 paints=0";

// A fixed seed and script: start a level, walk down the road, take a weapon, fire, kill, die and return
// to the menu; then the same run with a press 1.5 s after the death, which ends the level at once.
TEST(HeadlessRun, ALevelIsPlayedToTheHerosDeathAndBackToTheMenu) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendo-headless-level-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string walk = "2.0 down 160 150\n2.1 up\n5.0 down 160 40\n5.1 move 160 180\n";
    std::ofstream(dir / "walk.txt") << walk;
    const std::string common = " --seed 1 --size 320x180 --script ";
    const EventRun played = runEvents(common + (dir / "walk.txt").string() + " --seconds 28");
    EXPECT_EQ(played.live, noLive);
    std::vector<std::string> order;
    for (const Event& event : played.events) {
        const bool fight = event.kind == "kill" || event.kind == "piece" || event.kind == "head" ||
                           event.kind == "contact" || event.kind == "pickup" || event.kind == "shot" ||
                           event.kind == "word" || event.kind == "impact" || event.kind == "chase";
        if (!fight) {
            order.push_back(event.kind);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"menu", "press", "fade", "load", "level", "start", "death",
                                               "over", "fade", "disposed", "menu"}));
    const Event* level = firstOf(played, "level");
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->rest.find("roads=10 shadows=10 "), std::string::npos) << level->rest;
    EXPECT_NE(level->rest.find(" load_ms="), std::string::npos);
    const Event* pickup = firstOf(played, "pickup");
    const Event* kill = firstOf(played, "kill");
    const Event* death = firstOf(played, "death");
    const Event* over = firstOf(played, "over");
    ASSERT_TRUE(pickup && kill && death && over);
    EXPECT_LT(pickup->seconds, kill->seconds);
    EXPECT_NE(kill->rest.find("kills=1 weapon="), std::string::npos) << kill->rest;
    EXPECT_NE(kill->rest.find(" x1\""), std::string::npos) << kill->rest;
    // Without input the level ends once the hero has been dead for more than 10 s.
    EXPECT_GT(over->seconds - death->seconds, 10.0);
    EXPECT_LT(over->seconds - death->seconds, 10.05);

    // The same seed and script replay the same run; a press 1.5 s after the death ends the level.
    char press[96];
    std::snprintf(press, sizeof press, "%.3f up\n%.3f down 100 100\n", death->seconds + 1.4,
                  death->seconds + 1.5);
    std::ofstream(dir / "exit.txt") << walk << press;
    const EventRun replayed = runEvents(common + (dir / "exit.txt").string() + " --seconds " +
                                        std::to_string(death->seconds + 2.0));
    EXPECT_EQ(replayed.live, noLive);
    const Event* again = firstOf(replayed, "death");
    const Event* exited = firstOf(replayed, "over");
    ASSERT_TRUE(again && exited);
    EXPECT_EQ(again->seconds, death->seconds);
    EXPECT_NEAR(exited->seconds, death->seconds + 1.5, 0.05);
    std::filesystem::remove_all(dir);
}

// The run's sound as a WAV file: 48 kHz 16-bit stereo, one frame's 800 samples per frame, silent in
// the first frame, never at full scale, and the same bytes every time; --mute writes silence.
TEST(HeadlessRun, TheSoundOfASeededRunIsWrittenTheSameEveryTime) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendo-headless-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "walk.txt") << "2.0 down 160 150\n2.1 up\n5.0 down 160 40\n5.1 move 160 180\n";
    const std::string exe = std::string(WENDO_HEADLESS) + " --seed 1 --size 320x180 --seconds 9 --script " +
                            (dir / "walk.txt").string() + " --audio ";
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"a.wav", "b.wav"}) {
        ASSERT_EQ(std::system((exe + (dir / name).string()).c_str()), 0);
    }
    const std::vector<char> a = read(dir / "a.wav");
    EXPECT_EQ(a, read(dir / "b.wav"));
    const size_t frames = 9 * 60 + 1;
    ASSERT_EQ(a.size(), 44 + frames * 800 * 2 * 2);
    EXPECT_EQ(std::string(a.data(), 4), "RIFF");
    std::vector<int16_t> samples((a.size() - 44) / 2);
    std::memcpy(samples.data(), a.data() + 44, samples.size() * 2);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 800 * 2, [](int16_t s) { return s == 0; }));
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(int{s}));
    }
    EXPECT_LE(peak, 29197); // the mixer's ceiling, -1 dBFS
    EXPECT_GT(peak, 8000);  // the fight is heard

    ASSERT_EQ(std::system((exe + (dir / "muted.wav").string() + " --mute").c_str()), 0);
    const std::vector<char> muted = read(dir / "muted.wav");
    ASSERT_EQ(muted.size(), a.size());
    EXPECT_TRUE(std::all_of(muted.begin() + 44, muted.end(), [](char c) { return c == 0; }));
    std::filesystem::remove_all(dir);
}

TEST(HeadlessRun, BadArgumentsAndScriptsExitWithStatusTwo) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendo-headless-args-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bad.txt") << "0.5 down 10 10\n1.0 jump 3 4\n";
    const std::string exe = WENDO_HEADLESS;
    struct Case {
        std::string arguments;
        std::string error; // the first line on stderr, when it matters here
    };
    const std::string pixels = " device pixels; each side must be from 1 to 16384 and the whole at most "
                               "67108864 pixels";
    const Case cases[] = {
        {" --frames 3 --seconds 1", ""},
        {" --frames", ""},
        {" --size 0x100 --frames 1", ""},
        {" --fps fast --frames 1", ""},
        {" --bogus --frames 1", ""},
        {" --frames 10 --shot 1:late.png", ""},
        {" --frames 10 --stats-from soon", ""},
        {" --frames 1 --script " + (dir / "bad.txt").string(), ""},
        {" --frames 1 --volume 101", ""},
        {" --frames 1 --volume loud", ""},
        {" --frames 1 --size 100x100 --ratio 0.004",
         "wendo-headless: --size with --ratio gives 0x0" + pixels},
        {" --frames 1 --size 4000x100 --ratio 8",
         "wendo-headless: --size with --ratio gives 32000x800" + pixels},
        {" --frames 1 --size 8192x8192 --ratio 2",
         "wendo-headless: --size with --ratio gives 16384x16384" + pixels},
        {" --frames 10 --shot 1e300:f.png",
         "wendo-headless: --shot takes SECONDS:FILE.png with SECONDS from 0 to 86400, not '1e300:f.png'"},
        {" --frames 1 --script " + dir.string(),
         "wendo-headless: cannot read script " + dir.string() + ": it is a folder"},
        {" --frames 1 --script /dev/zero",
         "wendo-headless: cannot read script /dev/zero: it is larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        const std::string command = exe + c.arguments + " 2>" + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 2) << command;
        if (!c.error.empty()) {
            std::ifstream err(dir / "err.txt");
            std::string line;
            std::getline(err, line);
            EXPECT_EQ(line, c.error) << command;
        }
    }
    std::filesystem::remove_all(dir);
}

// A shot that cannot be finished (here: the file size limit stops it) leaves a shot already at its
// path as it was, and no temporary beside it.
TEST(HeadlessRun, AFailedShotKeepsTheFileThatWasThere) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendo-headless-shot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path shot = dir / "shot.png";
    std::ofstream(shot) << "an earlier shot";
    // Ignored, SIGXFSZ turns a write past the limit (512 or 1024 bytes) into an error; stderr goes
    // to a pipe, which the limit does not touch.
    const std::string command = "sh -c 'trap \"\" XFSZ; ulimit -f 1; exec " + std::string(WENDO_HEADLESS) +
                                " --size 160x90 --seed 1 --frames 121 --shot 2:" + shot.string() +
                                "' 2>&1 >/dev/null | head -n 1 >" + (dir / "err.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    std::ifstream err(dir / "err.txt");
    std::string line;
    std::getline(err, line);
    EXPECT_EQ(
        line.rfind("wendo-headless: screenshot failed: frame 120: cannot write " + shot.string() + ": ", 0),
        0u)
        << line;
    std::ifstream kept(shot);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "an earlier shot");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "shot.png"}));
    std::filesystem::remove_all(dir);
}

// The dynamic loader named in an ELF executable (empty when there is none).
std::string interpreterOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return {};
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof program));
        if (!in.read(reinterpret_cast<char*>(&program), sizeof program)) {
            return {};
        }
        if (program.p_type == PT_INTERP && program.p_filesz > 1) {
            std::string name(program.p_filesz - 1, '\0');
            in.seekg(static_cast<std::streamoff>(program.p_offset));
            in.read(name.data(), static_cast<std::streamsize>(name.size()));
            return name;
        }
    }
    return {};
}

// Started through the dynamic loader by hand, the program is still itself: the allocator set-up does
// not start the process again as whatever /proc/self/exe names (the loader, here).
TEST(HeadlessRun, RunsThroughAHandStartedDynamicLoader) {
    const std::string loader = interpreterOf(WENDO_HEADLESS);
    if (loader.empty()) {
        GTEST_SKIP() << "no dynamic loader named in " << WENDO_HEADLESS;
    }
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("wendo-headless-ldso-" + std::to_string(::getpid()));
    const int status =
        std::system((loader + " " + WENDO_HEADLESS + " --help >" + out.string() + " 2>&1").c_str());
    std::ifstream in(out);
    std::string first;
    std::getline(in, first);
    std::filesystem::remove(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(
        first,
        "Runs Wendo without a window: the real game on the headless backend, with a virtual clock that");
}

// The events of a run without the ones a pause adds, as "SECONDS KIND REST" with every time from
// `from` on moved by `shift` seconds, so that a run with a pause compares with one without.
std::vector<std::string> eventLines(const EventRun& run, double from = 0.0, double shift = 0.0) {
    std::vector<std::string> lines;
    for (const Event& event : run.events) {
        if (event.kind == "pause" || event.kind == "resume") {
            continue;
        }
        // The load's wall time is the machine's, not the game's.
        const std::string rest = event.rest.substr(0, event.rest.find(" load_ms="));
        const double seconds = event.seconds >= from - 1e-6 ? event.seconds + shift : event.seconds;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.3f", seconds);
        lines.push_back(std::string(stamp) + " " + event.kind + " " + rest);
    }
    return lines;
}

std::vector<std::string> kinds(const EventRun& run) {
    std::vector<std::string> out;
    for (const Event& event : run.events) {
        out.push_back(event.kind + (event.kind == "pause" ? " " + event.rest : ""));
    }
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct ScriptDir {
    std::filesystem::path dir;
    explicit ScriptDir(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~ScriptDir() { std::filesystem::remove_all(dir); }
    std::string write(const std::string& file, const std::string& text) const {
        std::ofstream(dir / file) << text;
        return (dir / file).string();
    }
};

// Keyboard alone: Enter starts, Shift walks and fires (the first crate on the road arms him), Esc
// pauses and resumes, P pauses, the arrows and Enter pick "Resume", until the hero dies.
TEST(DevicePlay, AKeyboardOnlyRunPicksUpKillsPausesAndDies) {
    const ScriptDir scripts("wendo-keyboard");
    const std::string script =
        scripts.write("keys.txt", "1.5 key down enter\n1.6 key up enter\n"
                                  "5.0 key down shift\n8.0 key down left\n8.6 key up left\n"
                                  "9.0 key down escape\n9.1 key up escape\n"
                                  "10.0 key down escape\n10.1 key up escape\n"
                                  "11.0 key down p\n11.1 key up p\n"
                                  "11.5 key down down\n11.6 key up down\n"
                                  "11.7 key down up\n11.8 key up up\n"
                                  "12.0 key down enter\n12.1 key up enter\n");
    const EventRun run = runEvents("--seed 7 --size 320x180 --seconds 26 --script " + script);
    EXPECT_EQ(run.live, noLive);
    const std::vector<std::string> seen = kinds(run);
    for (const char* kind : {"start", "pickup", "kill", "pause reason=player", "resume", "death", "over"}) {
        EXPECT_TRUE(has(seen, kind)) << kind;
    }
    const Event* pickup = firstOf(run, "pickup");
    const Event* kill = firstOf(run, "kill");
    const Event* pause = firstOf(run, "pause");
    ASSERT_TRUE(pickup && kill && pause);
    EXPECT_LT(pickup->seconds, kill->seconds);
    EXPECT_NEAR(pause->seconds, 9.0, 1e-9);
    // Nothing happens in the level between a pause and its resume.
    bool paused = false;
    for (const Event& event : run.events) {
        if (event.kind == "pause" || event.kind == "resume") {
            paused = event.kind == "pause";
        } else {
            EXPECT_FALSE(paused) << event.seconds << " " << event.kind << " while paused";
        }
    }
}

// A controller alone: A starts, a full push of the left stick walks and fires, Start pauses and B
// resumes, the window losing the focus pauses and A on "Resume" resumes, until the hero dies.
TEST(DevicePlay, AControllerOnlyRunPicksUpKillsPausesAndDies) {
    const ScriptDir scripts("wendo-pad");
    const std::string script =
        scripts.write("pad.txt", "0.5 pad connected\n"
                                 "1.5 pad button a down\n1.6 pad button a up\n"
                                 "5.0 pad axis lefty 1\n8.0 pad axis leftx -0.4\n8.6 pad axis leftx 0\n"
                                 "9.0 pad button start down\n9.1 pad button start up\n"
                                 "10.0 pad button b down\n10.1 pad button b up\n"
                                 "11.0 focus lost\n11.5 focus gained\n"
                                 "12.0 pad button a down\n12.1 pad button a up\n");
    const EventRun run = runEvents("--seed 7 --size 320x180 --seconds 30 --script " + script);
    EXPECT_EQ(run.live, noLive);
    const std::vector<std::string> seen = kinds(run);
    for (const char* kind : {"start", "pickup", "kill", "pause reason=player", "pause reason=focus", "resume",
                             "death", "over"}) {
        EXPECT_TRUE(has(seen, kind)) << kind;
    }
    const Event* focus = nullptr;
    for (const Event& event : run.events) {
        if (event.kind == "pause" && event.rest == "reason=focus") {
            focus = &event;
        }
    }
    ASSERT_NE(focus, nullptr);
    EXPECT_NEAR(focus->seconds, 11.0, 1e-9);
}

// A pause holds the game exactly: the same run paused for two seconds (Esc, with Shift held through
// it) shows the same events two seconds later and, two seconds later, the same picture. (Focus loss
// would release the held keys, as the window stops hearing of them.)
TEST(DevicePlay, PauseAndResumeLeaveTheRunAsItWouldHaveBeen) {
    const ScriptDir scripts("wendo-pause");
    const std::string before = "1.5 key down enter\n1.6 key up enter\n5.0 key down shift\n";
    const std::string plain = scripts.write("plain.txt", before + "8.0 key down right\n8.5 key up right\n");
    const std::string paused = scripts.write(
        "paused.txt", before +
                          "7.0 key down escape\n7.1 key up escape\n9.0 key down escape\n9.1 key up escape\n"
                          "10.0 key down right\n10.5 key up right\n");
    const std::string plainShot = (scripts.dir / "plain.png").string();
    const std::string pausedShot = (scripts.dir / "paused.png").string();
    const EventRun a =
        runEvents("--seed 3 --size 320x180 --seconds 12 --shot 11:" + plainShot + " --script " + plain);
    const EventRun b =
        runEvents("--seed 3 --size 320x180 --seconds 14 --shot 13:" + pausedShot + " --script " + paused);
    std::vector<std::string> expected = eventLines(a, 7.0, 2.0);
    std::vector<std::string> got = eventLines(b);
    // The shorter run ends two seconds earlier: compare what both reached.
    std::erase_if(expected, [](const std::string& line) { return std::stod(line) > 13.0; });
    std::erase_if(got, [](const std::string& line) { return std::stod(line) > 13.0; });
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(has(kinds(b), "pause reason=player"));
    EXPECT_GT(
        std::count_if(a.events.begin(), a.events.end(), [](const Event& e) { return e.kind == "kill"; }), 0);
    const std::optional<Image> left = readPng(plainShot);
    const std::optional<Image> right = readPng(pausedShot);
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->pixels == right->pixels) << "the frame after the pause differs";
}

// The pause screen's buttons take clicks (a click beside them does nothing), "Quit to menu" leaves the
// level; on the menu Esc asks before quitting, another key plays on, and Esc twice ends the run.
TEST(DevicePlay, PauseButtonsTakeClicksAndTheMenuAsksBeforeQuitting) {
    const ScriptDir scripts("wendo-clicks");
    // At 1280 x 720 the pause art fills the view: Resume is centred at (640, 220), Quit to menu at
    // (640, 316).
    const std::string script = scripts.write("clicks.txt",
                                             "1.5 down 640 600\n1.6 up\n"
                                             "5.0 key down p\n5.1 key up p\n"
                                             "5.5 down 100 100\n5.6 up\n" // beside the buttons
                                             "6.0 down 640 220\n6.1 up\n" // Resume
                                             "7.0 key down escape\n7.1 key up escape\n"
                                             "7.5 down 640 316\n7.6 up\n" // Quit to menu
                                             "12.0 key down escape\n12.1 key up escape\n"
                                             "12.5 key down left\n12.6 key up left\n" // plays on
                                             "13.0 key down escape\n13.1 key up escape\n"
                                             "13.5 key down escape\n13.6 key up escape\n");
    const EventRun run = runEvents("--seed 5 --seconds 30 --script " + script);
    EXPECT_EQ(run.live, noLive);
    std::vector<std::string> order;
    const std::set<std::string> flow = {"menu", "load",     "start",       "pause", "resume",
                                        "over", "disposed", "quit-prompt", "quit"};
    for (const Event& event : run.events) {
        if (flow.count(event.kind) != 0) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.3f ", event.seconds);
            order.push_back(stamp + event.kind);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1.267 menu", "2.767 load", "4.033 start", "5.000 pause",
                                               "6.000 resume", "7.000 pause", "7.500 resume", "7.500 over",
                                               "8.767 disposed", "10.033 menu", "12.000 quit-prompt",
                                               "13.000 quit-prompt", "13.500 quit"}));
}

// A level that finishes loading while the window is away starts paused, and its fade-in waits too.
TEST(DevicePlay, ALevelThatArrivesWhileTheWindowIsAwayWaitsForThePlayer) {
    const ScriptDir scripts("wendo-away");
    const std::string script = scripts.write(
        "away.txt",
        "1.5 key down enter\n1.6 key up enter\n2.0 focus lost\n3.5 focus gained\n4.0 key down p\n");
    const EventRun run = runEvents("--seed 1 --size 320x180 --seconds 6 --script " + script);
    const Event* level = firstOf(run, "level");
    const Event* pause = firstOf(run, "pause");
    const Event* resume = firstOf(run, "resume");
    const Event* start = firstOf(run, "start");
    ASSERT_TRUE(level && pause && resume && start);
    EXPECT_EQ(pause->seconds, level->seconds);
    EXPECT_EQ(pause->rest, "reason=focus");
    EXPECT_NEAR(resume->seconds, 4.0, 1e-9);
    EXPECT_NEAR(start->seconds, 4.0 + 1.25, 0.02); // the whole fade-in after the resume
}

// Shift pressed during the level's fade-in walks the hero from the first started frame: he reaches
// the first crate soon after the start, with no further key.
TEST(DevicePlay, AKeyHeldThroughTheFadeInSteersFromTheStart) {
    const ScriptDir scripts("wendo-held");
    const std::string script =
        scripts.write("held.txt", "1.5 key down enter\n1.6 key up enter\n3.0 key down shift\n");
    const EventRun run = runEvents("--seed 7 --size 320x180 --seconds 6 --script " + script);
    const Event* start = firstOf(run, "start");
    const Event* pickup = firstOf(run, "pickup");
    ASSERT_TRUE(start && pickup);
    EXPECT_LT(pickup->seconds - start->seconds, 1.0);
}

// The loudest sample of a 16-bit WAV file between two times, or -1 when the file cannot be read.
int peakBetween(const std::filesystem::path& wav, double from, double to) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at, size_t size) {
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k) {
            value |= uint32_t(uint8_t(bytes[at + k])) << (8 * k);
        }
        return value;
    };
    if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF") {
        return -1;
    }
    uint32_t channels = 0;
    uint32_t rate = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.data() + at, 4);
        const uint32_t size = word(at + 4, 4);
        if (id == "fmt ") {
            channels = word(at + 10, 2);
            rate = word(at + 12, 4);
        } else if (id == "data" && channels > 0 && rate > 0) {
            int peak = 0;
            const size_t first = at + 8 + size_t(from * rate) * channels * 2;
            const size_t last = std::min<size_t>(at + 8 + size, at + 8 + size_t(to * rate) * channels * 2);
            for (size_t k = first; k + 1 < last; k += 2) {
                peak = std::max(peak, std::abs(int(int16_t(word(k, 2)))));
            }
            return peak;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

// The pause holds the sound with the game: the mix falls silent while paused and plays on after.
TEST(DevicePlay, ThePauseHoldsTheSound) {
    const ScriptDir scripts("wendo-quiet");
    const std::string script =
        scripts.write("quiet.txt", "1.5 key down enter\n1.6 key up enter\n5.0 key down shift\n"
                                   "7.0 key down escape\n9.0 key down escape\n");
    const std::filesystem::path wav = scripts.dir / "run.wav";
    const EventRun run =
        runEvents("--seed 7 --size 320x180 --seconds 10 --audio " + wav.string() + " --script " + script);
    ASSERT_NE(firstOf(run, "pause"), nullptr);
    EXPECT_GT(peakBetween(wav, 6.0, 7.0), 1000);   // the fight before
    EXPECT_EQ(peakBetween(wav, 7.05, 8.95), 0);    // silence while paused (after the 5 ms ramp)
    EXPECT_GT(peakBetween(wav, 9.05, 10.0), 1000); // and on again after
}

} // namespace
