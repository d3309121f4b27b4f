/*
 * Exercises Result as a value, as a message and as a bare Status, using half() as a function that
 * can do either.
 */
#include "wendo/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace wendo {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) {
        return fail(std::to_string(n) + " is odd");
    }
    return n / 2;
}

TEST(Result, HoldsTheValueOrTheMessage) {
    const Result<int> even = half(8);
    ASSERT_TRUE(even.ok());
    EXPECT_EQ(*even, 4);
    const Result<int> odd = half(7);
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), "7 is odd");
    // failure() carries the message from a Result<int> into a Result<std::string>, whose value
    // type differs.
    EXPECT_EQ(Result<std::string>(odd.failure()).error(), "7 is odd"); // handed on unchanged
}

TEST(Result, StatusIsSuccessUnlessFailed) {
    const Status done;
    EXPECT_TRUE(done.ok());
    const Status refused = fail("no room");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "no room");
}

// std::move selects the rvalue overload of value(), which lets the unique_ptr be moved out of the
// variant.
TEST(Result, MovesAValueOutThatCannotBeCopied) {
    Result<std::unique_ptr<int>> made(std::make_unique<int>(3));
    const std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 3);
}

} // namespace
} // namespace wendo
