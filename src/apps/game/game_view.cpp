#include "apps/game/game_view.h"

#include "apps/game/stand_in_visuals.h"
#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas_drawer.h"
#include "scenes/circuits/circuit_scenery.h"

namespace torvex::game {

std::unique_ptr<GameView> GameView::Create(Window& window, std::string* error) {
    std::unique_ptr<GameView> v(new GameView());
    v->renderer_ = Renderer::Create(error);
    if (!v->renderer_) return nullptr;
    v->canvas_ = CanvasDrawer::Create(&window, error);
    if (!v->canvas_) return nullptr;
    return v;
}

GameView::~GameView() = default;

void GameView::Dress(Scene& scene) {
    // A circuit's own scenery first: the stand-ins then leave what it dressed alone.
    circuits::DressCircuit(scene);
    EnsureStandInVisuals(scene);
}

void GameView::Attach(Runtime& runtime) {
    runtime.AddHook(FramePhase::Input, [&runtime] { Dress(runtime.scenes().active()); });
}

void GameView::Draw(SceneManager& scenes, int width, int height, float dt) {
    Dress(scenes.active());  // a scene loaded since the frame began
    DrawOther(scenes, list_, width, height, dt);
}

void GameView::DrawOther(SceneManager& scenes, RenderList& list, int width, int height, float dt) {
    list.Gather(scenes);
    renderer_->RenderScene(list, width, height);
    renderer_->BindFrameTarget();
    canvas_->Draw(scenes, width, height, dt);
    renderer_->AddDraws(canvas_->lastDrawCalls(), canvas_->lastTriangles(), true);
}

void GameView::Present(Window& window) { renderer_->Present(window); }

const RenderStats& GameView::stats() const { return renderer_->stats(); }

}  // namespace torvex::game
