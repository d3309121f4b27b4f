#pragma once

// The one table of animatable properties. Every rule about a property lives in its row, and the
// reader's validation, the runtime's pose and artboard instance and the asset compiler all read it:
//
//   X(name, value, host, paints, range, effect)
//
// - value:  number, color (0xAARRGGBB, bit for bit in Keyframe::color) or flag (0 hides, anything
//           else shows; always held, never interpolated);
// - host:   which nodes carry it: artboard (the frame; KeyedProperty::node is ignored), anyNode,
//           shape, text, sizedShape (a rectangle, ellipse or polygon) or rectangle;
// - paints: the paint list KeyedProperty::paintIndex selects (fills, strokes) or none;
// - range:  the values a source may give: any, unit (0..1), nonNegative or positive. Files are held
//           only to `positive` (a frame needs a size); easings may overshoot the others, so the
//           runtime clamps where it must;
// - effect: what a change touches: transform (the node's local transform), node (opacity,
//           visibility), paint, geometry (the outline) or frame (the artboard's size).
//
// The row order is the property's number in .orvo files: append only.

// clang-format off
#define ORVO_ANIMATABLE_PROPERTIES(X)                                           \
    X(x,               number, anyNode,    none,    any,         transform)     \
    X(y,               number, anyNode,    none,    any,         transform)     \
    X(rotation,        number, anyNode,    none,    any,         transform)     \
    X(scaleX,          number, anyNode,    none,    any,         transform)     \
    X(scaleY,          number, anyNode,    none,    any,         transform)     \
    X(opacity,         number, anyNode,    none,    unit,        node)          \
    X(visible,         flag,   anyNode,    none,    any,         node)          \
    X(fillColor,       color,  shape,      fills,   any,         paint)         \
    X(strokeColor,     color,  shape,      strokes, any,         paint)         \
    X(strokeThickness, number, shape,      strokes, nonNegative, paint)         \
    X(textColor,       color,  text,       none,    any,         paint)         \
    X(geometryX,       number, sizedShape, none,    any,         geometry)      \
    X(geometryY,       number, sizedShape, none,    any,         geometry)      \
    X(geometryWidth,   number, sizedShape, none,    nonNegative, geometry)      \
    X(geometryHeight,  number, sizedShape, none,    nonNegative, geometry)      \
    X(cornerRadius,    number, rectangle,  none,    nonNegative, geometry)      \
    X(artboardWidth,   number, artboard,   none,    positive,    frame)         \
    X(artboardHeight,  number, artboard,   none,    positive,    frame)
// clang-format on
