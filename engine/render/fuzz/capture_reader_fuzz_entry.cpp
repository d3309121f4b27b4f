// The frame capture reader's fuzz entry. An input is a capture's bytes. The reader must accept or
// refuse them cleanly; what it accepts must write back to bytes that read again into the same bytes
// (every index, count and number it let through is one the writer can state), and, on a small
// target, must draw on two threads as on one: each draw within its box on every tile, so that the
// pictures differ at most by the level of rounding where an edge crosses a tile's edge (two threads
// may cut the target into smaller tiles than one).

#include "render/raster/raster.hpp"
#include "render/record/frame_capture.hpp"
#include "render/record/renderer.hpp"
#include "render/text/text_layout.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace orvo::render;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Replays are kept to targets this small, so that one input stays quick.
constexpr int64_t maxReplayPixels = 256 * 256;

std::vector<uint32_t> replay(const FrameCapture& capture, unsigned threads) {
    std::vector<uint32_t> pixels(static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height));
    const Surface target{pixels.data(), capture.width, capture.height, capture.width * 4};
    BandRasterizer rasterizer(threads);
    rasterizer.rasterize(capture.list, target, RasterSettings{}, FontLibrary::shared().options());
    return pixels;
}

// True when no channel of any pixel differs by more than one level.
bool withinRounding(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int difference =
                static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
            if (difference > 1 || difference < -1) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto read = readCapture(data, size);
    if (!read) {
        if (read.error().empty()) {
            finding("a refused capture gave no reason");
        }
        return 0;
    }
    const std::unique_ptr<FrameCapture> capture = std::move(read).value();
    const std::vector<uint8_t> written =
        encodeCapture(capture->list, capture->width, capture->height, capture->digest);
    auto again = readCapture(written.data(), written.size());
    if (!again) {
        finding("an accepted capture wrote bytes the reader refuses");
    }
    const FrameCapture& reread = *again.value();
    if (encodeCapture(reread.list, reread.width, reread.height, reread.digest) != written) {
        finding("an accepted capture does not write back stably");
    }
    if (int64_t{capture->width} * capture->height <= maxReplayPixels &&
        !withinRounding(replay(*capture, 1), replay(*capture, 2))) {
        finding("a capture draws differently on one thread and on two");
    }
    return 0;
}
