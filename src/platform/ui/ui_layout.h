#pragma once
// Where a widget sits on the screen. The canvas is 1920×1080 reference pixels scaled to the
// window by the smaller of its two ratios (nothing is cut off on a narrow or a wide screen);
// anchors stay on the real window's edges, so corner widgets hug the corners.

#include "platform/engine/screen_rect.h"
#include "platform/ui/widgets.h"

namespace torvex {

inline constexpr float kReferenceWidth = 1920.0f;   ///< (reference px)
inline constexpr float kReferenceHeight = 1080.0f;  ///< (reference px)

/// Screen pixels per reference pixel for a screen of `width` × `height`.
float CanvasScale(float width, float height);

/// The widget's rectangle on a screen of `width` × `height` pixels.
ScreenRect LayoutRect(const UiRect& rect, float width, float height);

}  // namespace torvex
