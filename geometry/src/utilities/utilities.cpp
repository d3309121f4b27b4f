#include "utilities/utilities.hpp"

namespace wendo {

int64_t szudzik(int64_t a, int64_t b) {
    // Hash inputs span the whole 64-bit range, so everything is done in unsigned arithmetic, which wraps
    // instead of overflowing; |INT64_MIN| stays INT64_MIN, as two's complement negation gives it.
    const auto wrapAbs = [](int64_t v) {
        return v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
    };
    const int64_t x = wrapAbs(a);
    const int64_t y = wrapAbs(b);
    const auto ux = static_cast<uint64_t>(x);
    const auto uy = static_cast<uint64_t>(y);
    return static_cast<int64_t>(x < y ? ux + uy * uy : ux + ux * ux + uy);
}

} // namespace wendo
