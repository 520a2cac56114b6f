#pragma once
// What the player sees of the running scene: the 3D picture, then the widgets over it. One per
// window; the window's context must be current. The view draws what the scenes hold; what a
// scene looks like is its builder's (Scene::AddVisuals), run for every scene once a runtime is
// attached.

#include <memory>
#include <string>

#include "platform/engine/result.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/render/render_list.h"
#include "platform/render/render_stats.h"

namespace torvex {
class CanvasDrawer;
class Renderer;
class Runtime;
class SceneManager;
class UiNavigator;
class Window;
}  // namespace torvex

namespace torvex::game {

class GameView {
public:
    /// Fails when the renderer cannot be made.
    static Result<std::unique_ptr<GameView>> Create(Window& window);
    ~GameView();

    /// Dresses the running scene of `runtime` and every scene it loads from now on.
    static void Attach(Runtime& runtime);
    /// Draws one frame of `width` × `height` pixels into the frame picture; with a navigator,
    /// its focus rings a widget and follows the pointer (CanvasDrawer::Draw).
    void Draw(SceneManager& scenes, int width, int height, float dt, UiNavigator* navigator = nullptr);
    /// Draws the scenes of another runtime (a loading screen) through `list`, as Draw does.
    void Draw(SceneManager& scenes, RenderList& list, int width, int height, float dt,
              UiNavigator* navigator = nullptr);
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

/// A card of one livery (scenes/livery_card.h) drawn with `view` and read back.
RgbaImage DrawLiveryCard(GameView& view, const Material& paint, int width, int height, const std::string& label = {});

}  // namespace torvex::game
