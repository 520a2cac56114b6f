#include "platform/ui/ui_layout.h"

#include <algorithm>

namespace torvex {

float CanvasScale(float width, float height) {
    return std::max(std::min(width / kReferenceWidth, height / kReferenceHeight), 0.0f);
}

ScreenRect LayoutRect(const UiRect& r, float width, float height) {
    const float s = CanvasScale(width, height);
    // The anchor on the screen (canvas y runs up, the screen's down), then the pivot's offset.
    const float pivotX = r.anchorX * width + r.x * s;
    const float pivotY = (1.0f - r.anchorY) * height - r.y * s;
    const float w = r.width * s, h = r.height * s;
    return {pivotX - r.pivotX * w, pivotY - (1.0f - r.pivotY) * h, w, h};
}

}  // namespace torvex
