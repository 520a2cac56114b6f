#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy),
// resizable, with a fullscreen toggle (F11 or Alt+Enter), vsync where the driver has it and
// frames paced to at most 60 a second. With `offscreen` it opens no window at all: SDL's
// offscreen video driver gives a context on EGL, for screenshots without a display.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/result.h"

union SDL_Event;

namespace torvex {

struct WindowOptions {
    std::string title = "Torvex";
    int width = 1280, height = 720;  ///< (px) the window, or the offscreen surface
    bool fullscreen = false;
    bool vsync = true;
    bool offscreen = false;
};

/// Told of every event the window reads (the UI layer takes clicks, keys and touches).
class WindowEventListener {
public:
    virtual ~WindowEventListener() = default;
    virtual void OnWindowEvent(const SDL_Event& event) = 0;
};

class Window {
public:
    /// Opens the window and makes its context current. Fails when there is no display (for a
    /// window) or no OpenGL 3.3 context can be made.
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// True when a desktop session is there to open a window on (X11 or Wayland).
    static bool DisplayAvailable();

    /// Reads the pending events; false once the player closed the window.
    bool PumpEvents();
    void Swap();
    /// Makes this window's context the current one again (after another window was made).
    void MakeCurrent();
    /// Sleeps what is left of the frame's 1/60 s; returns the seconds since the last call.
    double PaceFrame();

    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    /// (px) of the drawable surface: the window's inside at the display's pixel density.
    void DrawableSize(int& width, int& height) const;
    /// A key held now, by SDL's key name ("Left", "W", "Space").
    bool IsKeyDown(std::string_view keyName) const;
    const std::string& videoDriver() const { return driver_; }
    bool offscreen() const { return offscreen_; }

    void AddListener(WindowEventListener* listener);
    void RemoveListener(WindowEventListener* listener);

    /// The SDL_Window, for the UI layer's event backend.
    void* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

private:
    Window() = default;
    static Result<std::unique_ptr<Window>> OpenWith(const WindowOptions& options);
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    std::string driver_;
    bool fullscreen_ = false;
    bool offscreen_ = false;
    unsigned long long lastFrame_ = 0;  // SDL performance counter
    std::vector<WindowEventListener*> listeners_;
};

}  // namespace torvex
