#pragma once

#include "toolkit/render_object.hpp"
#include "toolkit/widget.hpp"

namespace toolkit {

// A page that fills the window with its theme's background and gives its body the whole area.
class Page final : public RenderObjectWidget {
public:
    explicit Page(WidgetPtr body) : _body(std::move(body)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderBox& renderObject) const override;
    WidgetPtr child() const override { return _body; }

private:
    WidgetPtr _body;
};

// Takes the largest size allowed, paints a solid background and lays its child out tightly over it.
class RenderPage final : public RenderBox {
public:
    explicit RenderPage(uint32_t background) : _background(background) {}
    uint32_t background() const { return _background; }
    void setBackground(uint32_t argb);
    void paint(PaintingContext& context, Offset offset) override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) const override { return constraints.biggest(); }

private:
    uint32_t _background;
};

} // namespace toolkit
