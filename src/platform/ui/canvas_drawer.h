#pragma once
// Draws the widgets of the running scene (and of the kept objects) through Dear ImGui, and in
// a window operates them: clicks and touches become Button::Click, Toggle::SetIsOn,
// Slider::SetValue, InputField::SetText / EndEdit and Dropdown::SetValue, exactly the calls
// headless tests make. Widgets draw in hierarchy order, later ones on top.
//
// Given the keyboard and pad focus (ui_navigator.h), it rings the focused widget whatever the
// player used last, moves the focus to a widget a pointer presses, opens a text field for
// typing when the navigator asks, and holds the navigation keys while one has the keyboard.
// A finger works as the mouse does, its touch events read here (one finger at a time).
//
// Styled for thumbs: large rounded controls, a hit area of at least 64 reference pixels, and
// text with a soft shadow so it reads over the moving picture. Needs a current OpenGL context.

#include <memory>
#include <string>

#include "platform/render/window.h"

namespace torvex {

class SceneManager;
class UiNavigator;

class CanvasDrawer : public WindowEventListener {
public:
    /// With a window, it takes the window's events; with null it only draws (screenshots).
    /// Fails when its shaders cannot be made.
    static Result<std::unique_ptr<CanvasDrawer>> Create(Window* window);
    ~CanvasDrawer() override;
    CanvasDrawer(const CanvasDrawer&) = delete;
    CanvasDrawer& operator=(const CanvasDrawer&) = delete;

    /// One UI frame over the bound framebuffer of `width` × `height` pixels; `dt` in seconds.
    /// With a navigator, its focus is drawn and kept up to date as above.
    void Draw(SceneManager& scenes, int width, int height, float dt, UiNavigator* navigator = nullptr);

    int lastDrawCalls() const { return drawCalls_; }
    long lastTriangles() const { return triangles_; }
    /// The font file in use, or empty for the built-in font.
    const std::string& fontFile() const;

    void OnWindowEvent(const SDL_Event& event) override;

private:
    struct Impl;
    explicit CanvasDrawer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    int drawCalls_ = 0;
    long triangles_ = 0;
};

}  // namespace torvex
