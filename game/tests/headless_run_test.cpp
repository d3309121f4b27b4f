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

} // namespace
