#pragma once
// What the player sees of the running scene: a circuit's scenery, the stand-in visuals where a
// scene has none, the 3D picture, then the widgets over it. One per window; the window's
// context must be current.

#include <memory>
#include <string>

#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace torvex {
class CanvasDrawer;
class Renderer;
class Runtime;
class Scene;
class SceneManager;
class Window;
}  // namespace torvex

namespace torvex::game {

class GameView {
public:
    /// Null, with the reason in `error`, when the renderer cannot be made.
    static std::unique_ptr<GameView> Create(Window& window, std::string* error = nullptr);
    ~GameView();

    /// Adds the stand-in visuals to each new scene at the start of every frame of `runtime`.
    void Attach(Runtime& runtime);
    /// Draws one frame of `width` × `height` pixels into the frame picture.
    void Draw(SceneManager& scenes, int width, int height, float dt);
    /// Draws the scenes of another runtime (a loading screen) through `list`, as Draw does.
    void DrawOther(SceneManager& scenes, RenderList& list, int width, int height, float dt);
    /// A circuit's scenery, then stand-ins for what a scene does not draw itself (once).
    static void Dress(Scene& scene);
    /// Shows the frame picture in the window (then swap it).
    void Present(Window& window);

    Renderer& renderer() { return *renderer_; }
    RenderList& list() { return list_; }
    /// The last frame's counts, the widgets included.
    const RenderStats& stats() const;

private:
    GameView() = default;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<CanvasDrawer> canvas_;
    RenderList list_;
};

}  // namespace torvex::game
