/*
 * Paints widgets through ImGui draw lists and, where the context is interactive, turns ImGui's
 * answers into calls on the widgets. PaintWidget lays a widget out in screen pixels, finds its
 * kind by dynamic_cast and hands it to one painter. Buttons, toggles, sliders and dropdowns take
 * the pointer through HitArea, text fields through ImGui's own input box. What the caller must act
 * on afterwards, the widget pressed and whether a field is being typed into, is left in the
 * PaintContext. All of it has to run between ImGui's Begin and End, with the fonts already built
 * for the frame.
 */
#include "platform/ui/internal/widget_painter.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/render/sprite_registry.h"
#include "platform/ui/internal/imgui_gl.h"
#include "platform/ui/internal/ui_font.h"

namespace torvex::ui_internal {

namespace {

// The game's palette: dark glass panels, a racing red-orange accent, white type.
constexpr Color kPanel{0.07f, 0.08f, 0.11f, 0.82f};
constexpr Color kPanelHover{0.16f, 0.17f, 0.22f, 0.88f};
constexpr Color kAccent{0.93f, 0.30f, 0.16f, 1.0f};
constexpr Color kInk{1, 1, 1, 1};
// Warmer and lighter than the accent, so the focus never reads as one more widget border.
constexpr Color kFocus{1.0f, 0.84f, 0.30f, 1.0f};
constexpr float kMinHit = 64.0f;  // (reference px) smallest touch target

// The extra alpha multiplies the colour's own, then each channel is clamped and rounded to a byte:
// kPanel's 0.82 on a disabled widget is 0.82 * 0.45 = 0.369, which packs as 94.
ImU32 U32(const Color& c, float alpha = 1.0f) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

// Multiplies channel by channel, so a white widget colour leaves the palette colour as it is and a
// darker one can only dim it.
Color Tint(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImVec2 Min(const ScreenRect& r) { return {r.x, r.y}; }
ImVec2 Max(const ScreenRect& r) { return {r.right(), r.bottom()}; }

/// Text lines placed in `r` by `align`, centred vertically, with a soft drop shadow.
void DrawText(ImDrawList* dl, const PaintContext& ctx, const std::string& text, const ScreenRect& r, float px,
              Text::Align align, const Color& color, float alpha) {
    if (text.empty() || px <= 0) return;
    ImFont* font = ctx.fonts->For(px);
    if (!font) return;
    std::vector<std::string> lines;
    size_t start = 0;
    // The piece after the last newline is added before the loop ends, so "a\n" gives two lines,
    // "a" and an empty one that still takes up height.
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const float lineHeight = px * 1.15f;
    // Centres the whole block: two lines at 20 px are 23 px each, 46 in all, so in a rect 100 px
    // high the first starts 27 px down. A block taller than the rect spills out equally above and
    // below.
    float y = r.y + (r.height - lineHeight * static_cast<float>(lines.size())) * 0.5f;
    const float shadow = std::max(1.0f, px * 0.06f);
    for (const std::string& line : lines) {
        // The huge width limit and zero wrap width mean a line is measured whole. Nothing here
        // wraps or clips it, so a long one runs past the rect.
        ImVec2 size = font->CalcTextSizeA(px, 1e9f, 0, line.c_str());
        float x = align == Text::Align::Left ? r.x : align == Text::Align::Right ? r.right() - size.x : r.x + (r.width - size.x) * 0.5f;
        // The shadow goes in first because later draw list entries cover earlier ones.
        dl->AddText(font, px, {x + shadow, y + shadow}, U32({0, 0, 0, 0.55f}, alpha), line.c_str());
        dl->AddText(font, px, {x, y}, U32(color, alpha), line.c_str());
        y += lineHeight;
    }
}

/// The texture of `sprite`, or null (named once in the log when it is missing).
ImTextureID SpriteTexture(const Sprite& sprite, PaintContext& ctx) {
    // Find may run a maker, and its entry lasts only until the next Register, Remove or Trim, so
    // it is used at once and not kept.
    const SpriteRegistry::Entry* e = Sprites().Find(sprite.name);
    if (!e) {
        // insert reports true only for a name not yet in the set, which keeps a missing picture
        // from filling the log every frame.
        if (ctx.missingSprites && ctx.missingSprites->insert(sprite.name).second)
            Log::Write("UI: no sprite named '" + sprite.name + "' is registered");
        return nullptr;
    }
    // ImGui carries textures as an opaque pointer-sized value, so the GL texture number is widened
    // before the cast. Passing the revision makes a replaced picture upload again.
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ctx.gl->SpriteTexture(sprite.name, e->image, e->revision)));
}

/// An invisible hit area over `r`, grown to the smallest touch target. True when clicked.
bool HitArea(Widget& widget, const ScreenRect& r, PaintContext& ctx, bool* held = nullptr, bool* hovered = nullptr) {
    const float min = kMinHit * ctx.scale;
    float w = std::max(r.width, min), h = std::max(r.height, min);
    // Half the growth goes to each side, so the area stays centred: at scale 0.5 the minimum is 32
    // px, and a rect 20 px wide starts its hit area 6 px further left.
    ImGui::SetCursorScreenPos({r.x - (w - r.width) * 0.5f, r.y - (h - r.height) * 0.5f});
    // Every hit area has the same label, so the widget's address is what gives each its own ImGui
    // identity. It must stay the same between frames for a press to be followed to its release.
    ImGui::PushID(&widget);
    bool clicked = ImGui::InvisibleButton("##hit", {std::max(w, 1.0f), std::max(h, 1.0f)});
    ImGui::PopID();
    // Set on the frame the press begins, not on the click, which comes with the release. The
    // drawer moves the focus to this widget once everything is painted.
    if (ImGui::IsItemActivated()) ctx.pressed = &widget;
    if (held) *held = ImGui::IsItemActive();
    if (hovered) *hovered = ImGui::IsItemHovered();
    return clicked;
}

// Appends one code point as UTF-8, six bits to each trailing byte: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void PaintText(Text& t, const ScreenRect& r, PaintContext& ctx) {
    DrawText(ImGui::GetWindowDrawList(), ctx, t.text, r, t.fontSize * ctx.scale, t.align, t.color, 1.0f);
}

void PaintImage(Image& img, const ScreenRect& r, PaintContext& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (fill <= 0) return;
    // Only the right edge moves with the fill, and the texture coordinate below moves with it, so
    // a picture is cut off rather than squeezed: 0.25 of a 200 px image shows its left quarter in
    // 50 px.
    const ImVec2 max{r.x + r.width * fill, r.bottom()};
    if (!img.sprite) {
        dl->AddRectFilled(Min(r), max, U32(img.color));  // a picture-less image is a coloured panel
        return;
    }
    if (ImTextureID tex = SpriteTexture(img.sprite, ctx)) dl->AddImage(tex, Min(r), max, {0, 0}, {fill, 1}, U32(img.color));
}

void PaintAxisButton(AxisButton& a, const ScreenRect& r, PaintContext& ctx) {
    // Held, it sinks a little and shows at full strength: the finger covers most of it.
    if (!a.held) return PaintImage(a, r, ctx);
    // An offset of 3% with a size of 94% leaves 3% on every side, so the picture shrinks about its
    // centre.
    const ScreenRect s{r.x + r.width * 0.03f, r.y + r.height * 0.03f, r.width * 0.94f, r.height * 0.94f};
    if (!a.sprite) return;
    if (ImTextureID tex = SpriteTexture(a.sprite, ctx))
        ImGui::GetWindowDrawList()->AddImage(tex, Min(s), Max(s), {0, 0}, {1, 1}, U32({a.color.r, a.color.g, a.color.b, 1}));
}

void PaintButton(Button& b, const ScreenRect& r, PaintContext& ctx) {
    const bool live = b.interactable && ctx.interactive;
    bool held = false, hovered = false;
    // When the button is not live no ImGui item is made at all, and held and hovered stay false.
    // Click runs before the drawing, so a label or colour it changes shows in this same frame.
    if (live && HitArea(b, r, ctx, &held, &hovered)) b.Click();
    const float alpha = b.interactable ? 1.0f : 0.45f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Pressed, the button sinks a little.
    ScreenRect s = r;
    if (held) s = {r.x + r.width * 0.02f, r.y + r.height * 0.02f, r.width * 0.96f, r.height * 0.96f};
    const float round = std::min(s.height * 0.25f, 18.0f * ctx.scale);
    if (b.sprite) {
        if (ImTextureID tex = SpriteTexture(b.sprite, ctx)) dl->AddImage(tex, Min(s), Max(s), {0, 0}, {1, 1}, U32(b.color, alpha));
    } else {
        // Held comes before hovered, since a pressed button is normally under the pointer as well.
        Color fill = held ? kAccent : hovered ? kPanelHover : kPanel;
        dl->AddRectFilled(Min(s), Max(s), U32(Tint(fill, b.color), alpha), round);
        dl->AddRect(Min(s), Max(s), U32(Tint(kAccent, b.color), alpha), round, 0, std::max(2.0f, 3.0f * ctx.scale));
    }
    // Laid out in the sunken rect, so the label shrinks with the button. At scale 1 a height of
    // 100 px gives 42 px type, while 200 px would give 84 and is capped at 56.
    DrawText(dl, ctx, b.label, s, std::min(s.height * 0.42f, 56.0f * ctx.scale), Text::Align::Center, kInk, alpha);
}

void PaintToggle(Toggle& t, const ScreenRect& r, PaintContext& ctx) {
    const bool live = t.interactable && ctx.interactive;
    bool hovered = false;
    // The hit area is the whole rect, label included, not just the box. The state flips before it
    // is read below, so the tick appears at once.
    if (live && HitArea(t, r, ctx, nullptr, &hovered)) t.SetIsOn(!t.isOn());
    const float alpha = t.interactable ? 1.0f : 0.45f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float box = r.height * 0.8f;
    const ImVec2 b0{r.x, r.y + (r.height - box) * 0.5f}, b1{b0.x + box, b0.y + box};
    const float round = box * 0.22f;
    dl->AddRectFilled(b0, b1, U32(t.isOn() ? Tint(kAccent, t.color) : hovered ? kPanelHover : kPanel, alpha), round);
    dl->AddRect(b0, b1, U32(Tint(kAccent, t.color), alpha), round, 0, std::max(2.0f, 3.0f * ctx.scale));
    if (t.isOn()) {
        // The tick's three corners, as fractions of the box: left end, bottom, right end.
        const ImVec2 pts[3] = {{b0.x + box * 0.22f, b0.y + box * 0.52f}, {b0.x + box * 0.42f, b0.y + box * 0.72f},
                               {b0.x + box * 0.78f, b0.y + box * 0.28f}};
        dl->AddPolyline(pts, 3, U32(kInk, alpha), 0, box * 0.12f);
    }
    ScreenRect label{b1.x + box * 0.3f, r.y, r.right() - b1.x - box * 0.3f, r.height};
    DrawText(dl, ctx, t.label, label, r.height * 0.5f, Text::Align::Left, kInk, alpha);
}

void PaintSlider(Slider& s, const ScreenRect& r, PaintContext& ctx) {
    const bool live = s.interactable && ctx.interactive;
    bool held = false;
    if (live) {
        // The knob stands out past either end of the track: a press on it counts too.
        const float reach = r.height * 0.38f;
        // The click result is ignored because the value follows the pointer for as long as it is
        // held. The reach equals the held knob's radius.
        HitArea(s, {r.x - reach, r.y, r.width + 2 * reach, r.height}, ctx, &held);
        if (held && r.width > 0) {
            // Measured against the track, not the wider hit area, so a press on the overhang
            // clamps to an end. On a track from x 100, 200 px wide, a pointer at 150 gives 0.25,
            // which is 2 on a 0 to 8 slider.
            float t = std::clamp((ImGui::GetIO().MousePos.x - r.x) / r.width, 0.0f, 1.0f);
            s.SetValue(s.minValue + t * (s.maxValue - s.minValue));
        }
    }
    const float alpha = s.interactable ? 1.0f : 0.45f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float range = s.maxValue - s.minValue;
    // A slider whose ends are equal would divide by zero, so its knob rests at the left.
    const float t = range != 0 ? std::clamp((s.value() - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float track = std::max(r.height * 0.2f, 4.0f);
    const float cy = r.y + r.height * 0.5f;
    dl->AddRectFilled({r.x, cy - track * 0.5f}, {r.right(), cy + track * 0.5f}, U32(kPanel, alpha), track * 0.5f);
    dl->AddRectFilled({r.x, cy - track * 0.5f}, {r.x + r.width * t, cy + track * 0.5f}, U32(Tint(kAccent, s.color), alpha),
                      track * 0.5f);
    const float knob = r.height * (held ? 0.38f : 0.32f);
    dl->AddCircleFilled({r.x + r.width * t, cy}, knob, U32(kInk, alpha), 32);
    dl->AddCircle({r.x + r.width * t, cy}, knob, U32(Tint(kAccent, s.color), alpha), 32, std::max(2.0f, 3.0f * ctx.scale));
}

void PaintInputField(InputField& f, const ScreenRect& r, PaintContext& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float px = r.height * 0.5f;
    ImFont* font = ctx.fonts->For(px);
    // Without input or a font the field is drawn as a plain panel with its text or placeholder,
    // and no ImGui item is made that could take the keyboard.
    if (!ctx.interactive || !f.interactable || !font) {
        const float round = std::min(r.height * 0.25f, 18.0f * ctx.scale);
        dl->AddRectFilled(Min(r), Max(r), U32(kPanel, f.interactable ? 1.0f : 0.45f), round);
        const bool empty = f.text().empty();
        ScreenRect inside{r.x + px * 0.5f, r.y, r.width - px, r.height};
        DrawText(dl, ctx, empty ? f.placeholder : f.text(), inside, px, Text::Align::Left,
                 empty ? Color{1, 1, 1, 0.5f} : kInk, 1.0f);
        return;
    }
    ImGui::PushFont(font);
    const float shown = font->FontSize * ImGui::GetIO().FontGlobalScale;  // baked at the display's density
    // ImGui makes the input box as tall as its text plus twice the vertical padding, so this
    // padding brings it to the rect's height. A 24 px font in a 60 px field gets 18 above and
    // below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {px * 0.5f, std::max(0.0f, (r.height - shown) * 0.5f)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, std::min(r.height * 0.25f, 18.0f * ctx.scale));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, U32(kPanel));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, U32(kPanelHover));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, U32(kPanelHover));
    ImGui::SetCursorScreenPos(Min(r));
    ImGui::SetNextItemWidth(r.width);
    ImGui::PushID(&f);
    if (ctx.openForTyping == f.id()) ImGui::SetKeyboardFocusHere();  // Enter or A on the focused field
    // Typed while the focus is on the field, before it is open: the field takes it, then the
    // keyboard, its caret after what it holds. The request takes a frame to open it.
    ImGuiIO& io = ImGui::GetIO();
    if (ctx.focused == f.id() && !ctx.editing && !io.InputQueueCharacters.empty() && ctx.caretToEnd) {
        std::string typed;
        for (ImWchar c : io.InputQueueCharacters) AppendUtf8(typed, c);
        // Emptied so that the input box does not take the same characters a second time.
        io.InputQueueCharacters.resize(0);
        f.SetText(f.text() + typed);
        *ctx.caretToEnd = f.id();
        ImGui::SetKeyboardFocusHere();
    }
    // ImGui edits this copy, and the field hears of it through SetText only when the text changed.
    // It is taken after the typed characters were added above, so it holds them.
    std::string edit = f.text();
    auto toEnd = [](ImGuiInputTextCallbackData* data) {
        auto* pending = static_cast<std::uint64_t*>(data->UserData);
        // Puts the caret at the end and drops any selection, so the next character is added rather
        // than replacing selected text. Clearing the request afterwards leaves the player free to
        // move the caret.
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        *pending = 0;
        return 0;
    };
    // Read before the input box runs, because the callback clears the request during that call.
    // ImGui calls it only while the field is active, so the request waits until the field has
    // opened.
    const bool caret = ctx.caretToEnd && *ctx.caretToEnd == f.id();
    if (ImGui::InputTextWithHint("##field", f.placeholder.c_str(), &edit,
                                 caret ? ImGuiInputTextFlags_CallbackAlways : ImGuiInputTextFlags_None,
                                 caret ? +toEnd : nullptr, caret ? ctx.caretToEnd : nullptr))
        f.SetText(edit);
    // These three questions are about the last ImGui item, so they must directly follow the input
    // box. EndEdit is called when the field loses the keyboard, whether or not its text changed.
    if (ImGui::IsItemActivated()) ctx.pressed = &f;
    if (ImGui::IsItemActive()) ctx.typing = true;
    if (ImGui::IsItemDeactivated()) f.EndEdit();
    ImGui::PopID();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
}

void PaintDropdown(Dropdown& d, const ScreenRect& r, PaintContext& ctx) {
    const bool live = d.interactable && ctx.interactive;
    bool hovered = false;
    // Popup names are resolved within the current ID scope, so OpenPopup and BeginPopup must both
    // sit inside this one. It also keeps two dropdowns from sharing a list.
    ImGui::PushID(&d);
    if (live && HitArea(d, r, ctx, nullptr, &hovered)) ImGui::OpenPopup("##options");
    const float alpha = d.interactable ? 1.0f : 0.45f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float round = std::min(r.height * 0.25f, 18.0f * ctx.scale);
    dl->AddRectFilled(Min(r), Max(r), U32(hovered ? kPanelHover : kPanel, alpha), round);
    dl->AddRect(Min(r), Max(r), U32(Tint(kAccent, d.color), alpha), round, 0, std::max(2.0f, 3.0f * ctx.scale));
    const float px = r.height * 0.45f;
    // A value outside the options, as with an empty list, shows no text instead of reading past
    // the end.
    const std::string current =
        d.value() >= 0 && d.value() < static_cast<int>(d.options.size()) ? d.options[static_cast<size_t>(d.value())] : "";
    ScreenRect inside{r.x + px * 0.6f, r.y, r.width - px * 2.4f, r.height};
    DrawText(dl, ctx, current, inside, px, Text::Align::Left, kInk, alpha);
    // The arrow that says "more choices".
    const float a = px * 0.45f, cx = r.right() - px * 1.0f, cy = r.y + r.height * 0.5f;
    dl->AddTriangleFilled({cx - a, cy - a * 0.5f}, {cx + a, cy - a * 0.5f}, {cx, cy + a * 0.6f}, U32(kAccent, alpha));

    // Hangs the list under the control at the same width, with height 0 letting ImGui fit it to
    // the options. BeginPopup uses up both settings even when the list is closed, so they do not
    // reach another window.
    ImGui::SetNextWindowPos({r.x, r.bottom()});
    ImGui::SetNextWindowSize({r.width, 0});
    ImGui::PushStyleColor(ImGuiCol_PopupBg, U32({0.05f, 0.06f, 0.08f, 0.96f}));
    ImGui::PushStyleColor(ImGuiCol_Header, U32(kAccent));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, U32(kPanelHover));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, round);
    if (ImGui::BeginPopup("##options")) {
        if (ImFont* font = ctx.fonts->For(px)) ImGui::PushFont(font);
        for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
            // The index tells apart options that have the same text.
            ImGui::PushID(i);
            // Selectable closes the popup when it is picked. Choosing the option already shown
            // calls SetValue as well.
            if (ImGui::Selectable(d.options[static_cast<size_t>(i)].c_str(), i == d.value(), 0, {0, r.height})) d.SetValue(i);
            ImGui::PopID();
        }
        // Asks the same question as the push did, and gets the same answer because fonts are not
        // rebuilt while widgets are painted, so push and pop stay paired.
        if (ctx.fonts->For(px)) ImGui::PopFont();
        ImGui::EndPopup();
    }
    // The style pops stand outside the popup's block because the pushes happen whether or not it
    // is open.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::PopID();
}

}  // namespace

// Repeats PaintWidget's layout, so the ring fits where the widget was drawn. It only draws and
// takes no input.
void PaintFocusRing(const Widget& widget, const PaintContext& ctx) {
    const ScreenRect r = LayoutRect(widget.rect, ctx.screenWidth, ctx.screenHeight);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float gap = 6.0f * ctx.scale;                   // clear of the widget's own border
    const float line = std::max(2.0f, 6.0f * ctx.scale);  // (px) the ring itself
    // The corner radius grows with the distance from the widget, here and in each ring, so the
    // curves stay parallel to its rounded corners.
    const float round = std::min(r.height * 0.25f, 18.0f * ctx.scale) + gap;
    auto ring = [&](float out, float thickness, float alpha) {
        const float o = gap + out;
        dl->AddRect({r.x - o, r.y - o}, {r.right() + o, r.bottom() + o}, U32(kFocus, alpha), round + out, 0, thickness);
    };
    // The glow first, fading outwards, then the ring on it.
    for (int i = 3; i >= 1; --i) ring(line * 0.5f + line * 0.6f * static_cast<float>(i), line, 0.16f);
    // Moved out by half its thickness so that its inner edge stays at the gap: at scale 1 it is
    // centred 9 px out and covers about 6 to 12 px from the widget.
    ring(line * 0.5f, line, 1.0f);
}

void PaintWidget(Widget& widget, PaintContext& ctx) {
    const ScreenRect r = LayoutRect(widget.rect, ctx.screenWidth, ctx.screenHeight);
    // The first cast that matches wins, so a derived kind must be tried before its base:
    // AxisButton is an Image, and asked later it would be painted without its held look. A widget
    // of no listed kind draws nothing.
    if (auto* t = dynamic_cast<Text*>(&widget)) return PaintText(*t, r, ctx);
    if (auto* a = dynamic_cast<AxisButton*>(&widget)) return PaintAxisButton(*a, r, ctx);
    if (auto* i = dynamic_cast<Image*>(&widget)) return PaintImage(*i, r, ctx);
    if (auto* b = dynamic_cast<Button*>(&widget)) return PaintButton(*b, r, ctx);
    if (auto* g = dynamic_cast<Toggle*>(&widget)) return PaintToggle(*g, r, ctx);
    if (auto* s = dynamic_cast<Slider*>(&widget)) return PaintSlider(*s, r, ctx);
    if (auto* f = dynamic_cast<InputField*>(&widget)) return PaintInputField(*f, r, ctx);
    if (auto* d = dynamic_cast<Dropdown*>(&widget)) return PaintDropdown(*d, r, ctx);
}

}  // namespace torvex::ui_internal
