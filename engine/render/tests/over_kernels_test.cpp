// The source-over and multiply kernels against an obviously correct slow version: channel by channel,
// every product rounded to the nearest integer, (2 x a + 255) / 510. The kernels must match it exactly,
// on premultiplied sources and backdrops of every length up to a few vector widths, with coverage
// and mask values at their ends (0, 255) and between. On a processor with AVX2 the kernels that
// have a body for it run twice, with it and with the SSE2 body alone.

#include "render/raster/cpu_features.hpp"
#include "render/raster/over_kernels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace orvo::render {
namespace {

uint32_t mul(uint32_t x, uint32_t a) {
    return (2 * x * a + 255) / 510;
}

// s scaled by m, over d, channel by channel.
uint32_t slowOver(uint32_t s, uint32_t m, uint32_t d) {
    const uint32_t alpha = mul(s >> 24, m);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = mul((s >> shift) & 0xFF, m);
        out |= (sc + mul((d >> shift) & 0xFF, 255 - alpha)) << shift;
    }
    return out;
}

uint32_t premultiplied(std::mt19937& rng) {
    const uint32_t pick = rng() % 4;
    const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256;
    uint32_t p = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        p |= (a == 0 ? 0 : rng() % (a + 1)) << shift;
    }
    return p;
}

uint8_t maskByte(std::mt19937& rng) {
    const uint32_t pick = rng() % 4;
    return static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256);
}

std::string describe(const char* kernel, int len, uint32_t coverage, int i, uint32_t source, uint32_t mask,
                     uint32_t backdrop) {
    char text[200];
    std::snprintf(text, sizeof text, "%s len %d coverage %u: pixel %d, source %08x mask %u backdrop %08x",
                  kernel, len, coverage, i, source, mask, backdrop);
    return text;
}

// The bodies a kernel may run on this machine: the widest first, then (when there is a wider one) the
// SSE2 body alone. Restores the machine's own choice when it goes.
class Bodies {
public:
    Bodies() : _avx2(cpu::avx2) {}
    ~Bodies() { cpu::avx2 = _avx2; }
    std::vector<bool> list() const {
        return _avx2 ? std::vector<bool>{true, false} : std::vector<bool>{false};
    }
    void use(bool avx2) { cpu::avx2 = avx2; }

private:
    bool _avx2;
};

TEST(OverKernels, MatchTheChannelByChannelVersion) {
    Bodies bodies;
    for (const bool avx2 : bodies.list()) {
        bodies.use(avx2);
        SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
        std::mt19937 rng(7);
        for (int round = 0; round < 40; ++round) {
            for (int len = 0; len <= 19; ++len) {
                for (const uint32_t coverage : {1u, 77u, 254u, 255u}) {
                    const size_t n = static_cast<size_t>(len);
                    std::vector<uint32_t> backdrop(n), source(n);
                    std::vector<uint8_t> mask(n);
                    for (size_t i = 0; i < n; ++i) {
                        backdrop[i] = premultiplied(rng);
                        source[i] = premultiplied(rng);
                        mask[i] = maskByte(rng);
                    }
                    const uint32_t color = premultiplied(rng);
                    // overSolid takes its colour scaled by the coverage already, as its callers give it.
                    const uint32_t scaledColor = scale4(color, coverage);
                    std::vector<uint32_t> out[4] = {backdrop, backdrop, backdrop, backdrop};
                    overSolid(out[0].data(), len, scaledColor);
                    overSolidMasked(out[1].data(), len, color, mask.data(), coverage);
                    overPixels(out[2].data(), source.data(), len, coverage);
                    overPixelsMasked(out[3].data(), source.data(), len, mask.data(), coverage);
                    for (size_t i = 0; i < n; ++i) {
                        const uint32_t m = mul(coverage, mask[i]);
                        const struct {
                            const char* kernel;
                            uint32_t source, mask;
                        } expected[4] = {{"overSolid", scaledColor, 255},
                                         {"overSolidMasked", color, m},
                                         {"overPixels", source[i], coverage},
                                         {"overPixelsMasked", source[i], m}};
                        for (int k = 0; k < 4; ++k) {
                            const auto& e = expected[k];
                            ASSERT_EQ(out[k][i], slowOver(e.source, e.mask, backdrop[i])) << describe(
                                e.kernel, len, coverage, static_cast<int>(i), e.source, e.mask, backdrop[i]);
                        }
                    }
                }
            }
        }
    }
}

// s multiplied onto d, channel by channel: s (1 - da) + d (1 - sa) + s d, clamped.
uint32_t slowMultiply(uint32_t s, uint32_t d) {
    const uint32_t sa = s >> 24, da = d >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= std::min<uint32_t>(mul(sc, 255 - da) + mul(dc, 255 - sa) + mul(sc, dc), 255) << shift;
    }
    return out;
}

// The fill stores four pixels at a time and the span's last four once more: every length sets its
// own pixels and none past them.
TEST(OverKernels, FillSetsTheSpanAndNothingPastIt) {
    constexpr uint32_t guard = 0x12345678u, color = 0xFF2040C0u;
    for (int len = 0; len <= 19; ++len) {
        std::vector<uint32_t> row(static_cast<size_t>(len) + 8, guard);
        fillPixels(row.data() + 4, len, color);
        for (size_t i = 0; i < row.size(); ++i) {
            const bool inside = i >= 4 && i < 4 + static_cast<size_t>(len);
            ASSERT_EQ(row[i], inside ? color : guard) << "len " << len << " pixel " << i;
        }
    }
}

TEST(OverKernels, MultiplyMatchesTheChannelByChannelVersion) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        for (int len = 0; len <= 19; ++len) {
            std::vector<uint32_t> backdrop(static_cast<size_t>(len));
            for (uint32_t& p : backdrop) {
                p = premultiplied(rng);
            }
            std::vector<uint8_t> mask(backdrop.size());
            for (uint8_t& m : mask) {
                m = maskByte(rng);
            }
            const uint32_t color = premultiplied(rng);
            for (const uint32_t coverage : {1u, 77u, 255u}) {
                std::vector<uint32_t> solid = backdrop, masked = backdrop;
                multiplySolid(solid.data(), len, scale4(color, coverage));
                multiplySolidMasked(masked.data(), len, color, mask.data(), coverage);
                for (size_t i = 0; i < backdrop.size(); ++i) {
                    const uint32_t m = mul(coverage, mask[i]);
                    ASSERT_EQ(solid[i], slowMultiply(scale4(color, coverage), backdrop[i])) << describe(
                        "multiplySolid", len, coverage, static_cast<int>(i), color, 255, backdrop[i]);
                    ASSERT_EQ(masked[i], slowMultiply(scale4(color, m), backdrop[i]))
                        << describe("multiplySolidMasked", len, coverage, static_cast<int>(i), color, mask[i],
                                    backdrop[i]);
                }
            }
        }
    }
}

// The rounding the kernels share with Cairo's image backend is the nearest integer for every pair.
TEST(OverKernels, RoundingIsToTheNearest) {
    for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t a = 0; a < 256; ++a) {
            ASSERT_EQ(div255(x * a), mul(x, a)) << x << " * " << a;
            ASSERT_EQ(scale4(x * 0x01010101u, a), mul(x, a) * 0x01010101u) << x << " * " << a;
        }
    }
}

} // namespace
} // namespace orvo::render
