// The raster's thread count: cgroup quotas read as whole cores, the affinity mask obeyed, and tiles
// small enough that every thread has work.

#include "render/raster/cpu_budget.hpp"
#include "render/raster/raster.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace orvo::render {
namespace {

TEST(CpuBudget, QuotasAreWholeCoresRoundedUp) {
    struct Case {
        std::string_view cpuMax;
        std::optional<unsigned> cores;
    };
    const Case cases[] = {
        {"max 100000", std::nullopt}, {"200000 100000", 2u},      {"150000 100000", 2u},
        {"50000 100000", 1u},         {"100000 100000\n", 1u},    {"", std::nullopt},
        {"abc 100000", std::nullopt}, {"100000 0", std::nullopt}, {"100000", std::nullopt},
        {"-1 100000", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cpuMaxCores(c.cpuMax), c.cores) << "'" << c.cpuMax << "'";
    }
    EXPECT_EQ(quotaCores(-1, 100000), std::nullopt); // cgroup v1: no limit
    EXPECT_EQ(quotaCores(400000, 100000), 4u);
    EXPECT_EQ(quotaCores(1, 100000), 1u);
}

// The affinity mask is the calling thread's: a thread pinned to one core sees one usable core.
TEST(CpuBudget, ObeysTheAffinityMask) {
    unsigned seen = 0, total = 0;
    std::thread pinned([&] {
        total = usableCores();
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) {
            ++first;
        }
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        seen = usableCores();
    });
    pinned.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_GE(total, 1u);
    EXPECT_LE(total, std::max(1u, std::thread::hardware_concurrency()));
}

TEST(CpuBudget, RasterThreadsFollowTheOverride) {
    setRasterThreads(3);
    EXPECT_EQ(rasterThreads(), 3u);
    setRasterThreads(0);
    EXPECT_EQ(rasterThreads(), usableCores());
}

TEST(CpuBudget, TilesLeaveEveryThreadWork) {
    struct Case {
        int32_t height;
        unsigned threads;
        int32_t rows;
    };
    const Case cases[] = {
        {720, 1, 64},  {720, 2, 64},  {720, 4, 64},   {720, 6, 32}, {720, 15, 16}, {1080, 4, 64},
        {1080, 8, 32}, {2160, 8, 64}, {2160, 15, 32}, {40, 4, 16},  {1, 1, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandRasterizer::tileRows(c.height, c.threads), c.rows)
            << c.height << " rows, " << c.threads << " threads";
    }
}

} // namespace
} // namespace orvo::render
