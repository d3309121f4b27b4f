#pragma once

// Constants of the .orvo layout shared by the reader and the writer (docs/orvo-format.md).

#include "orvo_file_header.hpp"

#include <cstdint>

namespace orvo::format {

constexpr uint32_t makeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

inline constexpr const uint8_t (&kMagic)[4] = file_header::magic;
constexpr uint32_t kVersion = file_header::version;
constexpr uint32_t kHeaderSize = file_header::size;
constexpr uint32_t kChunkHeaderSize = 8; // tag + payload length

namespace tag {
// file level
constexpr uint32_t artboard = makeTag('A', 'R', 'T', 'B');
constexpr uint32_t end = makeTag('E', 'N', 'D', ' ');
// inside an artboard
constexpr uint32_t node = makeTag('N', 'O', 'D', 'E');
constexpr uint32_t animation = makeTag('A', 'N', 'I', 'M');
constexpr uint32_t stateMachine = makeTag('S', 'T', 'M', 'C');
// inside a node
constexpr uint32_t geometry = makeTag('G', 'E', 'O', 'M');
constexpr uint32_t fill = makeTag('F', 'I', 'L', 'L');
constexpr uint32_t stroke = makeTag('S', 'T', 'R', 'K');
constexpr uint32_t text = makeTag('T', 'E', 'X', 'T');
// inside a state machine
constexpr uint32_t input = makeTag('I', 'N', 'P', 'T');
constexpr uint32_t layer = makeTag('L', 'A', 'Y', 'R');
} // namespace tag

// Limits that keep every consumer's work bounded whatever the file says.
constexpr uint32_t kMaxNodeDepth = 256;     // root-level nodes have depth 1
constexpr uint32_t kMaxPolygonSides = 1024; // polygons are expanded to outlines per instance

// Artboard flags byte.
constexpr uint8_t kArtboardClip = 1;
// Node flags byte.
constexpr uint8_t kNodeVisible = 1;

} // namespace orvo::format
