// The SVG path parser's fuzz entry: any bytes as path data. On success every verb has its points
// and every point is finite (the .orvo format refuses anything else, so a path the parser accepts
// must be one the compiler can write); on failure there is a message and the output is untouched.

#include "format/model_validation.hpp"
#include "svg_path.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using orvo::model::PathVerb;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = orvo::source::parseSvgPath(text);
    if (!parsed) {
        if (parsed.error().empty()) {
            finding("a failed parse says nothing");
        }
        return 0;
    }
    const orvo::model::PathData& path = *parsed;
    size_t expected = 0;
    for (PathVerb verb : path.verbs) {
        expected += orvo::format::pointsOf(verb);
    }
    if (expected != path.points.size()) {
        finding("verbs and points disagree");
    }
    if (!path.verbs.empty() && path.verbs.front() != PathVerb::move) {
        finding("a path that does not start with a move");
    }
    for (const auto& p : path.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            finding("a point that is not finite");
        }
    }
    return 0;
}
