/*
 * Draws a frame in two layers on one picture: the scenes are gathered into a render list and
 * rendered in 3D, then the widgets go on top. Create hands out a view only once both the renderer
 * and the canvas drawer exist. Present is a separate step, so a frame can be read back instead of
 * shown.
 */
#include "apps/game/game_view.h"

#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas_drawer.h"
#include "scenes/livery_card.h"

namespace torvex::game {

Result<std::unique_ptr<GameView>> GameView::Create(Window& window) {
    std::unique_ptr<GameView> v(new GameView());
    auto renderer = Renderer::Create();
    if (!renderer) return Fail(renderer.error());
    v->renderer_ = std::move(*renderer);
    auto canvas = CanvasDrawer::Create(&window);
    if (!canvas) return Fail(canvas.error());
    v->canvas_ = std::move(*canvas);
    return v;
}

GameView::~GameView() = default;

void GameView::Attach(Runtime& runtime) {
    // The switch covers scenes loaded later; the active one is already built, so it is dressed
    // here by its own call.
    runtime.scenes().DressScenes(true);
    runtime.scenes().active().Dress();
}

void GameView::Draw(SceneManager& scenes, int width, int height, float dt, UiNavigator* navigator) {
    Draw(scenes, list_, width, height, dt, navigator);
}

void GameView::Draw(SceneManager& scenes, RenderList& list, int width, int height, float dt, UiNavigator* navigator) {
    list.Gather(scenes);
    renderer_->RenderScene(list, width, height);
    renderer_->BindFrameTarget();
    canvas_->Draw(scenes, width, height, dt, navigator);
    // The canvas counts belong to the Draw just made, so they are added after it.
    renderer_->AddDraws(canvas_->lastDrawCalls(), canvas_->lastTriangles(), true);
}

void GameView::Present(Window& window) { renderer_->Present(window); }

const RenderStats& GameView::stats() const { return renderer_->stats(); }

RgbaImage DrawLiveryCard(GameView& view, const Material& paint, int width, int height, const std::string& label) {
    Runtime rt;
    rt.scenes().Register("LiveryCard", [&](Scene& s) { BuildLiveryCard(s, paint, label); });
    rt.scenes().LoadSceneNow("LiveryCard");
    view.Draw(rt.scenes(), width, height, 0);
    return view.renderer().ReadFrame();
}

}  // namespace torvex::game
