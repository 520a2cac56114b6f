#pragma once
// Draws and operates one widget at a time inside the canvas's ImGui window (internal).

#include <set>
#include <string>

#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"

namespace torvex::ui_internal {

class ImGuiGl;
class UiFonts;

struct PaintContext {
    UiFonts* fonts = nullptr;
    ImGuiGl* gl = nullptr;
    float screenWidth = 0, screenHeight = 0;  ///< (px) ImGui's display size
    float scale = 1;                          ///< screen px per reference px
    bool interactive = true;                  ///< false offscreen: nothing to click with
    std::set<std::string>* missingSprites = nullptr;  ///< named once each in the log
};

/// Draws `widget` (any of the seven kinds) and applies what the player did to it this frame.
void PaintWidget(Widget& widget, PaintContext& ctx);

}  // namespace torvex::ui_internal
