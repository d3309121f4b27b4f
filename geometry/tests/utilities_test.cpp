#include "utilities/utilities.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace wendo {
namespace {

TEST(Szudzik, PairsAbsoluteValues) {
    struct Case {
        int64_t a, b, expected;
    };
    const Case cases[] = {
        {3, 5, 28}, {5, 3, 33}, {-3, 5, 28}, {3, -5, 28}, {-5, -3, 33}, {0, 0, 0}, {4, 4, 24}, {0, 7, 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(szudzik(c.a, c.b), c.expected) << "szudzik(" << c.a << ", " << c.b << ")";
    }
}

TEST(Szudzik, WrapsInsteadOfOverflowingOnHugeHashes) {
    // Hash values span the full 64-bit range; the pairing must wrap like two's complement arithmetic
    // (the sanitizer build turns any signed overflow here into a failure).
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(szudzik(lowest, 0),
              static_cast<int64_t>(0x8000000000000000ull + 0x8000000000000000ull * 0x8000000000000000ull));
    EXPECT_EQ(szudzik(1, highest),
              static_cast<int64_t>(1ull + 0x7fffffffffffffffull * 0x7fffffffffffffffull));
}

} // namespace
} // namespace wendo
