#pragma once
// Draws and operates one widget at a time inside the canvas's ImGui window (internal).

#include <cstdint>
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
    std::uint64_t openForTyping = 0;  ///< Widget::id of an InputField to give the keyboard to
    std::uint64_t focused = 0;        ///< Widget::id of the keyboard focus, 0 none
    bool editing = false;             ///< a text field had the keyboard last frame
    /// Widget::id of a field opened by typing into it: its caret goes to the end, once (kept
    /// by the caller from frame to frame).
    std::uint64_t* caretToEnd = nullptr;
    // What the player did this frame:
    Widget* pressed = nullptr;  ///< a pointer went down on it
    bool typing = false;        ///< a text field has the keyboard
};

/// Draws `widget` (any of the seven kinds) and applies what the player did to it this frame.
void PaintWidget(Widget& widget, PaintContext& ctx);

/// The keyboard focus around `widget`: a bright outline just outside it, with a soft glow.
void PaintFocusRing(const Widget& widget, const PaintContext& ctx);

}  // namespace torvex::ui_internal
