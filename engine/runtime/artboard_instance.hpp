#pragma once

// One live copy of a model artboard. Every instance owns its own node states; instances of the same
// artboard share only the immutable model.
//
// Read interface for drawing (all values are current after any mutating call returns: advancing a
// machine or an animation, setText, component changes, setFrameOrigin):
//   - node(i) / modelNode(i) for i < nodeCount(), in model order, which is the draw order;
//   - NodeState::world is in the artboard's drawing space: frame space shifted by originShift(),
//     which is the identity while frameOrigin() is true and translate(-originX*w, -originY*h) when
//     it is false;
//   - width()/height() (animated frame), originX()/originY(), clip(), frameOrigin(), bounds();
//   - renderTransform(): the transform batch drawing places this artboard with (identity initially).
//
// Pose updates write only into per-instance state; the renderer caches outlines and text layouts per
// node keyed by the NodeState change counters.

#include "mat2d.hpp"
#include "model.hpp"
#include "node_state.hpp"
#include "pose.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvo::runtime {

struct Bounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

class ArtboardInstance {
public:
    // `artboard` must index file->artboards.
    ArtboardInstance(std::shared_ptr<const model::File> file, uint32_t artboard);

    ArtboardInstance(const ArtboardInstance&) = delete;
    ArtboardInstance& operator=(const ArtboardInstance&) = delete;

    // ---- read interface -------------------------------------------------------------------
    const model::Artboard& model() const { return *_model; }
    const std::shared_ptr<const model::File>& file() const { return _file; }

    size_t nodeCount() const { return _nodes.size(); }
    const model::Node& modelNode(size_t index) const { return _model->nodes[index]; }
    const NodeState& node(size_t index) const { return _nodes[index]; }

    float width() const { return _width; }
    float height() const { return _height; }
    float originX() const { return _model->originX; }
    float originY() const { return _model->originY; }
    bool clip() const { return _model->clip; }
    bool frameOrigin() const { return _frameOrigin; }
    Mat2D originShift() const;
    // The frame box in drawing space: (0,0)-(w,h) with frameOrigin, else shifted by originShift().
    Bounds bounds() const;
    const Mat2D& renderTransform() const { return _renderTransform; }

    // ---- named-function operations ---------------------------------------------------------
    // Index of the first node named `name`, or -1.
    int32_t findNode(std::string_view name) const;
    // Index of the first animation named `name`, or -1.
    int32_t findAnimation(std::string_view name) const;

    // Replaces the text of the first text run named `name` for this instance (it persists across
    // advances). False when there is no such text run.
    bool setText(std::string_view name, std::string_view text);

    // Returns true when the flag changed (and with it bounds, drawing and component transforms),
    // false when it already had that value.
    bool setFrameOrigin(bool frameOrigin);

    // Puts the instance back into the state a new instance of its artboard starts in (node values,
    // texts, frame, frame origin, render transform, component overrides, pose), keeping its storage
    // and its renderer data. Change counters move on wherever a value differs, so the renderer's
    // caches rebuild exactly what changed.
    void reset();

    // Ignored when a value is not finite (as are the component setters below).
    void setRenderTransform(const Mat2D& transform);

    // Component transforms, in drawing space. Both overrides persist across advances until an
    // animation writes one of the node's transform properties (x, y, rotation, scaleX, scaleY) or
    // the next override replaces them; children follow the node.
    //  - setComponentWorld pins the node's world transform to `world`, whatever its parent does;
    //  - setComponentLocalFromWorld sets the node's local transform to inverse(parent world) * world
    //    (a singular parent leaves the node unchanged), so it keeps following its parent afterwards.
    const Mat2D& componentWorld(uint32_t node) const { return _nodes[node].world; }
    void setComponentWorld(uint32_t node, const Mat2D& world);
    void setComponentLocalFromWorld(uint32_t node, const Mat2D& world);

    // ---- pose (used by animation and state machine instances) --------------------------------
    Pose& pose() { return _pose; }
    const Pose& pose() const { return _pose; }
    // Writes the pose's values into the node states (moving change counters), drops the transform
    // overrides of nodes whose transform an animation wrote, and recomputes world transforms.
    void commitPose();

    // ---- renderer's data ---------------------------------------------------------------------
    // What the renderer keeps for this instance (its draw cache), opaque here. It is released with
    // the instance, so nothing the renderer made for an instance outlives it.
    std::shared_ptr<void>& rendererData() { return _rendererData; }

private:
    void writeSlot(uint32_t slot);
    void updateWorld();

    std::shared_ptr<const model::File> _file;
    const model::Artboard* _model;
    std::vector<NodeState> _nodes;
    Pose _pose;
    float _width;
    float _height;
    bool _frameOrigin = true;
    Mat2D _renderTransform;
    std::shared_ptr<void> _rendererData;
};

} // namespace orvo::runtime
