#pragma once

#include <cstdint>

namespace wendo {

// Szudzik's pairing of the absolute values of a and b, in wrap-around 64-bit arithmetic: combines two
// hashes into one. szudzik(3, 5) == 28, szudzik(5, 3) == 33, and the signs of the inputs do not matter.
int64_t szudzik(int64_t a, int64_t b);

} // namespace wendo
