#pragma once
// The on-screen driving buttons of the running scene, as fingers and the mouse press them: keeps
// an OnScreenButtons (platform/input) in step with the scene's AxisButton widgets (where each
// sits, whether it shows) and tells each widget whether it is held. Headless; the game window
// calls Sync() once per frame before the device input is applied.

#include <cstdint>
#include <map>

namespace torvex {

class OnScreenButtons;
class SceneManager;

class OnScreenControls {
public:
    /// `buttons` (not owned) must outlive this.
    explicit OnScreenControls(OnScreenButtons& buttons) : buttons_(&buttons) {}

    /// One button per AxisButton of the running scene, shown or hidden with it, at its place
    /// on a screen of `width` × `height` pixels. A new set of widgets (another scene, a widget
    /// added or gone) replaces the buttons and lets go of every press.
    void Sync(SceneManager& scenes, float width, float height);

private:
    OnScreenButtons* buttons_;
    std::map<std::uint64_t, int> index_;  // Widget::id -> button index
};

}  // namespace torvex
