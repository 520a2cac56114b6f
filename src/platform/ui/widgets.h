#pragma once
// The on-screen widgets. Each is a component on an object under a canvas. Headless they are
// plain state that code and tests operate directly; in the window the UI layer draws them and
// turns clicks and touches into the same calls, and the keyboard and pads reach them through
// the focus (ui_navigator.h).
//
// Placement is in a 1920×1080 reference canvas scaled to the window: the anchor (0..1 of the
// canvas) is where the widget's pivot sits, offset in reference pixels from there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace torvex {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

/// A picture the game draws: a named texture of its own (icons, track maps, car previews).
struct Sprite {
    std::string name;  ///< empty: no picture
    bool operator==(const Sprite&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

struct UiRect {
    float anchorX = 0.5f, anchorY = 0.5f;  ///< (0..1 of the canvas) 0,0 is the bottom left
    float pivotX = 0.5f, pivotY = 0.5f;    ///< (0..1 of the widget)
    float x = 0, y = 0;                    ///< (reference px) offset from the anchor
    float width = 160, height = 60;        ///< (reference px)
};

class Widget : public Component {
public:
    Widget();
    UiRect rect;
    Color color;
    bool interactable = true;
    /// False: a pointer operates it but the keyboard and pad focus passes it by (the race
    /// display's buttons, which have keys and pad buttons of their own: pad A, which also
    /// throttles, must never press one).
    bool focusable = true;
    /// Shown and operable: enabled and its object active.
    bool visible() const { return isActiveAndEnabled(); }
    /// Never reused while the process runs: what holds on to a widget across frames (the
    /// keyboard focus) keeps this, since a pointer may outlive the widget or be reused.
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_;
};

/// The visible widgets of `scene` in drawing order: parents before children, siblings in
/// order, later ones on top. Objects being destroyed are left out.
std::vector<Widget*> VisibleWidgets(const Scene& scene);

class Text : public Widget {
public:
    std::string text;
    float fontSize = 36;  ///< (reference px)
    enum class Align { Left, Center, Right } align = Align::Center;
};

class Image : public Widget {
public:
    Sprite sprite;
    /// For bars: how much of the picture shows, 0..1, from the left.
    float fillAmount = 1;
};

/// An on-screen driving button: a picture that, while a finger or the mouse holds it, adds
/// `value` to the virtual axis `axis` (platform/input/on_screen_buttons.h; on_screen_controls.h
/// keeps the two in step). No click, no focus.
class AxisButton : public Image {
public:
    std::string axis;
    float value = 1;
    bool held = false;  ///< a pointer holds it, as of the last frame
};

class Button : public Widget {
public:
    Sprite sprite;
    std::string label;
    /// The operation a press runs, by its name ("Play", "NextCar"): what journeys and tests
    /// press it by. Empty for a button nobody names.
    std::string handler;
    /// The screen's way back: Escape and a pad's B press it.
    bool cancel = false;
    Event<> onClick;
    /// What a click does: nothing while hidden or not interactable.
    void Click() {
        if (visible() && interactable) onClick.Invoke();
    }
};

class Toggle : public Widget {
public:
    std::string label;
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    /// Tells listeners only when the state changes.
    void SetIsOn(bool on) {
        if (on == isOn_) return;
        isOn_ = on;
        onValueChanged.Invoke(on);
    }
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

private:
    bool isOn_ = false;
};

class Slider : public Widget {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    float value() const { return value_; }
    /// Clamps to [minValue, maxValue] (rounded with wholeNumbers); tells listeners on change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

private:
    float Fit(float v) const;
    float value_ = 0;
};

class InputField : public Widget {
public:
    /// The field of its screen it holds, by name ("username"): what journeys and tests type
    /// into. Empty for an input nobody names.
    std::string field;
    std::string placeholder;
    int characterLimit = 0;  ///< 0: no limit (in UTF-8 code points)
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    const std::string& text() const { return text_; }
    void SetText(const std::string& t);
    void EndEdit() { onEndEdit.Invoke(text_); }

private:
    std::string text_;
};

class Dropdown : public Widget {
public:
    std::vector<std::string> options;
    Event<int> onValueChanged;
    int value() const { return value_; }
    /// Picks an option by index; out of range is ignored. Tells listeners on change.
    void SetValue(int index);

private:
    int value_ = 0;
};

}  // namespace torvex
