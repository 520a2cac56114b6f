/*
 * Turns pointer presses on screen rectangles into axis values. Pointer events and visibility
 * changes only update the held buttons, the pointer positions and the tap flags; Apply reads these
 * once a frame and writes one sum per axis. The VirtualInput must outlive this object, because the
 * destructor writes to it as well.
 */
#include "platform/input/on_screen_buttons.h"

#include <cassert>

namespace torvex {

OnScreenButtons::OnScreenButtons(VirtualInput& input) : input_(&input) {}

OnScreenButtons::~OnScreenButtons() {
    for (const auto& axis : axes_) input_->SetAxis(axis, 0, InputSource::Touch);
}

int OnScreenButtons::Add(std::string_view axis, float value, const ScreenRect& rect) {
    buttons_.push_back({std::string(axis), value, rect});
    axes_.insert(std::string(axis));
    return static_cast<int>(buttons_.size()) - 1;
}

void OnScreenButtons::SetRect(int button, const ScreenRect& rect) {
    assert(button >= 0 && button < buttonCount());
    buttons_[static_cast<size_t>(button)].rect = rect;
}

void OnScreenButtons::SetVisible(int button, bool visible) {
    assert(button >= 0 && button < buttonCount());
    Button& b = buttons_[static_cast<size_t>(button)];
    const bool shown = visible && !b.visible;
    b.visible = visible;
    // Otherwise a button hidden and shown again before the next Apply would still count its old
    // tap.
    if (!visible) b.tapped = false;
    if (!visible)
        for (auto& [pointer, held] : held_)
            if (held == button) held = -1;
    if (shown)
        for (auto& [pointer, held] : held_)
            if (held == -1 && at_.contains(pointer)) Hold(pointer, ButtonAt(at_[pointer].first, at_[pointer].second));
}

void OnScreenButtons::Clear() {
    buttons_.clear();
    // Old indices could name buttons added later, so pointers stay down but on none. axes_ is kept
    // so that Apply still writes the zeros.
    for (auto& [pointer, held] : held_) held = -1;
}

int OnScreenButtons::ButtonAt(float x, float y) const {
    for (int i = buttonCount() - 1; i >= 0; --i) {
        const Button& b = buttons_[static_cast<size_t>(i)];
        if (b.visible && b.rect.Contains(x, y)) return i;
    }
    return -1;
}

void OnScreenButtons::Hold(int64_t pointer, int button) {
    int& held = held_[pointer];
    // Only a change of button is a tap. Sliding from a +1 to a -1 button of one axis between two
    // Applies taps both, and that Apply writes 0.
    if (button >= 0 && button != held) buttons_[static_cast<size_t>(button)].tapped = true;
    held = button;
}

void OnScreenButtons::PointerDown(int64_t pointer, float x, float y) {
    held_[pointer] = -1;
    at_[pointer] = {x, y};
    Hold(pointer, ButtonAt(x, y));
}

void OnScreenButtons::PointerMove(int64_t pointer, float x, float y) {
    if (!held_.contains(pointer)) return;  // hovering, not pressing
    at_[pointer] = {x, y};
    Hold(pointer, ButtonAt(x, y));
}

void OnScreenButtons::PointerUp(int64_t pointer) {
    // The tap flag is left set, which is how a short press survives until Apply.
    held_.erase(pointer);
    at_.erase(pointer);
}
void OnScreenButtons::ReleaseAll() {
    held_.clear();
    at_.clear();
}

bool OnScreenButtons::IsPressed(int button) const {
    for (const auto& [pointer, held] : held_)
        if (held == button) return true;
    return false;
}

void OnScreenButtons::Apply() {
    std::map<std::string, float, std::less<>> sums;
    for (const auto& axis : axes_) sums[axis] = 0;
    for (int i = 0; i < buttonCount(); ++i) {
        Button& b = buttons_[static_cast<size_t>(i)];
        // Sums are not clamped: two held +1 buttons on one axis write 2.
        if (b.visible && (IsPressed(i) || b.tapped)) sums[b.axis] += b.value;
        b.tapped = false;
    }
    for (const auto& [axis, value] : sums) input_->SetAxis(axis, value, InputSource::Touch);
}

}  // namespace torvex
