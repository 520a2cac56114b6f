/*
 * Keeps one small scene loaded and redraws it with a new title and bar value whenever the game
 * reports a load stage. Each Show draws, presents and swaps a complete frame by itself, so the
 * caller has nothing left to do to make it visible.
 */
#include "apps/game/loading_screen.h"

#include "apps/game/game_view.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

namespace torvex::game {

namespace {

constexpr float kBuilt = 0.6f;  // the bar once the scene is built; its dressing takes the rest

RenderSettings Dark() {
    RenderSettings dark;
    dark.skyZenith = {0.03f, 0.04f, 0.08f, 1};
    dark.skyHorizon = {0.08f, 0.1f, 0.17f, 1};
    dark.groundAmbient = {0.05f, 0.05f, 0.08f, 1};
    return dark;
}

}  // namespace

LoadingScreen::LoadingScreen() : list_(Dark()) {
    // The load below runs this builder, which fills parts_ for Show to use. It captures this, so
    // the screen must stay at its address.
    rt_.scenes().Register("Loading", [this](Scene& s) { parts_ = BuildLoadingScene(s); });
    rt_.scenes().LoadSceneNow("Loading");
}

void LoadingScreen::Show(GameView& view, Window& window, const std::string& scene, float progress) {
    parts_.title->text = "Loading " + scene;
    parts_.bar->SetValueWithoutNotify(progress);
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    view.Draw(rt_.scenes(), list_, w, h, 0.0f);
    view.Present(window);
    window.Swap();
}

void ShowWhileLoading(Runtime& game, LoadingScreen& screen, GameView& view, Window& window) {
    using Stage = SceneManager::LoadStage;
    // The observer keeps references, so the screen, view and window must outlive the game's scene
    // loads.
    game.scenes().AddLoadObserver([&screen, &view, &window](const std::string& scene, Stage stage) {
        const float progress = stage == Stage::Building ? 0.0f : stage == Stage::Dressing ? kBuilt : 1.0f;
        screen.Show(view, window, scene, progress);
    });
}

}  // namespace torvex::game
