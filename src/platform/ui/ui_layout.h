#pragma once
// Where a widget sits on the screen. The canvas is 1920×1080 reference pixels scaled to the
// window by the smaller of its two ratios (nothing is cut off on a narrow or a wide screen);
// anchors stay on the real window's edges, so corner widgets hug the corners.

#include "platform/ui/widgets.h"

namespace torvex {

/// A rectangle in screen pixels: origin at the top left, y down.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool Contains(float px, float py) const { return px >= x && py >= y && px < right() && py < bottom(); }
};

inline constexpr float kReferenceWidth = 1920.0f;   ///< (reference px)
inline constexpr float kReferenceHeight = 1080.0f;  ///< (reference px)

/// Screen pixels per reference pixel for a screen of `width` × `height`.
float CanvasScale(float width, float height);

/// The widget's rectangle on a screen of `width` × `height` pixels.
ScreenRect LayoutRect(const UiRect& rect, float width, float height);

}  // namespace torvex
