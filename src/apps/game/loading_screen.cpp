#include "apps/game/loading_screen.h"

#include "apps/game/game_view.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

namespace torvex::game {

namespace {

constexpr float kBuilt = 0.6f;  // the bar once the scene is built; its dressing takes the rest

}  // namespace

LoadingScreen::LoadingScreen() : list_([] {
    RenderSettings dark;
    dark.skyZenith = {0.03f, 0.04f, 0.08f, 1};
    dark.skyHorizon = {0.08f, 0.1f, 0.17f, 1};
    dark.groundAmbient = {0.05f, 0.05f, 0.08f, 1};
    return dark;
}()) {
    rt_.scenes().Register("Loading", [this](Scene& s) {
        auto& eye = s.CreateObject("Camera");  // looking up into the dark sky behind the text
        eye.transform().localRotation = Quaternion::Euler(-80, 0, 0);
        eye.AddComponent<Camera>();
        auto& canvas = s.CreateObject("Canvas");
        auto& title = s.CreateObject("Title", &canvas.transform()).AddComponent<Text>();
        title.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 60, 900, 90};
        title.fontSize = 56;
        auto& bar = s.CreateObject("Progress", &canvas.transform()).AddComponent<Slider>();
        bar.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, -40, 700, 40};
        bar.interactable = false;
        title_ = &title;
        bar_ = &bar;
    });
    rt_.scenes().LoadSceneNow("Loading");
}

void LoadingScreen::Show(GameView& view, Window& window, const std::string& scene, float progress) {
    title_->text = "Loading " + scene;
    bar_->SetValueWithoutNotify(progress);
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    view.DrawOther(rt_.scenes(), list_, w, h, 0.0f);
    view.Present(window);
    window.Swap();
}

void ShowWhileLoading(Runtime& game, LoadingScreen& screen, GameView& view, Window& window) {
    game.scenes().SetLoadObserver([&game, &screen, &view, &window](const std::string& scene, float progress) {
        if (progress < 1.0f) {
            screen.Show(view, window, scene, 0.0f);
            return;
        }
        screen.Show(view, window, scene, kBuilt);
        GameView::Dress(game.scenes().active());
        screen.Show(view, window, scene, 1.0f);
    });
}

}  // namespace torvex::game
