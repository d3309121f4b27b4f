#pragma once

// What the processor offers beyond the build's baseline (x86-64 with SSE2), asked once. The raster's
// hottest loops have a second body for AVX2, built with GCC's or Clang's target attribute and chosen
// by this at run time, so one binary runs everywhere and uses the wider registers where they exist.

#if defined(__x86_64__) && defined(__GNUC__)
#define WENDO_AVX2_KERNELS 1
#endif

namespace orvo::render {

namespace cpu {
// Set when the library loads; false until then (the narrower bodies are always right). Tests clear
// it to check the narrower bodies on a machine that has AVX2, and set it back.
extern bool avx2;
} // namespace cpu

// True when the processor (and the system) can run AVX2 code. Read for every span: inline.
inline bool cpuHasAvx2() {
    return cpu::avx2;
}

} // namespace orvo::render
