#pragma once

#include "toolkit/geometry.hpp"
#include "toolkit/layer.hpp"
#include "toolkit/pointer_event.hpp"

#include <functional>
#include <vector>

namespace toolkit {

class RenderBox;

// Collects the layers of one frame while the render tree paints.
class PaintingContext {
public:
    void addTextureLayer(const TextureLayer& layer) { _layers.textures.push_back(layer); }
    void setClearColor(uint32_t argb) { _layers.clearColor = argb; }
    void paintChild(RenderBox& child, Offset offset);
    const LayerTree& layers() const { return _layers; }
    LayerTree takeLayers() { return std::move(_layers); }

private:
    LayerTree _layers;
};

struct HitTestEntry {
    RenderBox* target = nullptr;
    Offset origin; // the target's top-left corner in window coordinates
};

// The boxes under a pointer, deepest first.
class HitTestResult {
public:
    void add(RenderBox& target, Offset origin) { _path.push_back({&target, origin}); }
    const std::vector<HitTestEntry>& path() const { return _path; }

private:
    std::vector<HitTestEntry> _path;
};

// Owns the render pipeline's dirty state; the binding holds one and drives it every frame.
class PipelineOwner {
public:
    explicit PipelineOwner(std::function<void()> requestVisualUpdate)
        : _requestVisualUpdate(std::move(requestVisualUpdate)) {}

    // The window's device-pixel ratio, for render objects that size device-pixel resources.
    double devicePixelRatio() const { return _devicePixelRatio; }
    void setDevicePixelRatio(double ratio) { _devicePixelRatio = ratio; }

    void requestVisualUpdate() {
        if (_requestVisualUpdate) {
            _requestVisualUpdate();
        }
    }
    void setNeedsPaint() { _needsPaint = true; }
    // Told about every box that leaves the tree, so nothing keeps pointing at it (pointer hit paths).
    void setDetachListener(std::function<void(RenderBox&)> listener) {
        _detachListener = std::move(listener);
    }
    void didDetach(RenderBox& box) {
        if (_detachListener) {
            _detachListener(box);
        }
    }
    bool needsPaint() const { return _needsPaint; }

    // Lays `root` out under `constraints` when anything in it is dirty or the constraints changed.
    void flushLayout(RenderBox& root, const BoxConstraints& constraints);
    // Repaints the whole tree when anything asked for paint; returns true when `out` was rebuilt.
    bool flushPaint(RenderBox& root, LayerTree& out);

private:
    std::function<void()> _requestVisualUpdate;
    std::function<void(RenderBox&)> _detachListener;
    double _devicePixelRatio = 1.0;
    bool _needsPaint = true;
};

// A box in the render tree with at most one child. Subclasses implement performLayout (which must call
// setSize) and paint. Lifecycle: constructed detached -> attach(owner) when it joins the tree ->
// detach() when it leaves -> dispose() once, after the last detach. UI thread only.
class RenderBox {
public:
    RenderBox() = default;
    virtual ~RenderBox();
    RenderBox(const RenderBox&) = delete;
    RenderBox& operator=(const RenderBox&) = delete;

    // --- tree (the child is not owned) ---
    RenderBox* parent() const { return _parent; }
    RenderBox* child() const { return _child; }
    // Adopts `child` (attaching it when this box is attached) and drops the previous one (detaching it).
    void setChild(RenderBox* child);
    // Where the child's top-left corner sits in this box; set during performLayout.
    Offset childOffset() const { return _childOffset; }
    void setChildOffset(Offset offset) { _childOffset = offset; }

    // --- lifecycle; overrides call the base version ---
    virtual void attach(PipelineOwner& owner);
    virtual void detach();
    virtual void dispose();
    bool attached() const { return _owner != nullptr; }
    bool disposed() const { return _disposed; }
    PipelineOwner* owner() const { return _owner; }

    // --- layout ---
    // Runs performLayout when this box is dirty or the constraints differ from the last layout.
    void layout(const BoxConstraints& constraints);
    const BoxConstraints& constraints() const { return _constraints; }
    Size size() const { return _size; }
    bool hasSize() const { return _hasSize; }
    // The size this box would take under `constraints`, without laying out (no side effects).
    Size getDryLayout(const BoxConstraints& constraints) const { return computeDryLayout(constraints); }
    void markNeedsLayout();
    bool needsLayout() const { return _needsLayout; }

    // --- paint ---
    virtual void paint(PaintingContext& context, Offset offset) = 0;
    void markNeedsPaint();

    // --- pointer input ---
    // `position` is in this box's coordinates and `origin` is this box's corner in window coordinates.
    // Default: inside the box, the child is tested, then hitTestSelf; a hit adds this box to `result`.
    virtual bool hitTest(HitTestResult& result, Offset position, Offset origin);
    virtual void handleEvent(const PointerEvent& event, const HitTestEntry& entry);

protected:
    virtual void performLayout() = 0;
    // Default: the smallest size the constraints allow.
    virtual Size computeDryLayout(const BoxConstraints& constraints) const { return constraints.smallest(); }
    virtual bool hitTestSelf(Offset /*position*/) const { return false; }
    // Stores `size` clamped to the current constraints.
    void setSize(Size size);

private:
    RenderBox* _parent = nullptr;
    RenderBox* _child = nullptr;
    Offset _childOffset;
    PipelineOwner* _owner = nullptr;
    BoxConstraints _constraints;
    Size _size;
    bool _hasSize = false;
    bool _needsLayout = true;
    bool _disposed = false;
};

// A box without children that takes the largest size its constraints allow; a size query without
// layout (getDryLayout) answers the smallest. The base of native views.
class LeafRenderBox : public RenderBox {
protected:
    void performLayout() override { setSize(constraints().biggest()); }
};

} // namespace toolkit
