/*
 * Changes a notifier's listener list from inside its own callbacks, to pin down who is still
 * called in the same round. Ids are captured by reference, because a listener needs ids that are
 * assigned only after it was created.
 */
#include "toolkit/listenable.hpp"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ChangeNotifier, CallsListenersByIdAndToleratesChangesDuringNotification) {
    ChangeNotifier n;
    std::vector<std::string> calls;
    int64_t b = 0;
    int64_t late = 0;
    const int64_t a = n.addListener([&] {
        calls.push_back("a");
        n.removeListener(b); // removed before its turn: not called
        if (late == 0) {
            late = n.addListener([&] { calls.push_back("late"); }); // from the next notification on
        }
    });
    b = n.addListener([&] { calls.push_back("b"); });
    EXPECT_NE(a, b);
    EXPECT_TRUE(n.hasListeners());
    n.notifyListeners();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    // Now late is nonzero, so no second copy is added, and listeners run in the order they were
    // added: a, then late.
    n.notifyListeners();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "late"}));
    n.removeListener(a);
    n.removeListener(late);
    n.removeListener(999); // unknown: ignored
    EXPECT_FALSE(n.hasListeners());
    n.notifyListeners();
    EXPECT_EQ(calls.size(), 3u);
}

TEST(ChangeNotifier, AListenerMayRemoveItself) {
    ChangeNotifier n;
    int calls = 0;
    int64_t self = 0;
    // The id is stored once addListener returns, which is before any notification can run the
    // lambda.
    self = n.addListener([&] {
        ++calls;
        n.removeListener(self);
    });
    n.notifyListeners();
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace toolkit
