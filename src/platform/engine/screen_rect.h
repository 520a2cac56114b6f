#pragma once
// A rectangle on the screen, shared by the on-screen driving buttons (input/) and the widget
// layout (ui/): one type, since a program links both.

namespace torvex {

/// (pixels, origin top-left, y down) left and top edges inside, right and bottom not.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool Contains(float px, float py) const { return px >= x && py >= y && px < right() && py < bottom(); }
};

}  // namespace torvex
