#pragma once

// Frame captures: one frame's display list written to bytes (docs/frame-capture.md holds the format)
// and read back into a display list of its own, to be drawn again outside the game, as a benchmark
// scene or to look at a frame's work. A capture holds every command as the frame drew it: outlines
// in user space with their transforms, paints (colours, gradients with their stops), clips, text as
// glyph outlines (a still run as the coverage of the mask the frame composited), and a digest of the
// frame's picture, so that a replay can tell whether it drew the same pixels.
//
// The bytes come from outside the process: `readCapture` checks every count against the bytes that
// remain before it makes anything, every index against what precedes it, every number for range and
// finiteness, and refuses the whole capture with a reason on the first fault.

#include "render/owned.hpp"
#include "render/record/display_list.hpp"
#include "render/record/path_geometry.hpp"
#include "render/text/text_layout.hpp"

#include "wendo/result.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::render {

struct Surface;

constexpr uint32_t captureVersion = 1;
// The largest target a capture describes, in device pixels a side.
constexpr int32_t maxCaptureSide = 16384;

// The digest of a picture: FNV-1a (64 bits) over its premultiplied ARGB32 pixels, row by row.
uint64_t pictureDigest(const Surface& surface);

// `list`, recorded for a width x height target, in the capture format, with `digest` as the picture's
// (patchCaptureDigest sets it once the frame is drawn). A glyph run drawn glyph by glyph (too large
// for a mask) is written as its outlines, which the core fills a little differently: the capture is
// then marked as not exact, and its replay is not held to the digest.
std::vector<uint8_t> encodeCapture(const DisplayList& list, int32_t width, int32_t height, uint64_t digest);
void patchCaptureDigest(std::vector<uint8_t>& capture, uint64_t digest);

// A capture read back: its display list draws from the outlines, gradients and masks it owns.
struct FrameCapture {
    FrameCapture() = default;
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    int32_t width = 0, height = 0;
    bool exact = true;   // every command as the frame drew it: a replay must match `digest`
    uint64_t digest = 0; // the frame's picture (pictureDigest)
    std::vector<std::unique_ptr<PathGeometry>> paths;
    std::vector<CairoPattern> patterns;
    std::vector<std::unique_ptr<GlyphMask>> masks;
    DisplayList list;
};

// Reads `size` bytes of a capture: the capture, or why the bytes are not one this version reads.
wendo::Result<std::unique_ptr<FrameCapture>> readCapture(const uint8_t* bytes, size_t size);

} // namespace orvo::render
