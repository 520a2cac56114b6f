/*
 * Opens an SDL window with an OpenGL context and serves the frame loop around it: events are
 * pumped to the listeners, the drawn frame is swapped, and the pace is held against a stored clock
 * reading. Open decides which video driver to try and OpenWith does the work in stages: video
 * subsystem, window, context, version check. A stage that fails returns the reason as text. An
 * offscreen window takes the same path but stays hidden and is neither swapped nor made
 * fullscreen.
 */
#include "platform/render/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/engine/log.h"

namespace torvex {

namespace {

SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// These drivers show nothing to a player, so naming one in SDL_VIDEODRIVER does not count as
// having a display, and ending up on one fails a normal open.
bool HeadlessDriver(const std::string& d) { return d == "offscreen" || d == "dummy" || d == "evdev"; }

// Must run before SDL_CreateWindow, because SDL picks the window's pixel format from these
// attributes.
void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene draws into its own multisampled targets: the window needs no depth or samples.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

}  // namespace

bool Window::DisplayAvailable() {
    if (const char* d = std::getenv("SDL_VIDEODRIVER"); d && *d && !HeadlessDriver(d)) return true;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    if (!options.offscreen && !DisplayAvailable()) return Fail("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");

    // Offscreen: SDL's offscreen driver (EGL) unless the caller chose one. Where it gives no
    // context but a display is there (an Xvfb run), a hidden window on that display will do.
    if (options.offscreen && !EnvSet("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        auto w = OpenWith(options);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // read once at start-up: a later window picks its own
        if (w || !DisplayAvailable()) return w;
        Log::Write("Window: the offscreen driver failed (" + w.error() + "); trying a hidden window on the display");
    }
    return OpenWith(options);
}

Result<std::unique_ptr<Window>> Window::OpenWith(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(std::string("SDL video: ") + SDL_GetError());
    // Gamepads are welcome, not needed: a machine without the subsystem still plays by keyboard.
    if (!options.offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Write(std::string("No gamepad support: ") + SDL_GetError());

    std::unique_ptr<Window> w(new Window());
    // Asked of SDL after start-up, since the driver it chose may differ from the one hinted.
    w->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    w->offscreen_ = options.offscreen;
    if (!options.offscreen && HeadlessDriver(w->driver_)) {
        // SDL falls back to its offscreen driver by itself: that is no window for a player.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail("no display (SDL found only its '" + w->driver_ + "' video driver)");
    }

    SetContextAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.offscreen)
        flags |= SDL_WINDOW_HIDDEN;
    else
        flags |= SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A width or height of zero or less becomes 1, so the size passed on is at least one pixel
    // each way.
    SDL_Window* sw = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!sw) {
        // The error text is taken before the clean-up, whose own SDL calls could replace it.
        std::string why = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(why);
    }
    w->window_ = sw;
    SDL_GLContext ctx = SDL_GL_CreateContext(sw);
    if (!ctx) {
        std::string why = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(sw);
        // Cleared so that the destructor neither destroys the window twice nor quits the video
        // subsystem a second time.
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(why);
    }
    w->context_ = ctx;
    SDL_GL_MakeCurrent(sw, ctx);
    // The version is major times ten plus minor, so 3.3 is 33 and a driver giving 21 is reported
    // as 2.1. It is asked of the current context, hence after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        std::string why = "OpenGL 3.3 needed, the driver gives " + std::to_string(epoxy_gl_version() / 10) + "." +
                          std::to_string(epoxy_gl_version() % 10);
        // Both handles are set by now, so the destructor does the whole clean-up. The message is
        // built first because it still needs the context.
        w.reset();
        return Fail(why);
    }
    w->fullscreen_ = options.fullscreen && !options.offscreen;
    if (!options.offscreen) {
        // Adaptive vsync first, plain vsync next; PaceFrame caps the rate either way.
        if (!options.vsync || (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0))
            SDL_GL_SetSwapInterval(0);
    }
    Log::Write(std::string("Window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
               reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", video driver " + w->driver_);
    // Starts the clock, so the first PaceFrame measures from the opening and not from zero.
    w->lastFrame_ = SDL_GetPerformanceCounter();
    return w;
}

// The context goes before the window it was made for, and the video subsystem last. SDL counts its
// starts, so another open Window keeps the subsystem running.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(Sdl(window_));
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Drains the whole queue even after a close, so listeners still hear the events behind it.
// Listeners must not add or remove listeners from inside OnWindowEvent, as that would upset the
// loop over them.
bool Window::PumpEvents() {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        // Repeats are skipped, or holding the key down would flip the mode over and over.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const bool altEnter = e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT);
            if (e.key.keysym.sym == SDLK_F11 || altEnter) ToggleFullscreen();
        }
        for (WindowEventListener* l : listeners_) l->OnWindowEvent(e);
    }
    return open;
}

void Window::Swap() {
    if (!offscreen_) SDL_GL_SwapWindow(Sdl(window_));
}

// A frame that took 10 ms has about 6.7 ms left: it sleeps 5 ms, the fraction being cut off, and
// spins the rest. With 2 ms or less left it only spins, and a frame of 20 ms returns 0.020 at
// once.
double Window::PaceFrame() {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double budget = 1.0 / 60.0;  // (s)
    Uint64 now = SDL_GetPerformanceCounter();
    double spent = static_cast<double>(now - lastFrame_) / freq;
    if (spent < budget) {
        // Sleep most of the rest, then spin the last millisecond: SDL_Delay is coarse.
        double rest = budget - spent;
        if (rest > 0.002) SDL_Delay(static_cast<Uint32>((rest - 0.001) * 1000.0));
        while (static_cast<double>(SDL_GetPerformanceCounter() - lastFrame_) / freq < budget) {
        }
        now = SDL_GetPerformanceCounter();
    }
    double dt = static_cast<double>(now - lastFrame_) / freq;
    // The next frame counts from now, not from when this one was due, so a late frame does not
    // shorten those after it.
    lastFrame_ = now;
    return dt;
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(Sdl(window_), static_cast<SDL_GLContext>(context_)); }

void Window::ToggleFullscreen() {
    if (offscreen_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(Sdl(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(Sdl(window_), &width, &height);
}

// The name stands for a physical key position. An unknown name reads as not held, and the state is
// as of the last time events were pumped.
bool Window::IsKeyDown(std::string_view keyName) const {
    // SDL wants a terminated string, which a view does not promise.
    std::string name(keyName);
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return code < count && keys[code];
}

// A listener added twice is kept once and hears each event once. The pointer is not owned, so it
// must be removed before the listener is destroyed.
void Window::AddListener(WindowEventListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void Window::RemoveListener(WindowEventListener* listener) { std::erase(listeners_, listener); }

}  // namespace torvex
