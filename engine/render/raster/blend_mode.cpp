/*
 * Turns a 32-bit blend mode number into a Cairo compositing operator with a stateless lookup that
 * has a result for every input, so callers need no error path.
 */
#include "render/raster/blend_mode.hpp"

#include "runtime/model.hpp"

namespace orvo::render {

cairo_operator_t cairoOperator(uint32_t value) {
    using model::BlendMode;
    // Tested before the cast: were the enum held in one byte, 0x103 would be cut to 0x03 and could
    // pass for a listed mode.
    if (value > 0xFF) {
        return CAIRO_OPERATOR_OVER;
    }
    // There is no default label, so compilers that check enum switches can report a mode added
    // without a case.
    switch (static_cast<BlendMode>(value)) {
    case BlendMode::srcOver:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::colorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::colorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::hardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::softLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    // Reached by numbers up to 0xFF that match no case.
    return CAIRO_OPERATOR_OVER;
}

} // namespace orvo::render
