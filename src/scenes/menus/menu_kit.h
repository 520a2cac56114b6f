#pragma once
// What every menu screen is made of: a canvas of widgets on the 1920×1080 reference screen, the
// buttons bound to their handlers by name, and a backdrop of a car on a turning stand.

#include <string>
#include <string_view>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace torvex::menus {

/// The menus' palette.
inline constexpr Color kBackdrop{0.04f, 0.05f, 0.08f, 0.78f};
inline constexpr Color kInk{1, 1, 1, 1};
inline constexpr Color kMuted{0.72f, 0.76f, 0.84f, 1};
inline constexpr Color kWarning{1.0f, 0.72f, 0.25f, 1};

/// x, y: the widget's centre, from the screen's centre, in reference pixels (y up).
UiRect Centred(float x, float y, float width, float height);

GameObject& BuildCanvas(Scene& scene);
Text& AddText(GameObject& parent, std::string_view name, const std::string& text, const UiRect& rect, float fontSize,
              Text::Align align = Text::Align::Center, Color color = kInk);
Image& AddImage(GameObject& parent, std::string_view name, const Sprite& sprite, const UiRect& rect,
                Color color = kInk);

/// A button named after its handler, bound to nothing: the component it belongs to binds it.
Button& AddUnboundButton(GameObject& parent, std::string_view handler, const std::string& label, const UiRect& rect,
                         bool cancel = false);

/// A button named after its handler that calls `press` on `target`.
template <class C>
Button& AddButton(GameObject& parent, std::string_view handler, const std::string& label, const UiRect& rect, C& target,
                  void (C::*press)(), bool cancel = false) {
    Button& b = AddUnboundButton(parent, handler, label, rect, cancel);
    b.onClick.AddListener([&target, press] { (target.*press)(); });
    return b;
}

Toggle& AddToggle(GameObject& parent, std::string_view name, const std::string& label, const UiRect& rect);
Dropdown& AddDropdown(GameObject& parent, std::string_view name, const UiRect& rect);

/// A text input named after the field it holds.
InputField& AddInput(GameObject& parent, std::string_view field, const std::string& placeholder, const UiRect& rect);
/// A dark cover over the whole screen saying "Loading…", hidden; a menu shows it while the
/// scene it asked for builds.
GameObject& AddLoadingScreen(GameObject& canvas);

/// A title across the top of the screen.
Text& AddTitle(GameObject& canvas, const std::string& title);
/// The coin balance in the top right corner, a coin beside the number; returns the number.
Text& AddWallet(GameObject& canvas);

/// The floor and the camera of a menu; with `car`, a car in car 1's livery turning on a stand
/// in the middle (its body is returned: its LiveryRenderer picks the livery).
GameObject* BuildMenuBackdrop(Scene& scene, bool car, float spinDegreesPerSecond = 24);

/// Where a menu's camera stands and what it looks at (m).
struct MenuView {
    Vector3 eye{0, 3.2f, -10.5f};
    Vector3 target{0, 0.55f, 0};
};
/// The floor and a camera with `view`, for a screen whose 3D part is its own.
void BuildMenuFloor(Scene& scene, const MenuView& view);

}  // namespace torvex::menus
