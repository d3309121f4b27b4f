#pragma once

// Still pictures of an artboard for tools: the artboard's default state machine (if any) is given
// inputs and triggers, advanced by a time, and the artboard is drawn fitted into the picture
// (contain, centred) over a transparent or checkered background, then written as a PNG. A sheet
// puts several frames across one second side by side.

#include "runtime/model.hpp"
#include "wendo/result.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvo::render {

struct PreviewOptions {
    std::string artboard; // empty: the file's default artboard
    int width = 512;      // of one frame, pixels
    int height = 512;
    float time = 0; // seconds the state machine runs before the (first) frame
    // Boolean inputs take 0 / 1; number inputs any value. Set before anything runs.
    std::vector<std::pair<std::string, float>> inputs;
    std::vector<std::string> fires; // triggers fired before the first advance
    int sheet = 1;                  // frames side by side, 1/sheet seconds apart
    bool checker = false;           // checkered background instead of transparent
};

// Largest frame side and sheet length accepted.
inline constexpr int maxPreviewSide = 8192;
inline constexpr int maxPreviewSheet = 64;

// Renders and writes `pngPath`. Fails with the reason: an unknown artboard or input, a bad size, a
// file that cannot be written.
wendo::Status renderPreview(const std::shared_ptr<const model::File>& file, const PreviewOptions& options,
                            const std::string& pngPath);

} // namespace orvo::render
