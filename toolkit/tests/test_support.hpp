/*
 * Gives widget tests boxes and widgets that reveal what the toolkit does with them. The leaf
 * widget and its box append to one string log, so a single ordered list shows creation, updates,
 * attachment and disposal. The inset pair places a child away from its parent's corner, which
 * exposes mistakes in adding up offsets. The log is held by raw pointer and belongs to the test,
 * so it must outlive the widgets and boxes that write to it.
 */
#pragma once

#include "toolkit/toolkit.hpp"

#include <string>
#include <vector>

namespace toolkit::testing {

// A leaf render box that records its lifecycle, and shows `textureId` when it is not -1.
class RecordingLeaf final : public LeafRenderBox {
public:
    explicit RecordingLeaf(std::vector<std::string>* log, int64_t textureId = -1)
        : _log(log), _textureId(textureId) {}

    void attach(PipelineOwner& owner) override {
        LeafRenderBox::attach(owner);
        _log->push_back("attach");
    }
    void detach() override {
        // Logged ahead of the base call, the reverse of attach(), so the two entries enclose just
        // the time in which the box is fully attached.
        _log->push_back("detach");
        LeafRenderBox::detach();
    }
    void dispose() override {
        LeafRenderBox::dispose();
        _log->push_back("dispose");
    }
    void paint(PaintingContext& context, Offset offset) override {
        // Counted even when there is no texture to show, so a test can tell a repaint from the
        // layer it produced.
        ++paints;
        if (_textureId != -1) {
            context.addTextureLayer(
                TextureLayer{Rect::fromOffsetSize(offset, size()), _textureId, false, FilterQuality::low});
        }
    }
    int64_t textureId() const { return _textureId; }
    void setTextureId(int64_t id) {
        _textureId = id;
        // A new texture does not change the box's size, so a repaint is enough and `layouts` does
        // not rise from this call.
        markNeedsPaint();
    }

    int layouts = 0;
    int paints = 0;
    double ratioAtLastLayout = 0.0;

protected:
    void performLayout() override {
        LeafRenderBox::performLayout();
        ++layouts;
        // Stays 0 when the box is laid out without an owner, which has no ratio to report.
        ratioAtLastLayout = owner() != nullptr ? owner()->devicePixelRatio() : 0.0;
    }

private:
    std::vector<std::string>* _log;
    int64_t _textureId;
};

// Describes a RecordingLeaf; rebuilding hands the new texture id to the existing box.
class LeafWidget final : public RenderObjectWidget {
public:
    // `creations` is optional: when given, it counts how often a box was created rather than
    // updated, and like the log it must outlive the widget.
    LeafWidget(std::vector<std::string>* log, int64_t textureId, int* creations = nullptr)
        : _log(log), _textureId(textureId), _creations(creations) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& /*context*/) const override {
        if (_creations != nullptr) {
            ++*_creations;
        }
        _log->push_back("create");
        return std::make_unique<RecordingLeaf>(_log, _textureId);
    }
    void updateRenderObject(BuildContext& /*context*/, RenderBox& renderObject) const override {
        _log->push_back("update");
        // The cast relies on being handed a box that a LeafWidget created; a root of another
        // widget type gets a new box instead of an update.
        static_cast<RecordingLeaf&>(renderObject).setTextureId(_textureId);
    }

private:
    std::vector<std::string>* _log;
    int64_t _textureId;
    int* _creations;
};

// Places its child at `inset` from its own corner, shrunk by twice the inset.
class RenderInset final : public RenderBox {
public:
    explicit RenderInset(Offset inset) : _inset(inset) {}
    void paint(PaintingContext& context, Offset offset) override {
        if (child() != nullptr) {
            context.paintChild(*child(), offset + childOffset());
        }
    }

protected:
    void performLayout() override {
        // The size has to be set first, because the child's constraints are computed from it. In a
        // 100 x 80 space an inset of (10, 5) gives a child of exactly 80 x 70, placed at (10, 5).
        setSize(constraints().biggest());
        if (child() != nullptr) {
            child()->layout(
                BoxConstraints::tight(Size{size().width - 2 * _inset.dx, size().height - 2 * _inset.dy}));
            setChildOffset(_inset);
        }
    }

private:
    Offset _inset;
};

class Inset final : public RenderObjectWidget {
public:
    Inset(Offset inset, WidgetPtr child) : _inset(inset), _child(std::move(child)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& /*context*/) const override {
        return std::make_unique<RenderInset>(_inset);
    }
    WidgetPtr child() const override { return _child; }

private:
    Offset _inset;
    WidgetPtr _child;
};

} // namespace toolkit::testing
