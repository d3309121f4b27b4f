#pragma once

// The level's view of the world, independent of the window. The camera's rules (its zooms, its
// look-ahead, where its centre lands) work in a virtual view of a fixed height, tuned for a tall
// view in which the hero, his health bar and his bubble fit in every state; the virtual view is
// scaled to the window's device pixels. A wider window shows more road to the sides; a narrow
// (portrait) window keeps a minimum width and shows more road above and below instead. The joystick is
// not part of it: it stays in device pixels under the pointer.

#include "toolkit/geometry.hpp"

namespace wendo {

struct LevelView {
    // The virtual view's height, in virtual pixels: a round height just above the smallest (about
    // 1655) in which the hero's head and health bar stay in frame while he walks (zoom 0.9, the
    // look-ahead putting him high in the view, the health bar lagging behind him), which also holds
    // them in the idle close-up (zoom 1.9).
    static constexpr double referenceHeight = 1700.0;
    // The narrowest virtual view: in the idle close-up (zoom 1.9) it still holds the health bar, 480
    // world units wide and following the helmet, which leans up to 60 units aside while the hero
    // aims, and the bubble. A window narrower than this shape (about 2:3) keeps this width and shows
    // more road above and below.
    static constexpr double minimumWidth = 1160.0;

    // Device pixels per virtual pixel. A window with no area keeps 1, so that its frame stays a
    // degenerate but invertible view that draws nothing visible.
    double scale = 1.0;
    // The virtual view's size: the window's device size over the scale.
    toolkit::Size size{0.0, 0.0};

    // The view for a window of `device` pixels.
    static LevelView of(toolkit::Size device);
};

} // namespace wendo
