#pragma once
// On-screen driving buttons: screen rectangles that, while a finger or the mouse holds them,
// add a value to a virtual axis (throttle +1 on "Vertical", steer left -1 on "Horizontal" ...).
//
// Each pointer holds at most one button: the one under it, re-chosen as it moves, so a finger
// sliding from the throttle onto the brake lets go of one and presses the other. Several
// fingers press several buttons; a button held by two fingers counts once. An axis reads the
// sum of its held buttons, so left and right together steer 0. A press that ends before the
// next Apply() still counts for that one Apply (a quick tap is never lost).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/screen_rect.h"
#include "platform/input/virtual_input.h"

namespace torvex {

class OnScreenButtons {
public:
    explicit OnScreenButtons(VirtualInput& input = Input());
    /// Lets go of every axis it set.
    ~OnScreenButtons();
    OnScreenButtons(const OnScreenButtons&) = delete;
    OnScreenButtons& operator=(const OnScreenButtons&) = delete;

    /// A button adding `value` to `axis` while held. Returns its index. Where rectangles
    /// overlap, the one added last (drawn on top) takes the press.
    int Add(std::string_view axis, float value, const ScreenRect& rect);
    void SetRect(int button, const ScreenRect& rect);
    /// A hidden button cannot be pressed; hiding one lets go of it. Shown again, it is pressed
    /// by a pointer already down on it on no other button (the touch that made it appear).
    void SetVisible(int button, bool visible);
    /// Removes every button; their axes read 0 after the next Apply().
    void Clear();

    /// `pointer` names one finger (or the mouse) for as long as it is down.
    void PointerDown(int64_t pointer, float x, float y);
    void PointerMove(int64_t pointer, float x, float y);
    void PointerUp(int64_t pointer);
    /// Every pointer lifted (the window lost focus, the layout changed).
    void ReleaseAll();

    bool IsPressed(int button) const;
    int buttonCount() const { return static_cast<int>(buttons_.size()); }

    /// Writes every axis it knows, as InputSource::Touch: the sum of its held buttons, 0 when
    /// none. Once per frame, before the game reads input.
    void Apply();

private:
    struct Button {
        std::string axis;
        float value;
        ScreenRect rect;
        bool visible = true;
        bool tapped = false;  // pressed since the last Apply()
    };
    int ButtonAt(float x, float y) const;
    void Hold(int64_t pointer, int button);

    VirtualInput* input_;
    std::vector<Button> buttons_;
    std::map<int64_t, int> held_;    // pointer -> button, -1 when on none
    std::map<int64_t, std::pair<float, float>> at_;  // pointer -> where it is (px)
    std::set<std::string> axes_;     // every axis written so far, to write 0 when released
};

}  // namespace torvex
