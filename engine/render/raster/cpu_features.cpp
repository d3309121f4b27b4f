#include "render/raster/cpu_features.hpp"

namespace orvo::render::cpu {

bool avx2 = [] {
#if defined(WENDO_AVX2_KERNELS)
    __builtin_cpu_init(); // may run before the runtime's own constructors
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}();

} // namespace orvo::render::cpu
