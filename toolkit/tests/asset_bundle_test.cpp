/*
 * Runs AssetBundle against real files in a temporary folder, checking delivered bytes, error
 * texts, name rules, the search for the asset base and the order of completions. The fixture
 * builds a fresh folder for each test, and its load() helper takes a request along the full path:
 * load(), waitIdle() while the file is read, then runPending() to run the completion on the test's
 * thread. Tests that load declare the TaskQueue before the AssetBundle built on it, so the bundle
 * is destroyed first.
 */
#include "result_text.hpp"
#include "toolkit/asset_bundle.hpp"
#include "toolkit/task_queue.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

namespace toolkit {
namespace {

using wendo::testing::errorText;

namespace fs = std::filesystem;

class AssetBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run in parallel processes out of each
        // other's folders.
        root = fs::temp_directory_path() / ("wendo_assets_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a crashed run may have left a folder of the same name.
        fs::remove_all(root);
        fs::create_directories(root / "assets" / "sub");
        // Six bytes. The literal becomes a std::string through a C string, so a zero byte in it
        // would cut the content short.
        write("assets/intro.orvo", "ORVO\x01\x02");
        write("assets/sub/empty.bin", "");
    }
    void TearDown() override {
        std::error_code ec;
        // Only one test creates locked.orvo. The error_code takes the failure in the others, where
        // the throwing overload would fail the teardown.
        fs::permissions(root / "assets" / "locked.orvo", fs::perms::owner_all, ec);
        fs::remove_all(root);
    }
    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test loads it. The parent folder must already exist.
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // Loads and pumps the queue until the completion ran.
    AssetResult load(AssetBundle& bundle, TaskQueue& tasks, const std::string& name) {
        std::optional<AssetResult> result;
        std::thread::id thread;
        // The completion writes to locals by reference, which holds only because it is run below,
        // before this function returns.
        bundle.load(name, [&](AssetResult r) {
            result = std::move(r);
            thread = std::this_thread::get_id();
        });
        EXPECT_FALSE(result.has_value()) << "never inside load()";
        // Must come before runPending(), which runs only what is already queued: a read still
        // under way would leave the result empty.
        bundle.waitIdle();
        tasks.runPending();
        EXPECT_TRUE(result.has_value());
        EXPECT_EQ(thread, std::this_thread::get_id()) << "delivered on the UI thread";
        // EXPECT does not stop the test, so a missing result becomes an error value instead of an
        // access to an empty optional.
        return result.value_or(AssetResult(wendo::fail("no result")));
    }
    fs::path root;
};

TEST_F(AssetBundleTest, DeliversBytesByName) {
    TaskQueue tasks;
    AssetBundle bundle(tasks, root);
    const AssetResult a = load(bundle, tasks, "assets/intro.orvo");
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(*a, (std::vector<uint8_t>{'O', 'R', 'V', 'O', 1, 2}));
    // An empty file is a success with zero bytes, not an error.
    const AssetResult empty = load(bundle, tasks, "assets/sub/empty.bin");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST_F(AssetBundleTest, MissingOrUnreadableAssetsCompleteWithAnError) {
    TaskQueue tasks;
    AssetBundle bundle(tasks, root);
    EXPECT_EQ(errorText(load(bundle, tasks, "assets/missing.orvo")), "asset not found: assets/missing.orvo");
    // This path exists but is a folder, which has to read differently from a missing file.
    EXPECT_EQ(errorText(load(bundle, tasks, "assets/sub")), "asset is not a file: assets/sub");
    // Sparse: forty gigabytes on paper; refused by its size, no allocation tried.
    write("assets/huge.orvo", "");
    fs::resize_file(root / "assets" / "huge.orvo", 40'000'000'000ull);
    EXPECT_EQ(errorText(load(bundle, tasks, "assets/huge.orvo")),
              "cannot read asset assets/huge.orvo: it is larger than 256 MiB");
    write("assets/locked.orvo", "x");
    // Permissions go only after the write, which needs them to open the file.
    fs::permissions(root / "assets" / "locked.orvo", fs::perms::none);
    if (::geteuid() != 0) { // root reads anything
        EXPECT_EQ(errorText(load(bundle, tasks, "assets/locked.orvo")),
                  "cannot read asset assets/locked.orvo: Permission denied");
    }
}

// Refusals take the same route as results: the helper also checks here that the error is not
// delivered inside load(). Some rows fix which check wins: "../secret" lacks the "assets/" prefix
// too, yet must be reported as leaving the folder. The doubled slash and "/./" rows would resolve
// to the real intro.orvo, so they are refused for their spelling alone.
TEST_F(AssetBundleTest, RefusesNamesOutsideTheAssetsFolder) {
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"", "empty asset name: \"\""},
        {"/etc/passwd", "asset name is an absolute path: \"/etc/passwd\""},
        {"../secret", "asset name leaves the assets folder: \"../secret\""},
        {"assets/../secret", "asset name leaves the assets folder: \"assets/../secret\""},
        {"assets/sub/../../x", "asset name leaves the assets folder: \"assets/sub/../../x\""},
        {"assets", "asset name does not start with \"assets/\": \"assets\""},
        {"assets/", "malformed asset name: \"assets/\""},
        {"assets//intro.orvo", "malformed asset name: \"assets//intro.orvo\""},
        {"assets/./intro.orvo", "malformed asset name: \"assets/./intro.orvo\""},
        {"other/intro.orvo", "asset name does not start with \"assets/\": \"other/intro.orvo\""},
        {"intro.orvo", "asset name does not start with \"assets/\": \"intro.orvo\""},
    };
    TaskQueue tasks;
    AssetBundle bundle(tasks, root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText(load(bundle, tasks, c.name)), c.error);
    }
}

TEST_F(AssetBundleTest, FindsTheAssetsFolderInTheBuildTreeAndInAnInstallPrefix) {
    // Install layout: <prefix>/bin/wendo and <prefix>/share/wendo/assets.
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "wendo" / "assets");
    // Has to be checked before bin/assets is created below, since that folder takes precedence.
    EXPECT_EQ(AssetBundle::findAssetBase(root / "prefix" / "bin"), root / "prefix" / "share" / "wendo");
    // Build tree: the assets folder next to the executable wins.
    fs::create_directories(root / "prefix" / "bin" / "assets");
    EXPECT_EQ(AssetBundle::findAssetBase(root / "prefix" / "bin"), root / "prefix" / "bin");
    // With neither layout present, the given folder itself comes back.
    EXPECT_EQ(AssetBundle::findAssetBase(root / "nowhere"), root / "nowhere");
    EXPECT_FALSE(executableDirectory().empty());
}

TEST_F(AssetBundleTest, ManyLoadsFromTheWorkerArriveInOrder) {
    TaskQueue tasks;
    AssetBundle bundle(tasks, root);
    std::vector<std::string> order;
    for (int i = 0; i < 20; ++i) {
        // Even numbers succeed and odd ones fail, so an error that overtook a slower read would
        // show up as a wrong order.
        const std::string name = i % 2 == 0 ? "assets/intro.orvo" : "assets/missing.orvo";
        // The index is captured by value because completions run after the loop has ended. The
        // vector needs no lock: they all run on this thread, in runPending().
        bundle.load(name, [&order, i](AssetResult r) {
            order.push_back(std::to_string(i) + (r.ok() ? "ok" : "err"));
        });
    }
    bundle.waitIdle();
    tasks.runPending();
    // Stops the test on a wrong count, so the loop below cannot index past the end. The expected
    // entries run "0ok", "1err", "2ok" up to "19err".
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[i], std::to_string(i) + (i % 2 == 0 ? "ok" : "err"));
    }
}

} // namespace
} // namespace toolkit
