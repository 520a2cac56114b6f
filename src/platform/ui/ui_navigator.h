#pragma once
// The keyboard and gamepad focus over the widgets on screen: which one Enter or a pad's A
// would press, moved by the arrows, the D-pad, the stick and Tab. Headless: it reads the
// virtual input's navigation buttons (platform/input/virtual_input.h) once per game frame, and
// the window's drawer draws a ring around the focused widget and moves the focus to whatever a
// pointer presses.
//
// Focusable: a visible, interactable Button, Toggle, Slider, Dropdown or InputField that is
// not marked otherwise (Widget::focusable). Widgets among the objects kept across loads are
// an overlay on top (an advert card, a notice with a button): while any of them can take the
// focus, navigation stays among them; otherwise it is the running scene's. There is a focused
// widget whenever one is focusable: when it goes (hidden, disabled, destroyed, its scene
// replaced) the focus falls to the first in reading order, and an overlay that goes gives it
// back to where it was.
//
// Positions are compared on the 1920×1080 reference canvas (ui_layout.h), whatever the window.

#include <array>
#include <cstdint>

#include "platform/ui/widgets.h"

namespace torvex {

class SceneManager;
class VirtualInput;

enum class NavDirection { Up, Down, Left, Right };

/// Visible, interactable, focusable, and a kind a player operates.
bool CanTakeFocus(const Widget& widget);

struct UiNavigatorSettings {
    float repeatDelay = 0.4f;      ///< (s) a held direction first repeats after this
    float repeatInterval = 0.12f;  ///< (s) and then once every this
};

class UiNavigator {
public:
    explicit UiNavigator(UiNavigatorSettings settings = {});

    /// One game frame of `dt` seconds (real time: menus run while the game is paused). A
    /// navigation button acts when pressed, and a held direction repeats; Submit and Cancel
    /// never repeat.
    void Update(SceneManager& scenes, const VirtualInput& input, float dt);

    /// The focused widget as the scenes are now, falling back as described above; null when
    /// nothing can take the focus.
    Widget* Focused(SceneManager& scenes);
    /// Focus on `widget` (a pointer pressed it). One that cannot take the focus, or is not in
    /// the layer being navigated, is let go at the next check.
    void Focus(const Widget& widget);

    // What Update does for each button; each says whether anything happened.
    /// To the nearest focusable widget that way: its centre beyond the focused one's, and no
    /// further off to the side than ahead; the one most in line wins a tie, then reading order.
    /// On a Slider, left and right change its value by a step instead (a tenth of its range,
    /// 1 with whole numbers).
    bool Move(SceneManager& scenes, NavDirection direction);
    /// Reading order (top to bottom, then left to right), wrapping round at the ends.
    bool Next(SceneManager& scenes);
    bool Previous(SceneManager& scenes);
    /// A Button clicks, a Toggle flips, a Dropdown steps to its next option (round to the
    /// first), an InputField asks the window to open it for typing (TakeEditRequest).
    bool Press(SceneManager& scenes);
    /// Clicks the layer's focusable Button marked `cancel` (the first in reading order).
    bool Back(SceneManager& scenes);

    /// A text field is taking typed keys: the navigation buttons wait. What is held when it
    /// ends counts as held already, so the Enter that closed the field does not press it again.
    void SetTextEditing(bool editing);
    bool textEditing() const { return editing_; }
    /// The id of the InputField that Submit asked to open for typing, once; 0 when none.
    std::uint64_t TakeEditRequest();

private:
    struct Layer;
    /// The layer being navigated and the focus in it, applying the fallbacks.
    Layer Refresh(SceneManager& scenes);
    enum Key { kUp, kDown, kLeft, kRight, kNext, kPrevious, kSubmit, kCancel, kKeyCount };
    void Act(SceneManager& scenes, Key key);

    UiNavigatorSettings settings_;
    std::uint64_t focus_ = 0;      // Widget::id of the focused widget, 0 for none yet
    std::uint64_t beneath_ = 0;    // the running scene's focus while an overlay has it
    bool inOverlay_ = false;
    std::uint64_t editRequest_ = 0;
    bool editing_ = false;
    bool swallow_ = false;         // an edit just ended: what is held is not a press
    std::array<bool, kKeyCount> held_{};
    std::array<float, kKeyCount> repeatIn_{};  // (s) until a held direction acts again
};

}  // namespace torvex
