/*
 * Checks that posted tasks wait until runPending, run in posting order and may be posted from
 * several threads, with the wake handler called for each post.
 */
#include "toolkit/task_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace toolkit {
namespace {

TEST(TaskQueue, RunsTasksInPostingOrderAndDefersTasksTheyPost) {
    TaskQueue q;
    std::vector<int> ran;
    q.post([&] {
        ran.push_back(1);
        q.post([&] { ran.push_back(3); });
    });
    q.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "posting never runs a task";
    // The first task posts a third one while this pass is running. It is left for the next pass,
    // so a task that keeps reposting itself cannot trap the loop in one call.
    EXPECT_EQ(q.runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(q.empty());
}

TEST(TaskQueue, KeepsEachThreadsOrderAndWakesTheLoop) {
    TaskQueue q;
    std::atomic<int> wakes{0};
    q.setWakeHandler([&] { ++wakes; });
    constexpr int perThread = 2000;
    // Needs no lock: the posting threads only queue closures, and these append here when
    // runPending runs on the test's own thread.
    std::vector<int> seen[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                q.post([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    q.runPending();
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(seen[t].size(), size_t{perThread});
        for (int i = 0; i < perThread; ++i) {
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
    // Wakes are not merged: 2 * 2000 posts give 4000 calls.
    EXPECT_EQ(wakes.load(), 2 * perThread);
}

} // namespace
} // namespace toolkit
