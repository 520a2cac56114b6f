#pragma once
// Small helpers for the widgets the race kit's builders place: the race display's controls,
// its menus and the options panel, on the 1920×1080 reference canvas.

#include <string>
#include <string_view>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace torvex::kit {

inline constexpr Color kInk{1, 1, 1, 1};
inline constexpr Color kMuted{0.72f, 0.76f, 0.84f, 1};
inline constexpr Color kWarning{1.0f, 0.72f, 0.25f, 1};
inline constexpr Color kPanel{0.03f, 0.04f, 0.06f, 0.9f};

/// x, y: the widget's centre, from the screen's centre, in reference pixels (y up).
inline UiRect Centred(float x, float y, float width, float height) { return {0.5f, 0.5f, 0.5f, 0.5f, x, y, width, height}; }
/// Pinned to a corner or edge: the anchor and the pivot are the same point.
inline UiRect Pinned(float ax, float ay, float x, float y, float width, float height) {
    return {ax, ay, ax, ay, x, y, width, height};
}

template <class W>
W& AddWidget(GameObject& parent, std::string_view name, const UiRect& rect) {
    auto& w = parent.scene().CreateObject(std::string(name), &parent.transform()).AddComponent<W>();
    w.rect = rect;
    return w;
}

inline Text& AddText(GameObject& parent, std::string_view name, const std::string& text, const UiRect& rect,
                     float fontSize, Text::Align align = Text::Align::Center, Color color = kInk) {
    auto& t = AddWidget<Text>(parent, name, rect);
    t.text = text;
    t.fontSize = fontSize;
    t.align = align;
    t.color = color;
    return t;
}

inline Image& AddImage(GameObject& parent, std::string_view name, std::string_view sprite, const UiRect& rect,
                       Color color = kInk) {
    auto& i = AddWidget<Image>(parent, name, rect);
    i.sprite = {std::string(sprite)};
    i.color = color;
    return i;
}

/// A button named after its handler that calls `press` on `target`.
template <class C>
Button& AddButton(GameObject& parent, std::string_view handler, const std::string& label, const UiRect& rect,
                  C& target, void (C::*press)(), bool cancel = false) {
    auto& b = AddWidget<Button>(parent, handler, rect);
    b.label = label;
    b.handler = std::string(handler);
    b.cancel = cancel;
    b.onClick.AddListener([&target, press] { (target.*press)(); });
    return b;
}

}  // namespace torvex::kit
