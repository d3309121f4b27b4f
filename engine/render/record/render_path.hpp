#pragma once

// A path the game draws with. Its outline is shared with the frames that draw it: a frame keeps the
// outline it recorded alive until it is rasterised, and a change made in between (appending an
// artboard's shapes) copies the outline first, so the frame still draws what was recorded.

#include "render/record/path_geometry.hpp"

#include <memory>

namespace orvo::render {

class RenderPath {
public:
    RenderPath() : _geometry(std::make_shared<PathGeometry>()) {}
    explicit RenderPath(PathGeometry geometry)
        : _geometry(std::make_shared<PathGeometry>(std::move(geometry))) {}

    const PathGeometry& geometry() const { return *_geometry; }
    std::shared_ptr<const PathGeometry> shared() const { return _geometry; }

    // The outline, for changing it.
    PathGeometry& edit() {
        if (_geometry.use_count() > 1) {
            _geometry = std::make_shared<PathGeometry>(*_geometry);
        }
        return *_geometry;
    }

    // True when no frame holds the outline: it may be emptied and used again.
    bool unshared() const { return _geometry.use_count() == 1; }

private:
    std::shared_ptr<PathGeometry> _geometry;
};

} // namespace orvo::render
