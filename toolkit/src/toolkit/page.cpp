/*
 * Fills the available area with the theme's background colour and stretches the body over it. The
 * colour is read from the binding's theme when the render object is created and again at each
 * widget update.
 */
#include "toolkit/page.hpp"

#include "toolkit/binding.hpp"

namespace toolkit {

std::unique_ptr<RenderBox> Page::createRenderObject(BuildContext& context) const {
    return std::make_unique<RenderPage>(context.binding().theme().backgroundColor());
}

void Page::updateRenderObject(BuildContext& context, RenderBox& renderObject) const {
    static_cast<RenderPage&>(renderObject).setBackground(context.binding().theme().backgroundColor());
}

// An unchanged colour asks for no repaint, so routine widget updates stay cheap.
void RenderPage::setBackground(uint32_t argb) {
    if (argb != _background) {
        _background = argb;
        markNeedsPaint();
    }
}

void RenderPage::performLayout() {
    const Size size = constraints().biggest();
    setSize(size);
    if (child() != nullptr) {
        // Tight constraints leave the child no choice of size: it must match the page.
        child()->layout(BoxConstraints::tight(this->size()));
        setChildOffset(Offset{});
    }
}

void RenderPage::paint(PaintingContext& context, Offset offset) {
    context.setClearColor(_background);
    if (child() != nullptr) {
        context.paintChild(*child(), offset + childOffset());
    }
}

} // namespace toolkit
